// Shared state and helpers of the file-system library's modules; not seen outside fs/.
#pragma once

// The library is built with hidden visibility; only the public interface is exported.
#pragma GCC visibility push(default)
#include "filesystem.h"
#pragma GCC visibility pop

#include "fscallbacks.h"

#include <string>
#include <vector>

// Longest path the library accepts, in bytes, after separators are converted.
enum { FS_MAX_PATH = 1024 };

struct FsState {
    bool started;
    bool debug;
    FsCallbacks callbacks; // a copy: the caller's table may not outlive FS_Startup
    std::string baseDir;   // real absolute path of the directory holding the game folders
    std::string gameDir;   // real absolute path of the write directory (mod folder, else "base")
};

extern FsState fsState;

// Console line through Con_PrintfNoRedraw; nothing when the slot is empty.
void FS_Printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Shows the disc icon for one read, alternating its two frames.
void FS_ShowDiskIcon();

// Path rules (fs_path.cpp). A clean path is relative, "/"-separated, without empty, "." or ".."
// components, drive letters or ":"; `allowEmpty` admits "" (the root) for directory arguments.
bool FS_CleanPath(const char *path, std::string *clean, bool allowEmpty);
// The name PhysicsFS knows for a clean path in the search path: the path itself when it exists with
// that case, else the first case-insensitive match; false when none exists.
bool FS_ResolveRead(const std::string &clean, std::string *resolved);
// The clean path in the real directory `root` with each existing component given the case found on
// disk; components that do not exist are kept as given. True when the whole path exists.
bool FS_ResolveReal(const std::string &root, const std::string &clean, std::string *resolved);
// Drops the listings the case-insensitive look-up keeps; called after every change the library makes.
void FS_ForgetListings();
// "dir/name" with "" as the root.
std::string FS_JoinPath(const std::string &dir, const std::string &name);
// Case-insensitive match of `name` against a pattern of "*" and "?" wildcards.
bool FS_MatchWildcard(const char *pattern, const char *name);
// True when `realPath` is a directory on disk (and not, say, a package file).
bool FS_IsRealDirectory(const std::string &realPath);

// Open files (fs_file.cpp): closes every file still open; returns how many there were.
int FS_CloseAllFiles();
