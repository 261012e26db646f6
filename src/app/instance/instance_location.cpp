/*
 * Finds the per-user folder and the paths of the single-instance socket and its lock file.
 * InstanceDirectory prefers the runtime folder passed in and falls back to a per-uid folder under
 * tmpRoot, checking each one with IsPrivateDirectory. ExecutableFileName gives the name that
 * LocateInstance joins to that folder.
 */
#include "app/instance/instance_location.h"

#include <limits.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

bool IsPrivateDirectory(const std::string& path, uid_t uid, bool refuseSymlink, bool exactMode) {
  struct stat st {};
  // lstat reports a symlink as itself, so a symlink fails the S_ISDIR test.
  const int rc = refuseSymlink ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
  if (rc != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) return false;
  // 07777 also covers the setuid, setgid and sticky bits, so any of them fails the check.
  if (exactMode) return (st.st_mode & 07777) == 0700;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<std::string> InstanceDirectory(const char* xdgRuntimeDir, const std::string& tmpRoot,
                                             uid_t uid) {
  if (xdgRuntimeDir != nullptr && xdgRuntimeDir[0] == '/' &&
      IsPrivateDirectory(xdgRuntimeDir, uid, false, false)) {
    return std::string(xdgRuntimeDir);
  }
  std::string dir = tmpRoot + "/lumora-" + std::to_string(uid);
  if (::mkdir(dir.c_str(), 0700) == 0) {
    ::chmod(dir.c_str(), 0700);  // whatever the umask took away
  } else if (errno != EEXIST) {
    return std::nullopt;
  }
  if (!IsPrivateDirectory(dir, uid, true, true)) return std::nullopt;
  return dir;
}

std::string ExecutableFileName() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink appends no terminator; a result that fills the whole buffer may be cut short, so it
  // counts as unreadable.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
  std::string path(buffer, static_cast<std::size_t>(n));
  // The kernel marks an executable that was removed since it started.
  const std::string deleted = " (deleted)";
  if (path.size() > deleted.size() && path.ends_with(deleted)) {
    path.resize(path.size() - deleted.size());
  }
  // With no slash, npos + 1 wraps to 0 and the whole path is kept.
  return path.substr(path.rfind('/') + 1);
}

std::optional<TInstanceLocation> LocateInstance(const std::string& directory,
                                                const std::string& name) {
  if (directory.empty() || name.empty() || name == "." || name == ".." ||
      name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  TInstanceLocation location;
  location.socketPath = directory + "/" + name;
  location.lockPath = location.socketPath + ".lock";
  // The >= leaves room in sun_path for the terminating zero.
  if (location.socketPath.size() >= sizeof(sockaddr_un::sun_path)) return std::nullopt;
  return location;
}
