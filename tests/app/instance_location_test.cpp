// Where the single-instance marker lives, and who may talk to it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "app/instance/instance_location.h"
#include "app/instance/peer_credentials.h"
#include "temp_folder.h"

// IsTrustedPeer must accept a peer only when its user id equals the caller's. Root gets no special
// treatment in either direction: peer 0 with self 1000 is refused, and so is peer 1000 with self
// 0.
TEST(IsTrustedPeer, OnlyTheSameUser) {
  struct Case {
    uid_t peer;
    uid_t self;
    bool trusted;
  };
  const Case cases[] = {
      {1000, 1000, true}, {0, 0, true}, {1001, 1000, false}, {0, 1000, false}, {1000, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTrustedPeer(c.peer, c.self), c.trusted) << c.peer << " " << c.self;
  }
}

// A runtime directory owned by the calling user is returned as it is. That holds both as created
// and after chmod 0755, so read and search rights for others do not disqualify it.
TEST(InstanceDirectory, UsesAPrivateRuntimeDirectory) {
  TTempFolder runtime;
  TTempFolder tmp;
  const uid_t uid = ::getuid();
  EXPECT_EQ(InstanceDirectory(runtime.Path().c_str(), tmp.Path(), uid), runtime.Path());
  ::chmod(runtime.Path().c_str(), 0755);  // others may read: fine
  EXPECT_EQ(InstanceDirectory(runtime.Path().c_str(), tmp.Path(), uid), runtime.Path());
}

// Each unusable XDG value falls back to tmp/lumora-<uid>, for example tmp/lumora-1000 for uid
// 1000. The unusable values are: unset, empty, relative, missing, and writable by the group (mode
// 0770).
TEST(InstanceDirectory, FallsBackToAPrivateFolderOfItsOwn) {
  TTempFolder runtime;
  TTempFolder tmp;
  const uid_t uid = ::getuid();
  const std::string fallback = tmp / ("lumora-" + std::to_string(uid));
  ::mkdir((runtime / "sub").c_str(), 0700);
  ::chmod(runtime.Path().c_str(), 0770);
  const std::string relative = "relative/dir";
  const std::string missing = runtime / "missing";
  const std::string groupWritable = runtime.Path();
  for (const char* xdg : {static_cast<const char*>(nullptr), "", relative.c_str(), missing.c_str(),
                          groupWritable.c_str()}) {
    EXPECT_EQ(InstanceDirectory(xdg, tmp.Path(), uid), fallback) << (xdg ? xdg : "(unset)");
  }
  // lstat, not stat, is used so that a symlink at the fallback path would show up as a link and
  // fail S_ISDIR.
  struct stat st {};
  ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A umask of 0277 would turn a plain mkdir with 0700 into 0400, since 0700 & ~0277 = 0400. Getting
// exactly 0700 shows that the mode is set regardless of the umask.
TEST(InstanceDirectory, MakesTheFallbackFolderPrivateWhateverTheUmask) {
  TTempFolder tmp;
  const mode_t previous = ::umask(0277);
  const auto dir = InstanceDirectory(nullptr, tmp.Path(), ::getuid());
  ::umask(previous);
  // The umask was put back before the first ASSERT, which could return early and would otherwise
  // leave 0277 in effect for later tests.
  ASSERT_TRUE(dir);
  struct stat st {};
  ASSERT_EQ(::lstat(dir->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// An existing fallback path is refused (nullopt), not repaired, unless it is a directory of mode
// 0700. A 0755 directory, a symlink to a directory and a regular file each give nullopt.
TEST(InstanceDirectory, RefusesAFallbackFolderThatIsNotPrivate) {
  const uid_t uid = ::getuid();
  const std::string name = "lumora-" + std::to_string(uid);
  {
    TTempFolder tmp;
    ::mkdir((tmp / name).c_str(), 0755);
    ::chmod((tmp / name).c_str(), 0755);
    EXPECT_EQ(InstanceDirectory(nullptr, tmp.Path(), uid), std::nullopt) << "mode 0755";
  }
  {
    TTempFolder tmp;
    TTempFolder target;
    ASSERT_EQ(::symlink(target.Path().c_str(), (tmp / name).c_str()), 0);
    EXPECT_EQ(InstanceDirectory(nullptr, tmp.Path(), uid), std::nullopt) << "symlink";
  }
  {
    TTempFolder tmp;
    std::ofstream(tmp / name) << "x";
    EXPECT_EQ(InstanceDirectory(nullptr, tmp.Path(), uid), std::nullopt) << "regular file";
  }
  // The other-owner cases need chown to another uid, so they only run as root.
  if (::geteuid() == 0) {
    TTempFolder tmp;
    ::mkdir((tmp / name).c_str(), 0700);
    ASSERT_EQ(::chown((tmp / name).c_str(), 12345, 12345), 0);
    EXPECT_EQ(InstanceDirectory(nullptr, tmp.Path(), uid), std::nullopt) << "another owner";
    TTempFolder runtime;
    ASSERT_EQ(::chown(runtime.Path().c_str(), 12345, 12345), 0);
    // The runtime directory belongs to uid 12345 and the fallback is also foreign-owned. The call
    // must therefore not pick the runtime directory; the likely result is nullopt.
    EXPECT_NE(InstanceDirectory(runtime.Path().c_str(), tmp.Path(), uid), runtime.Path());
  }
}

// The socket lies at dir/name and the lock at dir/name.lock. Names that are empty, "." or "..", or
// that contain '/' are refused, as is an empty directory. A 121-character directory plus "/lumora"
// is longer than a local socket address's path field holds.
TEST(LocateInstance, PlainFileNamesThatFitALocalAddress) {
  const auto location = LocateInstance("/run/user/7", "lumora");
  ASSERT_TRUE(location);
  EXPECT_EQ(location->socketPath, "/run/user/7/lumora");
  EXPECT_EQ(location->lockPath, "/run/user/7/lumora.lock");
  for (const char* name : {"", ".", "..", "a/b"}) {
    EXPECT_FALSE(LocateInstance("/run/user/7", name)) << name;
  }
  EXPECT_FALSE(LocateInstance("", "lumora"));
  EXPECT_FALSE(LocateInstance("/" + std::string(120, 'd'), "lumora"));
}

// ExecutableFileName gives the bare file name of this test binary, with no directory.
TEST(ExecutableFileName, IsTheRunningProgramsFileName) {
  EXPECT_EQ(ExecutableFileName(), "app_tests");
}
