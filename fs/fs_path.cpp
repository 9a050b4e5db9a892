// Path rules and the case-insensitive second look-up.
#include "fs_local.h"

#include <cstdio>

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

#include <dirent.h>
#include <physfs.h>
#include <sys/stat.h>

// Fills the sorted names in a directory; false when it cannot be listed.
typedef std::function<bool(const std::string &dir, std::vector<std::string> *names)> FsLister;

// Search-path listings by resolved directory name. PhysicsFS 3.0.2 matches exact case only, so a
// miss lists directories; the listings stay until the library itself changes the write directory
// (FS_ForgetListings). A file made behind the library's back is found by its exact case until then.
static std::unordered_map<std::string, std::vector<std::string>> fs_listings;

bool FS_CleanPath(const char *path, std::string *clean, bool allowEmpty)
{
    clean->clear();
    if (!path)
        return false;
    size_t length = strnlen(path, FS_MAX_PATH + 1);
    if (length > FS_MAX_PATH)
        return false;
    if (path[0] == '/' || path[0] == '\\')
        return false;
    std::string component;
    for (size_t i = 0; i <= length; i++) {
        char c = i < length ? path[i] : '/';
        if (c == '\\')
            c = '/';
        if (c != '/') {
            // ":" is a drive letter ("C:", "C:x") or a name no Windows path holds.
            if (c == ':') {
                clean->clear();
                return false;
            }
            component += c;
            continue;
        }
        if (component == "..") {
            clean->clear();
            return false;
        }
        if (!component.empty() && component != ".") {
            if (!clean->empty())
                *clean += '/';
            *clean += component;
        }
        component.clear();
    }
    return allowEmpty || !clean->empty();
}

bool FS_TidyPath(const char *path, char *out, int size)
{
    if (!out || size <= 0)
        return false;
    std::string clean;
    bool tidy = FS_CleanPath(path, &clean, false);
    snprintf(out, size_t(size), "%s", tidy ? clean.c_str() : "");
    return tidy;
}

std::string FS_JoinPath(const std::string &dir, const std::string &name)
{
    if (dir.empty())
        return name;
    if (name.empty())
        return dir;
    return dir + "/" + name;
}

static char FS_FoldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// ASCII only, as the engine's own names are; bytes above 127 compare exactly.
static bool FS_EqualNoCase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (FS_FoldCase(a[i]) != FS_FoldCase(b[i]))
            return false;
    return true;
}

static void FS_SplitPath(const std::string &clean, std::vector<std::string> *components)
{
    size_t start = 0;
    while (start < clean.size()) {
        size_t end = clean.find('/', start);
        if (end == std::string::npos)
            end = clean.size();
        components->push_back(clean.substr(start, end - start));
        start = end + 1;
    }
}

// Depth first over the case variants of each component, exact case first, then the listing's order.
// Returns how many leading components matched; *resolved gets them with the case found, followed by
// the components not found as they were given.
static size_t FS_Fold(const std::vector<std::string> &components, size_t index, const std::string &dir,
                      const FsLister &list, std::string *resolved)
{
    *resolved = dir;
    for (size_t i = index; i < components.size(); i++)
        *resolved = FS_JoinPath(*resolved, components[i]);
    if (index == components.size())
        return index;

    std::vector<std::string> names;
    if (!list(dir, &names))
        return index;
    const std::string &wanted = components[index];
    std::vector<std::string> candidates;
    if (std::binary_search(names.begin(), names.end(), wanted))
        candidates.push_back(wanted);
    for (const std::string &name : names)
        if (name != wanted && FS_EqualNoCase(name, wanted))
            candidates.push_back(name);

    size_t best = index;
    for (const std::string &candidate : candidates) {
        std::string attempt;
        size_t count = FS_Fold(components, index + 1, FS_JoinPath(dir, candidate), list, &attempt);
        if (count > best) {
            best = count;
            *resolved = attempt;
            if (count == components.size())
                break;
        }
    }
    return best;
}

static bool FS_ListSearchPath(const std::string &dir, std::vector<std::string> *names)
{
    auto found = fs_listings.find(dir);
    if (found != fs_listings.end()) {
        *names = found->second;
        return true;
    }
    char **list = PHYSFS_enumerateFiles(dir.c_str());
    if (!list)
        return false;
    for (char **name = list; *name; name++)
        names->push_back(*name);
    PHYSFS_freeList(list);
    std::sort(names->begin(), names->end());
    fs_listings[dir] = *names;
    return true;
}

static bool FS_ListRealDir(const std::string &root, const std::string &dir, std::vector<std::string> *names)
{
    DIR *handle = opendir(FS_JoinPath(root, dir).c_str());
    if (!handle)
        return false;
    while (struct dirent *entry = readdir(handle)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names->push_back(entry->d_name);
    }
    closedir(handle);
    std::sort(names->begin(), names->end());
    return true;
}

bool FS_ResolveRead(const std::string &clean, std::string *resolved)
{
    if (!fsState.started)
        return false;
    if (clean.empty() || PHYSFS_exists(clean.c_str())) {
        *resolved = clean;
        return true;
    }
    std::vector<std::string> components;
    FS_SplitPath(clean, &components);
    return FS_Fold(components, 0, "", FS_ListSearchPath, resolved) == components.size();
}

bool FS_ResolveReal(const std::string &root, const std::string &clean, std::string *resolved)
{
    struct stat info;
    if (lstat(FS_JoinPath(root, clean).c_str(), &info) == 0) {
        *resolved = clean;
        return true;
    }
    std::vector<std::string> components;
    FS_SplitPath(clean, &components);
    FsLister list = [&root](const std::string &dir, std::vector<std::string> *names) {
        return FS_ListRealDir(root, dir, names);
    };
    return FS_Fold(components, 0, "", list, resolved) == components.size();
}

void FS_ForgetListings()
{
    fs_listings.clear();
}

bool FS_MatchWildcard(const char *pattern, const char *name)
{
    // Greedy matching with one back-track point: the last "*" seen.
    const char *star = nullptr;
    const char *resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern && (*pattern == '?' || FS_FoldCase(*pattern) == FS_FoldCase(*name))) {
            pattern++;
            name++;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        pattern++;
    return *pattern == 0;
}

bool FS_IsRealDirectory(const std::string &realPath)
{
    struct stat info;
    return stat(realPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
