// The database files: several processes, damaged and read-only files,
// missing folders and where the files live.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/reg_key.h"
#include "platform/registry/registry_location.h"
#include "platform/registry/registry_sandbox.h"
#include "platform/registry/registry_store.h"

namespace {

namespace fs = std::filesystem;

// Runs fn in a child process (as an unprivileged user when asked and this
// process is root) and answers what fn answered, "" meaning success.
std::string InChild(const std::function<std::string()>& fn, bool unprivileged = false) {
  // A SQLite connection must not be used by both processes after fork(), so the store drops its
  // connections first and each side opens its own.
  RegistryStore::Instance().CloseConnections();  // no connection crosses fork()
  int fds[2];
  // The pipe carries the child's answer string back to the parent, which reads it until end of
  // file.
  if (pipe(fds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    close(fds[0]);
    std::string result;
    // The group is dropped before the user because a process that is no longer root cannot change
    // its group. Privileges are dropped only when asked and only when running as root.
    if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      result = "cannot drop privileges";
    else
      result = fn();
    // A failed write exits with 2, so the parent reports a failure instead of reading an empty
    // answer, which would look like success.
    if (write(fds[1], result.data(), result.size()) < 0) _exit(2);
    // _exit skips atexit handlers and stdio flushing, so the child does not run test-framework
    // teardown that belongs to the parent.
    _exit(0);
  }
  // The parent must close its copy of the write end, or read() would never see end of file and
  // would block forever.
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A crash or nonzero exit puts "child failed: " in front of any partial answer, so the assertion
  // message still shows what the child said.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: " + out;
  return out;
}

std::string IntegrityCheck(const std::string& file) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  // This runs even when the open failed, because sqlite3_open_v2 can still hand back a handle that
  // has to be released.
  sqlite3_close(db);
  return result;
}

// Returns nullopt when the key cannot be opened or the value cannot be read, so tests can compare
// the result directly against nullopt or a number.
std::optional<DWORD> ReadDword(RegRoot root, const std::string& path, const std::string& name) {
  RegKey key;
  DWORD d = 0;
  if (key.Open(root, path, RegAccess::Read) != RegStatus::Ok) return std::nullopt;
  if (key.ReadDword(name, d) != RegStatus::Ok) return std::nullopt;
  return d;
}

// Returns Create's status when creating the key fails, and the write's status otherwise.
RegStatus WriteDword(RegRoot root, const std::string& path, const std::string& name, DWORD d) {
  RegKey key;
  RegStatus s = key.Create(root, path);
  return s == RegStatus::Ok ? key.WriteDword(name, d) : s;
}

void WriteFile(const std::string& path, const std::string& content) {
  // Truncates the file and writes the bytes exactly as given; a file that cannot be opened is
  // silently left alone.
  std::ofstream(path, std::ios::binary) << content;
}

// Returns an empty string when the file cannot be opened, so a missing file and an empty file read
// the same.
std::string ReadFile(const std::string& path) {
  std::string content;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
    std::fclose(f);
  }
  return content;
}

// Files moved aside are recognised by ".damaged-" in their names. Only the directory itself is
// scanned, not its subfolders.
std::vector<std::string> SetAsideFiles(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".damaged-") != std::string::npos)
      found.push_back(e.path().string());
  return found;
}

// Runs SQL on a database file with a connection of its own.
void RunSql(const std::string& file, const std::string& sql) {
  // A fatal ASSERT inside this void helper returns only from the helper, not from the calling
  // test.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // The message is copied before sqlite3_free releases it, because the assertion below still needs
  // the text.
  const std::string text = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << text;
}

// Returns -1 when the file cannot be opened or the query yields no row.
std::int64_t SqlNumber(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::int64_t n = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

// Each test gets a new fixture, so sandbox_ is built before the test body runs and destroyed after
// it ends.
class RegistryDatabaseTest : public ::testing::Test {
 protected:
  ScopedRegistrySandbox sandbox_;
};

}  // namespace

// The child reads "p"/"PARENT" although "P"/"parent" was written, so lookups must ignore case in
// both key and value names. The parent reads the child's value only after InChild has waited for
// the child to finish.
TEST_F(RegistryDatabaseTest, AnotherProcessSeesEveryWriteAtOnce) {
  ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "P", "parent", 1), RegStatus::Ok);
  EXPECT_EQ(InChild([] {
              if (ReadDword(HKEY_CURRENT_USER, "p", "PARENT") != 1u) return "parent's value unseen";
              if (WriteDword(HKEY_CURRENT_USER, "P", "child", 2) != RegStatus::Ok)
                return "child's write failed";
              return "";
            }),
            "");
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "P", "child"), 2u);
}

// Two processes write to the same file at the same time. Each writes 60 values of its own,
// overwrites one shared value, and creates and then deletes a subtree under the shared key on
// every round.
TEST_F(RegistryDatabaseTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kWrites = 60;
  ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "Shared", "start", 0), RegStatus::Ok);
  // No open connection may be inherited by the forked children.
  RegistryStore::Instance().CloseConnections();
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int child = 0; child < 2; ++child) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(go[1]);
      char c;
      // The child closes its own write end first; otherwise its copy would keep the pipe open and
      // this read would never return. read() returns 0 only at end of file, and any byte or error
      // makes the child exit with 3.
      if (read(go[0], &c, 1) != 0) _exit(3);  // wait until the parent closes the pipe
      int failures = 0;
      std::string own = "Child" + std::to_string(child);
      for (int i = 0; i < kWrites; ++i) {
        std::string name = "v" + std::to_string(i);
        if (WriteDword(HKEY_CURRENT_USER, own, name, static_cast<DWORD>(i)) != RegStatus::Ok)
          ++failures;
        if (WriteDword(HKEY_CURRENT_USER, "Shared", "last", static_cast<DWORD>(child)) !=
            RegStatus::Ok)
          ++failures;
        RegKey tree;
        if (tree.Create(HKEY_CURRENT_USER, "Shared\\Tree" + own + "\\Deep") != RegStatus::Ok ||
            RegistryStore::Instance().DeleteTree(HKEY_CURRENT_USER, "Shared\\Tree" + own) !=
                RegStatus::Ok)
          ++failures;
      }
      // The exit code is 1 if any write failed, which the parent's WEXITSTATUS check below
      // reports.
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  // Closing the last write end gives both blocked reads end of file together, so the children
  // start at the same time.
  close(go[0]);
  close(go[1]);  // both children start writing now
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  // The file is checked for sound structure first, before any value is read back.
  EXPECT_EQ(IntegrityCheck(sandbox_.UserDb()), "ok");
  for (int child = 0; child < 2; ++child)
    for (int i = 0; i < kWrites; ++i)
      EXPECT_EQ(
          ReadDword(HKEY_CURRENT_USER, "Child" + std::to_string(child), "v" + std::to_string(i)),
          static_cast<DWORD>(i));
  // Both children overwrote "last", so its final value must be one of their indexes, 0 or 1.
  std::optional<DWORD> last = ReadDword(HKEY_CURRENT_USER, "Shared", "last");
  ASSERT_TRUE(last.has_value());
  EXPECT_LE(*last, 1u);
  // Each child deleted every Tree subkey it created. Any subkey left under Shared would mean a
  // lost delete.
  std::vector<std::string> names;
  RegKey shared;
  ASSERT_EQ(shared.Open(HKEY_CURRENT_USER, "Shared"), RegStatus::Ok);
  ASSERT_EQ(shared.ListSubkeys(names), RegStatus::Ok);
  EXPECT_TRUE(names.empty());
}

TEST_F(RegistryDatabaseTest, DamagedFileIsSetAsideAndAFreshOneStarted) {
  // Keeps the first 4096 bytes and overwrites the rest with a pattern. The size check makes sure
  // there is more than one page past those first 4096 bytes for the junk to land on.
  auto corruptPages = [](const std::string& file) {
    // A real database whose table pages are overwritten with junk.
    {
      ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "Old", "v", 1), RegStatus::Ok);
      // The connection is closed so the store holds nothing open while the file is rewritten under
      // it.
      RegistryStore::Instance().CloseConnections();
    }
    std::string bytes = ReadFile(file);
    ASSERT_GT(bytes.size(), 8192u);
    for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    WriteFile(file, bytes);
  };
  auto notADatabase = [](const std::string& file) {
    // The padding keeps the file non-empty, so it cannot be taken for the empty file that
    // EmptyFileIsAFreshDatabase accepts as a fresh database.
    WriteFile(file, std::string("this is not a database\n") + std::string(5000, 'x'));
  };
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> cases = {
      {"not a database", notADatabase},
      {"corrupt pages", corruptPages},
  };
  for (const auto& [what, damage] : cases) {
    SCOPED_TRACE(what);
    // Each case gets its own sandbox, so the file set aside in one case is not counted in the
    // next.
    ScopedRegistrySandbox sandbox;
    damage(sandbox.UserDb());
    // The damaged bytes are kept so the set-aside copy can be compared with them exactly.
    std::string before = ReadFile(sandbox.UserDb());

    testing::internal::CaptureStderr();
    // The first access finds the damage; the old value is gone because a fresh file replaces the
    // damaged one.
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "Old", "v"), std::nullopt);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("damaged"), std::string::npos) << err;
    // Exactly one line on stderr means the damage is reported once, not once per access.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    std::vector<std::string> aside = SetAsideFiles(sandbox.Dir());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0]), before);  // kept as it was, for the user to inspect
    // After the replacement, writes must succeed and the new file must pass the integrity check.
    EXPECT_EQ(WriteDword(HKEY_CURRENT_USER, "New", "v", 2), RegStatus::Ok);
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "New", "v"), 2u);
    EXPECT_EQ(IntegrityCheck(sandbox.UserDb()), "ok");
  }
}

// The file gets an extra index, table and column and a schema version of 7. The store must read
// and write through these without complaining, rebuilding or dropping any of them.
TEST_F(RegistryDatabaseTest, StoreOfALaterVersionIsUsedAndItsLayoutKept) {
  ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "Software\\Classes\\Lumora.Audio", "Volume", 60),
            RegStatus::Ok);
  RegistryStore::Instance().CloseConnections();
  // What a later version might add: an index, a table, a column with a
  // default, a higher schema version.
  RunSql(sandbox_.UserDb(),
         "CREATE INDEX vals_by_type ON vals(type);"
         "CREATE TABLE history(at INTEGER, what TEXT); INSERT INTO history VALUES(1, 'x');"
         "ALTER TABLE vals ADD COLUMN changed INTEGER NOT NULL DEFAULT 0;"
         "PRAGMA user_version = 7;");
  // The number of schema objects is taken before any access, to show afterwards that nothing was
  // added or removed.
  const std::int64_t tables = SqlNumber(sandbox_.UserDb(), "SELECT count(*) FROM sqlite_schema");

  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "Software\\Classes\\Lumora.Audio", "Volume"), 60u);
  EXPECT_EQ(WriteDword(HKEY_CURRENT_USER, "Software\\Classes\\Lumora.Audio", "Volume", 80),
            RegStatus::Ok);
  EXPECT_EQ(WriteDword(HKEY_CURRENT_USER, "Software\\Classes\\Lumora.Video", "Fill", 2),
            RegStatus::Ok);
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "Software\\Classes\\Lumora.Audio", "Volume"), 80u);
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "Software\\Classes\\Lumora.Video", "Fill"), 2u);
  // Empty stderr means the newer layout caused no warning.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Closed so the following read-only checks see everything that was committed.
  RegistryStore::Instance().CloseConnections();

  EXPECT_TRUE(SetAsideFiles(sandbox_.Dir()).empty());
  // The schema version, the extra table and its row all have to survive the writes above.
  EXPECT_EQ(SqlNumber(sandbox_.UserDb(), "PRAGMA user_version"), 7);
  EXPECT_EQ(SqlNumber(sandbox_.UserDb(), "SELECT count(*) FROM sqlite_schema"), tables);
  EXPECT_EQ(SqlNumber(sandbox_.UserDb(), "SELECT count(*) FROM history"), 1);
  EXPECT_EQ(IntegrityCheck(sandbox_.UserDb()), "ok");
}

TEST_F(RegistryDatabaseTest, SoundFileWithoutOurTablesIsLeftAlone) {
  // Each file fails the store's layout checks in a different way. It must be refused with one
  // message, left byte-for-byte the same and not moved aside.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"another program's tables", "CREATE TABLE notes(x); INSERT INTO notes VALUES(1);"},
      {"our mark, a layout this version cannot use",
       "PRAGMA application_id = 1280135751; PRAGMA user_version = 9;"
       "CREATE TABLE settings(k TEXT PRIMARY KEY, v);"},
      {"another program's mark over our tables",
       "PRAGMA application_id = 42; CREATE TABLE keys(fold TEXT PRIMARY KEY, parent, path);"
       "CREATE TABLE vals(keyfold, fold, name, type, data, PRIMARY KEY(keyfold, fold));"},
  };
  for (const auto& [what, sql] : cases) {
    SCOPED_TRACE(what);
    ScopedRegistrySandbox sandbox;
    RunSql(sandbox.UserDb(), sql);
    const std::string before = ReadFile(sandbox.UserDb());

    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "K", "v"), std::nullopt);
    // A write is refused with AccessDenied rather than replacing or changing the foreign file.
    EXPECT_EQ(WriteDword(HKEY_CURRENT_USER, "K", "v", 1), RegStatus::AccessDenied);
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "K", "v"), std::nullopt);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("left as it is"), std::string::npos) << err;
    // Closed before the byte comparison so nothing is still pending.
    RegistryStore::Instance().CloseConnections();
    EXPECT_EQ(ReadFile(sandbox.UserDb()), before);
    EXPECT_TRUE(SetAsideFiles(sandbox.Dir()).empty());
  }
}

TEST_F(RegistryDatabaseTest, DamagedFileGivesUpOnlyTheDamagedRows) {
  // 3000 rows span many pages, so junk on a single page costs only that page's rows while the
  // store recovers the rest.
  constexpr int kValues = 3000;
  ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "Software\\Classes\\Lumora.Audio", "Volume", 55),
            RegStatus::Ok);
  {
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Classes\\Lumora.Video\\Breaks"),
              RegStatus::Ok);
  }
  RegistryStore::Instance().CloseConnections();
  // Many resume points, in one transaction of their own.
  std::string sql = "BEGIN;";
  for (int i = 0; i < kValues; ++i) {
    // Rows go straight into vals. keyfold is the lower-case form of the key created above, so the
    // store finds them under that key.
    const std::string name = "/media/film" + std::to_string(i) + ".mkv";
    sql +=
        "INSERT INTO vals(keyfold, fold, name, type, data) VALUES("
        "'software\\classes\\lumora.video\\breaks', '" +
        name + "', '" + name + "', 1, 'marker-" + std::to_string(i) + "-end');";
  }
  RunSql(sandbox_.UserDb(), sql + "COMMIT;");
  RegistryStore::Instance().CloseConnections();
  // One table page in the middle of the values is overwritten with junk.
  std::string bytes = ReadFile(sandbox_.UserDb());
  // Row text is stored as plain bytes, so finding the marker locates the page that holds row 1500.
  const std::size_t at = bytes.find("marker-1500-end");
  ASSERT_NE(at, std::string::npos);
  // Rounds down to a 4096-byte boundary; for example, at = 1,234,567 gives page = 301 × 4096 =
  // 1,232,896.
  const std::size_t page = at / 4096 * 4096;
  // The bound on bytes.size() stops the loop at the end of the file if the page is the last one
  // and shorter than 4096 bytes.
  for (std::size_t i = page; i < page + 4096 && i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 13 + 5);
  WriteFile(sandbox_.UserDb(), bytes);

  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "Software\\Classes\\Lumora.Audio", "Volume"), 55u);
  const std::string err = testing::internal::GetCapturedStderr();
  // One line names the damage, where the file was moved and how many values could still be read.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("was damaged; moved it to"), std::string::npos) << err;
  EXPECT_NE(err.find("values still readable"), std::string::npos) << err;
  ASSERT_EQ(SetAsideFiles(sandbox_.Dir()).size(), 1u);

  RegKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Classes\\Lumora.Video\\Breaks"), RegStatus::Ok);
  std::vector<RegNamedValue> values;
  ASSERT_EQ(key.ListValues(values), RegStatus::Ok);
  // kValues * 9 / 10 is 2700. More than 2700 values but fewer than 3000 means some rows were lost,
  // but no more than a small part.
  EXPECT_GT(values.size(), kValues * 9 / 10);  // only the rows of the junk page are gone
  EXPECT_LT(values.size(), std::size_t{kValues});
  for (const RegNamedValue& v : values) {  // what came back is exactly what was written
    // "/media/film" is 11 characters and ".mkv" is 4, so this cuts out the number. For example,
    // "/media/film1500.mkv" has 19 characters, and substr(11, 4) gives "1500".
    const std::string n = v.Name.substr(11, v.Name.size() - 15);
    // Every value that was recovered must belong to its own name, so no row came back mixed up
    // with another.
    EXPECT_EQ(v.Value.Text, "marker-" + n + "-end") << v.Name;
  }
  EXPECT_EQ(IntegrityCheck(sandbox_.UserDb()), "ok");
}

TEST_F(RegistryDatabaseTest, LargeDeletionGivesTheSpaceBack) {
  {
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Big"), RegStatus::Ok);
    // 40 keys of 30000 characters each come to about 1.2 MB. The letter changes from key to key,
    // so the strings are not all the same.
    for (int i = 0; i < 40; ++i) {
      RegKey sub;
      ASSERT_EQ(sub.Create(key, "k" + std::to_string(i)), RegStatus::Ok);
      ASSERT_EQ(sub.WriteString("text", std::string(30000, 'a' + i % 26)), RegStatus::Ok);
    }
  }
  // A separate small value shows that the deletion touches only the Big tree.
  ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "Small", "v", 1), RegStatus::Ok);
  const auto full = fs::file_size(sandbox_.UserDb());
  EXPECT_GT(full, 1000000u);
  ASSERT_EQ(RegistryStore::Instance().DeleteTree(HKEY_CURRENT_USER, "Big"), RegStatus::Ok);
  // The file must shrink below a tenth of its size, so the freed pages are given back to the
  // filesystem and not just kept free inside the file.
  EXPECT_LT(fs::file_size(sandbox_.UserDb()), full / 10);
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "Small", "v"), 1u);
  EXPECT_EQ(IntegrityCheck(sandbox_.UserDb()), "ok");
}

TEST_F(RegistryDatabaseTest, KeysNestAtMost512Levels) {
  std::string path;
  // Builds "n0\n1\…" with exactly kMaxKeyDepth parts; only the first part has no leading
  // backslash.
  for (std::size_t i = 0; i < kMaxKeyDepth; ++i) path += (i ? "\\n" : "n") + std::to_string(i);
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, path), RegStatus::Ok);
  EXPECT_EQ(key.WriteDword("deepest", 1), RegStatus::Ok);
  RegKey deeper;
  // The limit applies both to a relative Create one level below and to an absolute path two levels
  // past it.
  EXPECT_EQ(deeper.Create(key, "one-more"), RegStatus::TooDeep);
  EXPECT_EQ(deeper.Create(HKEY_CURRENT_USER, path + "\\a\\b"), RegStatus::TooDeep);
  // Below HKEY_CLASSES_ROOT the stored path counts, "Software\Classes" included.
  std::string classes;
  // This loop makes kMaxKeyDepth−2 "c" parts; with "last" that is kMaxKeyDepth−1 parts. The two
  // parts of "Software\Classes" bring the stored path to kMaxKeyDepth+1, one level too many.
  for (std::size_t i = 0; i + 2 < kMaxKeyDepth; ++i) classes += "c\\";
  EXPECT_EQ(deeper.Create(HKEY_CLASSES_ROOT, classes + "last"), RegStatus::TooDeep);
  // The error text must state the limit itself.
  EXPECT_NE(RegStatusText(RegStatus::TooDeep).find("512"), std::string_view::npos);
}

TEST_F(RegistryDatabaseTest, EmptyFileIsAFreshDatabase) {
  // A zero-length file counts as a new database: there is no error and nothing is set aside.
  WriteFile(sandbox_.UserDb(), "");
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "K", "v"), std::nullopt);
  EXPECT_EQ(WriteDword(HKEY_CURRENT_USER, "K", "v", 5), RegStatus::Ok);
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "K", "v"), 5u);
  EXPECT_TRUE(SetAsideFiles(sandbox_.Dir()).empty());
}

TEST_F(RegistryDatabaseTest, ReadOnlyFilesCanBeReadButNotWritten) {
  ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "K", "v", 1), RegStatus::Ok);
  ASSERT_EQ(WriteDword(HKEY_LOCAL_MACHINE, "Software\\Classes\\.avi", "v", 1), RegStatus::Ok);
  RegistryStore::Instance().CloseConnections();
  std::string before = ReadFile(sandbox_.UserDb());
  // The files are read-only and the folder cannot be written. The check runs in an unprivileged
  // child, because root ignores file permission bits.
  ASSERT_EQ(chmod(sandbox_.UserDb().c_str(), 0444), 0);
  ASSERT_EQ(chmod(sandbox_.MachineDb().c_str(), 0444), 0);
  ASSERT_EQ(chmod(sandbox_.Dir().c_str(), 0555), 0);  // no journal can be made either

  std::string result = InChild(
      [] {
        if (ReadDword(HKEY_CURRENT_USER, "K", "v") != 1u) return "user value unreadable";
        if (ReadDword(HKEY_CLASSES_ROOT, ".avi", "v") != 1u) return "class value unreadable";
        // A refusal must return AccessDenied specifically, not some other failure.
        if (WriteDword(HKEY_CURRENT_USER, "K", "v", 2) != RegStatus::AccessDenied)
          return "user write not refused";
        if (WriteDword(HKEY_LOCAL_MACHINE, "Software", "v", 2) != RegStatus::AccessDenied)
          return "machine write not refused";
        RegKey key;
        // The class key is reached through HKEY_CLASSES_ROOT from the machine file, and a write
        // through that handle must be refused too.
        if (key.Open(HKEY_CLASSES_ROOT, ".avi") != RegStatus::Ok) return "class key missing";
        if (key.WriteDword("v", 3) != RegStatus::AccessDenied) return "class write not refused";
        if (ReadDword(HKEY_CURRENT_USER, "K", "v") != 1u) return "value changed";
        return "";
      },
      /*unprivileged=*/true);
  // Write permission on the folder is restored before the results are checked, so the sandbox can
  // still be cleaned up when a check fails.
  chmod(sandbox_.Dir().c_str(), 0700);
  EXPECT_EQ(result, "");
  EXPECT_EQ(ReadFile(sandbox_.UserDb()), before);
}

TEST_F(RegistryDatabaseTest, DamagedFileThatCannotBeMovedFailsQuietly) {
  const std::string junk = "junk, not a database" + std::string(3000, '-');
  WriteFile(sandbox_.UserDb(), junk);
  // The folder is read-only, so the junk file cannot be renamed aside; the store must refuse
  // access and report this once.
  ASSERT_EQ(chmod(sandbox_.Dir().c_str(), 0555), 0);
  std::string result = InChild(
      [] {
        // Stderr is captured inside the child, because that is where the store prints its message.
        testing::internal::CaptureStderr();
        bool ok = ReadDword(HKEY_CURRENT_USER, "K", "v") == std::nullopt &&
                  WriteDword(HKEY_CURRENT_USER, "K", "v", 1) == RegStatus::AccessDenied &&
                  ReadDword(HKEY_CURRENT_USER, "K", "v") == std::nullopt;
        std::string err = testing::internal::GetCapturedStderr();
        // Every return builds a std::string, so all returns in the lambda have one deduced type;
        // mixing a literal with a std::string would not compile.
        if (!ok) return std::string("reads or writes did not fail");
        if (std::count(err.begin(), err.end(), '\n') != 1 ||
            err.find("cannot be moved aside") == std::string::npos)
          return "stderr: " + err;
        return std::string();
      },
      /*unprivileged=*/true);
  chmod(sandbox_.Dir().c_str(), 0700);
  EXPECT_EQ(result, "");
  EXPECT_EQ(ReadFile(sandbox_.UserDb()), junk);
}

TEST_F(RegistryDatabaseTest, MissingFolderThatCannotBeMadeFailsWrites) {
  // A regular file stands where a folder is needed, so the folder cannot be created. Opening fails
  // with NotFound, creating fails with AccessDenied, and the root opens but cannot be written.
  std::string blocker = sandbox_.Dir() + "/file";
  WriteFile(blocker, "x");
  setenv(kRegistryConfigDirVar, (blocker + "/lumora").c_str(), 1);
  RegKey key;
  EXPECT_EQ(key.Open(HKEY_CURRENT_USER, "K"), RegStatus::NotFound);
  EXPECT_EQ(key.Create(HKEY_CURRENT_USER, "K"), RegStatus::AccessDenied);
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, ""), RegStatus::Ok);
  EXPECT_EQ(key.WriteDword("x", 1), RegStatus::AccessDenied);
}

TEST_F(RegistryDatabaseTest, MissingFoldersAreCreated) {
  // Intermediate folders are created for both files, even though they are on unrelated paths.
  setenv(kRegistryConfigDirVar, (sandbox_.Dir() + "/a/b/lumora").c_str(), 1);
  setenv(kRegistryMachineDbVar, (sandbox_.Dir() + "/m/n/machine.db").c_str(), 1);
  EXPECT_EQ(WriteDword(HKEY_CURRENT_USER, "K", "v", 1), RegStatus::Ok);
  EXPECT_EQ(WriteDword(HKEY_LOCAL_MACHINE, "K", "v", 1), RegStatus::Ok);
  EXPECT_TRUE(fs::exists(sandbox_.Dir() + "/a/b/lumora/registry.db"));
  EXPECT_TRUE(fs::exists(sandbox_.Dir() + "/m/n/machine.db"));
}

TEST_F(RegistryDatabaseTest, LocationsFollowTheEnvironment) {
  // Restores the variables this test changes.
  struct Saved {
    std::vector<std::pair<std::string, std::optional<std::string>>> vars;
    explicit Saved(std::initializer_list<const char*> names) {
      for (const char* n : names) {
        const char* v = std::getenv(n);
        vars.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
      }
    }
    ~Saved() {
      for (auto& [n, v] : vars)
        v ? (void)setenv(n.c_str(), v->c_str(), 1) : (void)unsetenv(n.c_str());
    }
  } saved{"LUMORA_TEST", "XDG_CONFIG_HOME", "HOME", kRegistryConfigDirVar, kRegistryMachineDbVar};

  unsetenv("LUMORA_TEST");
  unsetenv(kRegistryMachineDbVar);
  // The config-folder variable places both files, and the machine variable overrides only the
  // machine file.
  setenv(kRegistryConfigDirVar, "/x/cfg", 1);
  EXPECT_EQ(UserRegistryPath(), "/x/cfg/registry.db");
  EXPECT_EQ(MachineRegistryPath(), "/x/cfg/machine.db");
  setenv(kRegistryMachineDbVar, "/y/m.db", 1);
  EXPECT_EQ(MachineRegistryPath(), "/y/m.db");

  unsetenv(kRegistryConfigDirVar);
  unsetenv(kRegistryMachineDbVar);
  setenv("HOME", "/home/u", 1);
  setenv("XDG_CONFIG_HOME", "/xdg", 1);
  EXPECT_EQ(UserRegistryPath(), "/xdg/lumora/registry.db");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(UserRegistryPath(), "/home/u/.config/lumora/registry.db");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(UserRegistryPath(), "/home/u/.config/lumora/registry.db");
  EXPECT_EQ(MachineRegistryPath(), "/var/lib/lumora/machine.db");

  // A test program without a sandbox gets no registry at all.
  setenv("LUMORA_TEST", "1", 1);
  // With the test variable set and no override, both paths are empty and every write is refused.
  EXPECT_EQ(UserRegistryPath(), "");
  EXPECT_EQ(MachineRegistryPath(), "");
  // HOME points into the sandbox, so any .config folder that was made would show up in the check
  // below.
  setenv("HOME", sandbox_.Dir().c_str(), 1);
  RegKey key;
  EXPECT_EQ(key.Create(HKEY_CURRENT_USER, "K"), RegStatus::AccessDenied);
  EXPECT_EQ(key.Create(HKEY_LOCAL_MACHINE, "K"), RegStatus::AccessDenied);
  EXPECT_FALSE(fs::exists(sandbox_.Dir() + "/.config"));
}
