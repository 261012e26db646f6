#pragma once
// Where the single-instance marker lives: a local socket and the lock file
// beside it, named after the running executable's file name, in a folder
// only this user can write.

#include <sys/types.h>

#include <optional>
#include <string>

struct TInstanceLocation {
  std::string socketPath;  // <folder>/<name>
  std::string lockPath;    // <folder>/<name>.lock
};

// Whether `path` is a directory of user `uid` that no one else may write. A
// symlink is refused when `refuseSymlink`; with `exactMode`, the mode must
// give the owner alone read, write and search (mode 0700).
bool IsPrivateDirectory(const std::string& path, uid_t uid, bool refuseSymlink, bool exactMode);

// The folder for the marker: `xdgRuntimeDir` when it is set, absolute and a
// private directory of `uid`; otherwise `<tmpRoot>/lumora-<uid>`, created with
// mode 0700 when missing and refused (nullopt) when it is not a directory of
// `uid` with mode 0700, or is a symlink.
std::optional<std::string> InstanceDirectory(const char* xdgRuntimeDir, const std::string& tmpRoot,
                                             uid_t uid);

// The running executable's file name with its extension and without its
// folder (from /proc/self/exe); empty when it cannot be read.
std::string ExecutableFileName();

// The marker's paths for `name` in `directory`; nullopt when the name is not
// a plain file name or the socket path is too long for a local address.
std::optional<TInstanceLocation> LocateInstance(const std::string& directory,
                                                const std::string& name);
