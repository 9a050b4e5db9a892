// The tokenizer of text files (gameinfo.txt, localisation tables, effect scripts).
#include "fs_local.h"

enum { FS_MAX_TOKEN = 256 };

static bool FS_IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// Tokens are runs of non-blank characters (a byte of 32 or below is blank). A double quote where a
// token begins opens a quoted token that ends at the next double quote (or the end of the text) and
// may hold blanks and line breaks. "//" where a token would begin comments to the end of the line.
// Every "\n" passed, before or inside the token, adds one to *line. A longer token is cut to 255
// characters; its remainder is skipped, not returned as the next token.
const char *FS_ParseFile(const char *pos, char *token, int *line)
{
    if (!token)
        return nullptr;
    token[0] = 0;
    if (!pos)
        return nullptr;
    for (;;) {
        while (*pos && FS_IsBlank(*pos)) {
            if (*pos == '\n' && line)
                (*line)++;
            pos++;
        }
        if (!*pos)
            return nullptr;
        if (pos[0] != '/' || pos[1] != '/')
            break;
        while (*pos && *pos != '\n')
            pos++;
    }

    int length = 0;
    if (*pos == '"') {
        for (pos++; *pos && *pos != '"'; pos++) {
            if (*pos == '\n' && line)
                (*line)++;
            if (length < FS_MAX_TOKEN - 1)
                token[length++] = *pos;
        }
        if (*pos == '"')
            pos++;
    } else {
        for (; *pos && !FS_IsBlank(*pos); pos++)
            if (length < FS_MAX_TOKEN - 1)
                token[length++] = *pos;
    }
    token[length] = 0;
    return pos;
}
