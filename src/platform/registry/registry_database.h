#pragma once
// One registry database file: opening, checking, setting aside a damaged
// file, and running one transaction per operation.
//
// The connection is kept open between operations (it caches no values:
// SQLite rereads the file whenever another connection changed it), and is
// dropped and reopened when the file at the path is no longer the one it has
// open (deleted, replaced, or the path itself changed).
//
// When a file is opened it is checked once (SQLite's quick check and the
// table layout):
// - A file SQLite reports as damaged (not a database, a failed check) is
//   renamed to "<file>.damaged-<UTC time>" (with its journal); every key and
//   value still readable in it is copied into a fresh file at the path, and
//   one line on stderr says where the old file went and how many values were
//   saved.
// - A sound file whose layout has what this version needs is used as it is,
//   also when a later version added tables, columns or indexes or raised
//   its user_version: only what this version knows is written.
// - A sound file without that (another program's, or a layout this version
//   cannot use) is left untouched: reads find nothing, writes answer
//   AccessDenied, and one line on stderr says so.
// After a write that leaves a quarter or more of a larger file unused (large
// deletions), the file is rebuilt (VACUUM) so it shrinks again.
//
// Reads never create anything: a missing file reads as NotFound. Writes
// create the folder and the file as needed. Each write is one immediate
// transaction with a rollback journal and full syncs, so it is on disk when
// the call returns; other processes wait for it up to the busy timeout.
// Not thread-safe: the owner serialises calls.

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/registry/registry_types.h"
#include "platform/registry/sqlite_statement.h"

class RegistryDatabase {
 public:
  using Body = std::function<RegStatus(sqlite3*)>;

  // How long an operation waits for another process's transaction.
  static constexpr int kBusyTimeoutMs = 10000;

  // How many pages large deletions must leave free before the file is
  // rebuilt to give the space back.
  static constexpr std::int64_t kReclaimMinPages = 64;

  // recoverDamaged false: a damaged file is only set aside (the recovery's
  // own writer uses this, so it never recovers into itself).
  explicit RegistryDatabase(bool recoverDamaged = true) : recoverDamaged_(recoverDamaged) {}
  RegistryDatabase(const RegistryDatabase&) = delete;
  RegistryDatabase& operator=(const RegistryDatabase&) = delete;

  // Runs body in a read transaction on the file at path. NotFound when the
  // file does not exist or holds no tables yet; StoreFailed when it cannot be
  // used.
  RegStatus Read(const std::string& path, const Body& body);
  // Runs body in a write transaction; its changes are committed when it
  // answers Ok and rolled back otherwise. AccessDenied when the file or its
  // folder cannot be written.
  RegStatus Write(const std::string& path, const Body& body);

  // Drops the open connection (the next operation reopens the file).
  void Close();

 private:
  RegStatus Attach(const std::string& path, bool create);
  RegStatus OpenChecked(const std::string& path, bool create, std::string& aside);
  RegStatus Finish(RegStatus status);
  void ReportOnce(const std::string& path, const char* what);
  void ReclaimSpace();

  const bool recoverDamaged_;

  SqliteDb db_;
  std::string path_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  bool hasSchema_ = false;
  std::string reportedPath_;  // a file reported as unusable (said once)
};
