// Localisation tables: "#name" keys translated to the texts of the current language, read at
// start-up from "local_engine.txt", "local_game.txt" and the game description's "local" file.
#pragma once

enum {
    LOCAL_HASH_SIZE = 256,
    LOCAL_MAX_NAME = 512,  // 511 characters of a name are kept
    LOCAL_MAX_TEXT = 32768, // 32767 characters of a text are kept
};

struct LocalString {
    char *name; // without the "#"
    char *text;
    LocalString *next;     // list of all records, newest first
    LocalString *hashNext; // same bucket of Com_HashName
};

void LOCAL_Init();
void LOCAL_Shutdown();
// Reads one table file; a missing file or a broken structure is fatal.
void LOCAL_Parse(const char *fileName);
// Names compare exactly (case-sensitive). NULL when not stored.
LocalString *LOCAL_Find(const char *name);
// The first definition of a name wins; later ones only reach the log.
void LOCAL_Alloc(const char *name, const char *text);
// "" for NULL; a text without a leading "#" or a key that names no string comes back as given.
// The result points into the table or at the argument.
const char *LOCAL_Translate(const char *text);
