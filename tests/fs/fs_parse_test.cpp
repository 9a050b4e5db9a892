// The tokenizer: blanks, quotes, comments, the line counter and the token bound.
#include "fs_fixture.h"

#include <cstring>

// Runs FS_ParseFile over literal strings and one loaded file, checking token texts, the line
// counter, the returned position and null arguments. FsTest_Parse feeds each returned position
// back in until the tokenizer gives null, and stores every token with the counter as it stood
// then. The Tokens test compares that record with a table row; the later tests call the tokenizer
// directly, since positions and null arguments don't show in the record.
struct ParseToken {
    std::string text;
    int line; // the counter after the call that returned the token
};

static std::vector<ParseToken> FsTest_Parse(const char *text, int *finalLine)
{
    std::vector<ParseToken> tokens;
    char token[256];
    int line = 0;
    const char *pos = text;
    // Null ends the loop, not an empty token: a pair of quotes followed by x gives an empty token
    // first, then x.
    while ((pos = FS_ParseFile(pos, token, &line)) != nullptr) {
        tokens.push_back({token, line});
        // Bounds the loop if the tokenizer never returns null; the 101 tokens then fail the size
        // check.
        if (tokens.size() > 100)
            break;
    }
    EXPECT_STREQ(token, "") << "a call that finds no token leaves an empty token";
    *finalLine = line;
    return tokens;
}

struct ParseCase {
    const char *text;
    std::vector<ParseToken> tokens;
    int finalLine;
};

TEST(FsParse, Tokens)
{
    // Longer than the 256-byte buffer: 255 characters plus the terminator fit, and the next token
    // must be y, not the other 45 characters.
    const std::string longWord(300, 'x');
    const std::string longText = longWord + " y";
    const std::string longQuoted = "\"" + longWord + "\" y";
    const ParseCase cases[] = {
        {"", {}, 0},
        {"   \t\r\n ", {}, 1},
        {"hello world", {{"hello", 0}, {"world", 0}}, 0},
        {"  a\n b\r\n\tc\n", {{"a", 0}, {"b", 1}, {"c", 2}}, 3},
        {"\"quoted text\" next", {{"quoted text", 0}, {"next", 0}}, 0},
        {"\"\" x", {{"", 0}, {"x", 0}}, 0},
        {"\"unterminated text", {{"unterminated text", 0}}, 0},
        {"\"two\nlines\" z", {{"two\nlines", 1}, {"z", 1}}, 1},
        {"a\"b c\"", {{"a\"b", 0}, {"c\"", 0}}, 0},
        {"a // comment \"x\"\nb", {{"a", 0}, {"b", 1}}, 1},
        {"// only a comment", {}, 0},
        {"//\n//\nlast", {{"last", 2}}, 2},
        {"http://example", {{"http://example", 0}}, 0},
        {"a/b /c", {{"a/b", 0}, {"/c", 0}}, 0},
        {"{\n\tkey \"some value\"\n}\n", {{"{", 0}, {"key", 1}, {"some value", 1}, {"}", 2}}, 3},
        {"\x01x\x7F\xE9", {{"x\x7F\xE9", 0}}, 0},
        {longText.c_str(), {{std::string(255, 'x'), 0}, {"y", 0}}, 0},
        {longQuoted.c_str(), {{std::string(255, 'x'), 0}, {"y", 0}}, 0},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.text);
        int finalLine;
        std::vector<ParseToken> tokens = FsTest_Parse(c.text, &finalLine);
        // Must stop the test on a mismatch, because the loop below indexes both vectors with one
        // size.
        ASSERT_EQ(tokens.size(), c.tokens.size());
        for (size_t i = 0; i < tokens.size(); i++) {
            EXPECT_EQ(tokens[i].text, c.tokens[i].text) << i;
            EXPECT_EQ(tokens[i].line, c.tokens[i].line) << i;
        }
        EXPECT_EQ(finalLine, c.finalLine);
    }
}

TEST(FsParse, PositionAndNullArguments)
{
    const char *text = "one \"two\" three";
    char token[256];
    const char *pos = FS_ParseFile(text, token, nullptr);
    // Offset 3 is the blank after "one"; the call stops at it without consuming it.
    EXPECT_EQ(pos, text + 3);
    pos = FS_ParseFile(pos, token, nullptr);
    EXPECT_EQ(pos, text + 9) << "just after the closing quote";
    EXPECT_STREQ(token, "two");
    EXPECT_EQ(FS_ParseFile(nullptr, token, nullptr), nullptr);
    EXPECT_STREQ(token, "");
    EXPECT_EQ(FS_ParseFile(text, nullptr, nullptr), nullptr);
    // The counter adds to what the caller had.
    int line = 10;
    FS_ParseFile("\n\nx", token, &line);
    EXPECT_EQ(line, 12);
}

TEST_F(FsTest, ParseALoadedFile)
{
    WriteReal("base/gameinfo.txt", "// game description\ngame \"Sample Game\"\nversion 1.5\n");
    ASSERT_TRUE(Start());
    char *text = static_cast<char *>(FS_LoadFile("gameinfo.txt", nullptr));
    ASSERT_NE(text, nullptr);
    std::vector<std::string> tokens;
    char token[256];
    for (const char *pos = text; (pos = FS_ParseFile(pos, token, nullptr));)
        tokens.push_back(token);
    // The tokens are string copies, so the text can go before they are compared.
    FS_FreeFile(text);
    EXPECT_EQ(tokens, (std::vector<std::string>{"game", "Sample Game", "version", "1.5"}));
}
