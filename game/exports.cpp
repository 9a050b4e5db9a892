// Export reader for the game library: the dynamic symbol table of its ELF file, read field by
// field through the file-system library, gives the names and library-relative addresses of
// everything the library defines; the load address comes from its "Initialize".
#include "exports.h"
#include "kexception.h"
#include "log.h"
#include "mem.h"
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>

static int sv_count;
static char **sv_names;
static uint64_t *sv_addresses; // relative to the library's load address
static bool *sv_functions;     // code, not data
// Stays 0 when "Initialize" is not found, and the lookups then work with library-relative
// addresses.
static intptr_t sv_baseOffset;

// The reader's buffer holds 503 characters and the terminator; a longer name is not kept.
#define SV_MAX_NAME 504
// More dynamic symbols than any game library has; bounds the table allocation.
#define SV_MAX_SYMBOLS (1 << 20)

enum {
    ELF_HEADER_SIZE = 64,
    ELF_SECTION_SIZE = 64,
    ELF_SYMBOL_SIZE = 24,
    ELF_CLASS64 = 2,
    ELF_DATA_LE = 1,
    ELF_TYPE_DYN = 3,
    ELF_SECTION_STRTAB = 3,
    ELF_SECTION_DYNSYM = 11,
    ELF_BIND_GLOBAL = 1,
    ELF_BIND_WEAK = 2,
    ELF_TYPE_OBJECT = 1,
    ELF_TYPE_FUNC = 2,
    ELF_VISIBILITY_DEFAULT = 0,
    ELF_VISIBILITY_PROTECTED = 3,
};

static uint16_t SV_U16(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

static uint32_t SV_U32(const uint8_t *p)
{
    // The casts come before the shifts because a byte of 0x80 or more, promoted to int, would
    // shift into the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static uint64_t SV_U64(const uint8_t *p)
{
    return uint64_t(SV_U32(p)) | uint64_t(SV_U32(p + 4)) << 32;
}

// Every failure names SV_LoadSymbols as the raising function; the file is closed first.
[[noreturn]] static void SV_Fail(FsFile *file, int line, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
[[noreturn]] static void SV_Fail(FsFile *file, int line, const char *fmt, ...)
{
    // The message is formatted here and passed on through "%s", so a percent sign in a file name
    // is not read as a format again. Only the file is released, so callers free their own blocks
    // first.
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    FS_CloseFile(file);
    throw KException_Make(__FILE__, "SV_LoadSymbols", line, "%s", text);
}

static bool SV_Seek(FsFile *file, uint64_t offset)
{
    // The file library takes int positions, so a larger 64-bit offset is refused instead of being
    // cut to some other position.
    return offset <= 0x7FFFFFFF && FS_SeekFile(file, int(offset), FS_SEEK_SET) == 0;
}

static bool SV_Read(FsFile *file, void *buffer, size_t length)
{
    return length <= 0x7FFFFFFF && FS_ReadFile(file, buffer, int(length)) == int(length);
}

// A C++ name is shown as the demangler writes it, without its parameter list, as the
// bare function name a caller would look up.
static char *SV_Undecorate(const char *name)
{
    // Every path returns a Mem_CopyString copy, so SV_FreeTable can release all names alike; the
    // demangler's own block comes from malloc and goes back through free.
    if (strncmp(name, "_Z", 2) != 0)
        return Mem_CopyString(name);
    int status = 0;
    char *plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || !plain) {
        free(plain);
        return Mem_CopyString(name);
    }
    size_t end = strlen(plain);
    // Trailing qualifiers hide the closing parenthesis and can follow each other, so the pass
    // repeats until none is cut: "Foo::get(int) const &" loses " &", then " const".
    static const char *const qualifiers[] = {" const", " volatile", " &&", " &"};
    for (bool cut = true; cut;) {
        cut = false;
        for (const char *q : qualifiers) {
            size_t n = strlen(q);
            if (end > n && !strncmp(plain + end - n, q, n)) {
                end -= n;
                cut = true;
            }
        }
    }
    // Counting from the right finds the bracket that opens the parameter list even when parameters
    // hold brackets: "f(void (*)(int))" is cut to "f". Overloads thus end up under one name.
    if (end > 0 && plain[end - 1] == ')') {
        int depth = 0;
        for (size_t i = end; i-- > 0;) {
            if (plain[i] == ')')
                depth++;
            else if (plain[i] == '(' && --depth == 0) {
                end = i;
                break;
            }
        }
    }
    plain[end] = 0;
    char *copy = Mem_CopyString(plain);
    free(plain);
    return copy;
}

// Only what the library defines and shows: global or weak functions and data.
static bool SV_IsExport(const uint8_t *symbol)
{
    // Binding is the high half of byte 4 and type the low half, so 0x12 is a global function.
    // Section index 0 at byte 6 marks an import.
    int bind = symbol[4] >> 4, type = symbol[4] & 0xF, visibility = symbol[5] & 3;
    return (bind == ELF_BIND_GLOBAL || bind == ELF_BIND_WEAK) && (type == ELF_TYPE_FUNC || type == ELF_TYPE_OBJECT) &&
           (visibility == ELF_VISIBILITY_DEFAULT || visibility == ELF_VISIBILITY_PROTECTED) && SV_U16(symbol + 6) != 0;
}

static bool SV_EndsWithDll(const char *path, size_t length)
{
    static const char ext[] = ".dll";
    if (length <= 4)
        return false;
    for (int i = 0; i < 4; i++)
        if (tolower((unsigned char)path[length - 4 + i]) != ext[i])
            return false;
    return true;
}

static void SV_FreeTable(int count, char **names, uint64_t *addresses, bool *functions)
{
    if (names) {
        for (int i = 0; i < count; i++)
            Mem_FreeString(&names[i]);
        Mem_Free(names);
    }
    if (addresses)
        Mem_Free(addresses);
    if (functions)
        Mem_Free(functions);
}

void SV_LoadSymbols(const char *fileName, FsLibrary library)
{
    SV_ClearSymbols();
    Log_PrintfLevel(LOG_PLAIN, "...loading symbols");

    // The library was loaded under its ".so" name; the file is read under the same one.
    char path[256];
    snprintf(path, sizeof(path), "%s", fileName);
    size_t pathLength = strlen(path);
    if (SV_EndsWithDll(path, pathLength))
        strcpy(path + pathLength - 4, ".so");

    // A loaded library is read from the very file the loader took, which may lie outside the
    // search path (beside the program); the name is only a fall-back for an unloaded one.
    FsFile *file = library.loaded ? FS_OpenLibraryFile(library) : FS_OpenFile(path, FS_MODE_READ);
    if (!file)
        throw KException_Make(__FILE__, "SV_LoadSymbols", __LINE__, "DLL file not found (%s)", fileName);

    uint8_t header[ELF_HEADER_SIZE];
    memset(header, 0, sizeof(header));
    int got = FS_ReadFile(file, header, sizeof(header));
    if (got < 4 || memcmp(header, "\177ELF", 4) != 0)
        SV_Fail(file, __LINE__, "File does not have a valid DLL signature (%s)", fileName);
    if (got != ELF_HEADER_SIZE || header[4] != ELF_CLASS64 || header[5] != ELF_DATA_LE ||
        SV_U16(header + 16) != ELF_TYPE_DYN)
        SV_Fail(file, __LINE__, "File does not have a valid NT signature (%s)", fileName);

    uint64_t sectionOffset = SV_U64(header + 40);
    unsigned sectionSize = SV_U16(header + 58), sectionCount = SV_U16(header + 60);
    if (sectionCount == 0 || sectionSize != ELF_SECTION_SIZE)
        SV_Fail(file, __LINE__, "File does not have an optional header (%s)", fileName);
    if (!SV_Seek(file, sectionOffset))
        SV_Fail(file, __LINE__, "Error seeking to new exe header (%s)", fileName);

    // The sections, kept as (type, offset, size, link, entry size) of each.
    struct Section {
        uint32_t type, link;
        uint64_t offset, size, entrySize;
    };
    Section *sections = (Section *)Mem_Alloc(unsigned(sizeof(Section) * sectionCount));
    for (unsigned i = 0; i < sectionCount; i++) {
        uint8_t raw[ELF_SECTION_SIZE];
        if (!SV_Read(file, raw, sizeof(raw))) {
            Mem_Free(sections);
            SV_Fail(file, __LINE__, "Error seeking to new exe header (%s)", fileName);
        }
        sections[i] = {SV_U32(raw + 4), SV_U32(raw + 40), SV_U64(raw + 24), SV_U64(raw + 32), SV_U64(raw + 56)};
    }
    const Section *dynsym = nullptr;
    for (unsigned i = 0; i < sectionCount && !dynsym; i++)
        if (sections[i].type == ELF_SECTION_DYNSYM)
            dynsym = &sections[i];
    Section symbols = dynsym ? *dynsym : Section{};
    Section strings = dynsym && dynsym->link < sectionCount ? sections[dynsym->link] : Section{};
    Mem_Free(sections);

    if (!dynsym || symbols.entrySize != ELF_SYMBOL_SIZE || symbols.size % ELF_SYMBOL_SIZE != 0 ||
        symbols.size / ELF_SYMBOL_SIZE > SV_MAX_SYMBOLS || !SV_Seek(file, symbols.offset))
        SV_Fail(file, __LINE__, "File does not have a valid exports section (%s)", fileName);
    size_t symbolCount = size_t(symbols.size / ELF_SYMBOL_SIZE);
    uint8_t *raw = (uint8_t *)Mem_Alloc(unsigned(symbols.size ? symbols.size : 1));
    if (!SV_Read(file, raw, size_t(symbols.size))) {
        Mem_Free(raw);
        SV_Fail(file, __LINE__, "File does not have a valid export address section (%s)", fileName);
    }
    if (strings.type != ELF_SECTION_STRTAB || !SV_Seek(file, strings.offset)) {
        Mem_Free(raw);
        SV_Fail(file, __LINE__, "File does not have a valid names section (%s)", fileName);
    }

    int count = 0;
    for (size_t i = 1; i < symbolCount; i++)
        count += SV_IsExport(raw + i * ELF_SYMBOL_SIZE);
    char **names = (char **)Mem_Alloc(unsigned(sizeof(char *) * (count ? count : 1)));
    uint64_t *addresses = (uint64_t *)Mem_Alloc(unsigned(sizeof(uint64_t) * (count ? count : 1)));
    bool *functions = (bool *)Mem_Alloc(unsigned(sizeof(bool) * (count ? count : 1)));
    int n = 0;
    for (size_t i = 1; i < symbolCount; i++) {
        const uint8_t *s = raw + i * ELF_SYMBOL_SIZE;
        if (!SV_IsExport(s))
            continue;
        addresses[n] = SV_U64(s + 8);
        functions[n] = (s[4] & 0xF) == ELF_TYPE_FUNC;
        uint32_t nameOffset = SV_U32(s);
        if (nameOffset != 0) {
            if (nameOffset >= strings.size || !SV_Seek(file, strings.offset + nameOffset)) {
                SV_FreeTable(n, names, addresses, functions);
                Mem_Free(raw);
                SV_Fail(file, __LINE__, "Error in names section for ordinal %d (%s)", int(i), fileName);
            }
            char name[SV_MAX_NAME];
            size_t length = 0;
            bool tooLong = false;
            for (;;) {
                int c = FS_GetChar(file);
                if (c == 0 || c == 0xFF)
                    break;
                if (length < SV_MAX_NAME - 1)
                    name[length++] = char(c);
                else
                    tooLong = true;
            }
            name[length] = 0;
            if (tooLong)
                Log_PrintfLevel(LOG_WARNING, "SV_LoadSymbols: name of symbol %d is longer than %d characters\n", int(i),
                                SV_MAX_NAME - 1);
            else
                names[n] = SV_Undecorate(name);
        }
        n++;
    }
    Mem_Free(raw);
    FS_CloseFile(file);
    sv_count = count;
    sv_names = names;
    sv_addresses = addresses;
    sv_functions = functions;
    Log_PrintfLevel(LOG_PLAIN, ": %d ordinals\n", count);

    for (int i = 0; i < count; i++) {
        if (sv_names[i] && !strcmp(sv_names[i], "Initialize")) {
            if (void *proc = FS_GetProcAddress(library, "Initialize"))
                sv_baseOffset = intptr_t(proc) - intptr_t(sv_addresses[i]);
            break;
        }
    }
    Log_PrintfLevel(LOG_PLAIN, "...base offset: 0x%lX\n", (unsigned long)sv_baseOffset);
}

void *SV_GetSymbolAddress(const char *name)
{
    if (!name)
        return nullptr;
    // The scan follows symbol-table order, which decides between overloads that share a shortened
    // name.
    for (int i = 0; i < sv_count; i++)
        if (sv_names[i] && !strcmp(sv_names[i], name))
            return (void *)(intptr_t(sv_addresses[i]) + sv_baseOffset);
    return nullptr;
}

// An address matches only at the start of an export; one inside a function's body finds nothing.
const char *SV_GetSymbolName(void *address)
{
    for (int i = 0; i < sv_count; i++)
        if (intptr_t(sv_addresses[i]) + sv_baseOffset == intptr_t(address))
            return sv_names[i];
    return nullptr;
}

bool SV_IsFunctionAt(void *address)
{
    for (int i = 0; i < sv_count; i++)
        if (sv_functions[i] && intptr_t(sv_addresses[i]) + sv_baseOffset == intptr_t(address))
            return true;
    return false;
}

void SV_ClearSymbols()
{
    SV_FreeTable(sv_count, sv_names, sv_addresses, sv_functions);
    sv_names = nullptr;
    sv_addresses = nullptr;
    sv_functions = nullptr;
    sv_count = 0;
    sv_baseOffset = 0;
}

// Counts unnamed entries too, so SV_SymbolNameAt may give null for an index in range.
int SV_SymbolCount()
{
    return sv_count;
}

const char *SV_SymbolNameAt(int i)
{
    return i >= 0 && i < sv_count ? sv_names[i] : nullptr;
}
