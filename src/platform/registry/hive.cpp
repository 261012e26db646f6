#include "platform/registry/hive.h"

#include "platform/registry/key_path.h"
#include "platform/registry/sqlite_statement.h"

namespace {

// "LMRG": marks the file as a registry database of this program.
constexpr std::int64_t kApplicationId = 0x4C4D5247;
// Written into user_version by CreateSchema; CheckSchema reads user_version but only uses it to
// recognise an empty database.
constexpr std::int64_t kSchemaVersion = 1;

// keys.parent holds the parent's fold, empty for top-level keys, and the index serves the child
// lookups of DeleteKey and ListSubkeys. The CHECK admits only integer data in the 32-bit unsigned
// range or text for types 1 and 2.
constexpr const char* kSchemaSql =
    "CREATE TABLE keys(fold TEXT PRIMARY KEY NOT NULL, parent TEXT NOT NULL, path TEXT NOT NULL);"
    "CREATE INDEX keys_by_parent ON keys(parent);"
    "CREATE TABLE vals(keyfold TEXT NOT NULL, fold TEXT NOT NULL, name TEXT NOT NULL,"
    " type INTEGER NOT NULL, data NOT NULL, PRIMARY KEY(keyfold, fold),"
    " CHECK((type = 4 AND typeof(data) = 'integer' AND data BETWEEN 0 AND 4294967295) OR"
    " (type IN (1, 2) AND typeof(data) = 'text')));";

// Reads column 0 of the first row; false when the query yields no row, whether it failed or was
// empty.
bool PragmaInt(sqlite3* db, const char* sql, std::int64_t& out) {
  SqliteStatement st(db, sql);
  if (st.Step() != SQLITE_ROW) return false;
  out = st.Int(0);
  return true;
}

// Every statement this version runs against the tables. A layout compiles
// them all exactly when it has the tables, columns and unique constraints
// this version relies on (ON CONFLICT names the constraint it needs).
constexpr const char* kStatementsUsed[] = {
    "SELECT fold, parent, path FROM keys WHERE fold = ?1 AND parent = ?2",
    "INSERT INTO keys(fold, parent, path) VALUES(?1, ?2, ?3) ON CONFLICT(fold) DO NOTHING",
    "DELETE FROM keys WHERE fold = ?1",
    "SELECT rowid, keyfold, fold, name, type, data FROM vals WHERE keyfold = ?1 AND fold = ?2",
    "INSERT INTO vals(keyfold, fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(keyfold, fold) DO UPDATE SET type = excluded.type, data = excluded.data",
    "DELETE FROM vals WHERE keyfold = ?1",
};

// A stored row as a value; false when the row does not hold a valid one.
bool RowValue(const SqliteStatement& st, int typeCol, RegValue& out) {
  // The data column is taken to follow the type column: ReadValue passes 0 for (type, data),
  // ListValues passes 1 for (name, type, data).
  std::int64_t type = st.Int(typeCol);
  int dataType = st.ColumnType(typeCol + 1);
  if (type == REG_DWORD && dataType == SQLITE_INTEGER) {
    std::int64_t d = st.Int(typeCol + 1);
    // Checked again because an unmarked database whose tables fit is accepted and may lack the
    // CHECK; a stored -1 or 4294967296 is rejected here.
    if (d < 0 || d > 0xFFFFFFFFLL) return false;
    out = RegValue::FromDword(static_cast<DWORD>(d));
    return true;
  }
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && dataType == SQLITE_TEXT) {
    out = RegValue::FromText(st.Text(typeCol + 1), static_cast<RegType>(type));
    return true;
  }
  return false;
}

// "A\B\C" gives "A\B"; a name with no separator gives the empty string.
std::string ParentOf(const std::string& path) {
  std::size_t cut = path.rfind('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

// The lambda sorts the connection's last failure into Damaged or Unreadable.
Hive::SchemaState Hive::CheckSchema(sqlite3* db) {
  auto failed = [db] {
    return SqliteIsDamage(sqlite3_extended_errcode(db)) ? SchemaState::Damaged
                                                        : SchemaState::Unreadable;
  };
  std::int64_t appId = 0, version = 0, tables = 0;
  if (!PragmaInt(db, "PRAGMA application_id", appId) ||
      !PragmaInt(db, "PRAGMA user_version", version) ||
      !PragmaInt(db, "SELECT count(*) FROM sqlite_schema", tables))
    return failed();
  // No schema objects and no marks means a fresh file, which the caller can fill with
  // CreateSchema.
  if (tables == 0 && appId == 0 && version == 0) return SchemaState::Empty;
  // Another program's mark; no mark at all is accepted when the tables fit.
  if (appId != kApplicationId && appId != 0) return SchemaState::Foreign;
  // Each statement is only compiled, never run, so the check changes nothing.
  for (const char* sql : kStatementsUsed) {
    SqliteStatement st(db, sql);
    if (!st.ok()) {
      const int err = sqlite3_extended_errcode(db);
      if (SqliteIsDamage(err)) return SchemaState::Damaged;
      // A missing table or column, or a missing unique constraint.
      if ((err & 0xFF) == SQLITE_ERROR) return SchemaState::Foreign;
      return SchemaState::Unreadable;
    }
  }
  return SchemaState::Ours;
}

bool Hive::CreateSchema(sqlite3* db) {
  std::string pragmas = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                        "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
  // The marks are written only after the tables were created.
  return SqliteExec(db, kSchemaSql) && SqliteExec(db, pragmas.c_str());
}

bool Hive::KeyExists(const std::string& fold) const {
  // The empty fold is the root, which has no row but always exists, so values can be written at
  // the root and ListSubkeys("") lists top-level keys.
  if (fold.empty()) return true;
  SqliteStatement st(db_, "SELECT 1 FROM keys WHERE fold = ?1");
  st.Bind(1, fold);
  return st.Step() == SQLITE_ROW;
}

RegStatus Hive::FindKey(std::string_view path, std::string* stored) const {
  if (path.empty()) {
    if (stored) stored->clear();
    return RegStatus::Ok;
  }
  SqliteStatement st(db_, "SELECT path FROM keys WHERE fold = ?1");
  st.Bind(1, FoldCase(path));
  int rc = st.Step();
  if (rc == SQLITE_ROW) {
    if (stored) *stored = st.Text(0);
    return RegStatus::Ok;
  }
  // NotFound only when the query finished without a row; any other code is a store failure.
  return rc == SQLITE_DONE ? RegStatus::NotFound : RegStatus::StoreFailed;
}

// Walks the path level by level, inserting each key; ON CONFLICT DO NOTHING keeps an existing
// key's spelling, and reading the path back builds each child from its parent's stored spelling.
// With "Software" stored, "SOFTWARE\Foo" becomes fold "software\foo" and path "Software\Foo". The
// depth limit is checked before anything is written.
RegStatus Hive::CreateKey(std::string_view path, std::string* stored) const {
  const std::vector<std::string_view> names = SplitKeyPath(path);
  if (names.size() > kMaxKeyDepth) return RegStatus::TooDeep;
  std::string storedPath;  // the existing parent's path as stored
  std::string fold;
  for (std::string_view name : names) {
    std::string parentFold = fold;
    fold = JoinKeyPath(fold, FoldCase(name));
    SqliteStatement ins(
        db_,
        "INSERT INTO keys(fold, parent, path) VALUES(?1, ?2, ?3) ON CONFLICT(fold) DO NOTHING");
    ins.Bind(1, fold).Bind(2, parentFold).Bind(3, JoinKeyPath(storedPath, name));
    if (!ins.Run()) return RegStatus::StoreFailed;
    SqliteStatement sel(db_, "SELECT path FROM keys WHERE fold = ?1");
    sel.Bind(1, fold);
    if (sel.Step() != SQLITE_ROW) return RegStatus::StoreFailed;
    storedPath = sel.Text(0);
  }
  if (stored) *stored = storedPath;
  return RegStatus::Ok;
}

// Counts the leading levels that exist and stops at the first missing one: for "A\B\C" with only A
// and A\B stored, the result is 2.
std::size_t Hive::ExistingDepth(std::string_view path) const {
  std::size_t depth = 0;
  std::string fold;
  for (std::string_view name : SplitKeyPath(path)) {
    fold = JoinKeyPath(fold, FoldCase(name));
    if (!KeyExists(fold)) break;
    ++depth;
  }
  return depth;
}

RegStatus Hive::ReadValue(std::string_view path, std::string_view name, RegValue& out) const {
  SqliteStatement st(db_, "SELECT type, data FROM vals WHERE keyfold = ?1 AND fold = ?2");
  st.Bind(1, FoldCase(path)).Bind(2, FoldCase(name));
  int rc = st.Step();
  // A row whose data does not fit its type reads as NotFound rather than a store failure.
  if (rc == SQLITE_ROW) return RowValue(st, 0, out) ? RegStatus::Ok : RegStatus::NotFound;
  return rc == SQLITE_DONE ? RegStatus::NotFound : RegStatus::StoreFailed;
}

RegStatus Hive::WriteValue(std::string_view path, std::string_view name,
                           const RegValue& value) const {
  if (!(value.Type == REG_DWORD || value.IsText())) return RegStatus::InvalidParameter;
  std::string keyFold = FoldCase(path);
  // A missing key gives KeyDeleted, not NotFound. The upsert changes only type and data, so the
  // name keeps the spelling of the first write and the row keeps its rowid.
  if (!KeyExists(keyFold)) return RegStatus::KeyDeleted;
  SqliteStatement st(db_,
                     "INSERT INTO vals(keyfold, fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                     "ON CONFLICT(keyfold, fold) DO UPDATE SET type = excluded.type, "
                     "data = excluded.data");
  st.Bind(1, keyFold).Bind(2, FoldCase(name)).Bind(3, name).Bind(4, std::int64_t{value.Type});
  if (value.Type == REG_DWORD)
    st.Bind(5, std::int64_t{value.Dword});
  else
    st.Bind(5, value.Text);
  return st.Run() ? RegStatus::Ok : RegStatus::StoreFailed;
}

RegStatus Hive::DeleteValue(std::string_view path, std::string_view name) const {
  SqliteStatement st(db_, "DELETE FROM vals WHERE keyfold = ?1 AND fold = ?2");
  st.Bind(1, FoldCase(path)).Bind(2, FoldCase(name));
  if (!st.Run()) return RegStatus::StoreFailed;
  // sqlite3_changes counts rows changed by the last statement on this connection, so deleting an
  // absent value gives NotFound.
  return sqlite3_changes(db_) > 0 ? RegStatus::Ok : RegStatus::NotFound;
}

RegStatus Hive::DeleteKey(std::string_view path) const {
  // The root cannot be removed this way; DeleteTree("") clears everything.
  if (path.empty()) return RegStatus::InvalidParameter;
  std::string fold = FoldCase(path);
  if (!KeyExists(fold)) return RegStatus::NotFound;
  SqliteStatement child(db_, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
  child.Bind(1, fold);
  int rc = child.Step();
  // A key with subkeys is refused; otherwise its values go first, then the key row.
  if (rc == SQLITE_ROW) return RegStatus::HasSubkeys;
  if (rc != SQLITE_DONE) return RegStatus::StoreFailed;
  SqliteStatement vals(db_, "DELETE FROM vals WHERE keyfold = ?1");
  SqliteStatement key(db_, "DELETE FROM keys WHERE fold = ?1");
  vals.Bind(1, fold);
  key.Bind(1, fold);
  return vals.Run() && key.Run() ? RegStatus::Ok : RegStatus::StoreFailed;
}

RegStatus Hive::DeleteTree(std::string_view path) const {
  // The empty path clears every key and value.
  if (path.empty()) {
    return SqliteExec(db_, "DELETE FROM vals; DELETE FROM keys;") ? RegStatus::Ok
                                                                  : RegStatus::StoreFailed;
  }
  std::string fold = FoldCase(path);
  if (!KeyExists(fold)) return RegStatus::NotFound;
  // Every path below fold starts with fold + "\"; they all sort before
  // fold + "]" because "]" follows "\" in byte order.
  std::string lo = fold + '\\', hi = fold + ']';
  // For fold "a" the range is ["a\", "a]"); a sibling "ab" sorts after "a]" and survives.
  SqliteStatement vals(db_,
                       "DELETE FROM vals WHERE keyfold = ?1 OR (keyfold >= ?2 AND keyfold < ?3)");
  SqliteStatement keys(db_, "DELETE FROM keys WHERE fold = ?1 OR (fold >= ?2 AND fold < ?3)");
  vals.Bind(1, fold).Bind(2, lo).Bind(3, hi);
  keys.Bind(1, fold).Bind(2, lo).Bind(3, hi);
  return vals.Run() && keys.Run() ? RegStatus::Ok : RegStatus::StoreFailed;
}

RegStatus Hive::ListSubkeys(std::string_view path, std::vector<std::string>& names) const {
  names.clear();
  std::string fold = FoldCase(path);
  if (!KeyExists(fold)) return RegStatus::NotFound;
  // Ordered by fold, so the listing ignores case while returning stored spelling.
  SqliteStatement st(db_, "SELECT path FROM keys WHERE parent = ?1 ORDER BY fold");
  st.Bind(1, fold);
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    std::string stored = st.Text(0);
    std::string parent = ParentOf(stored);
    // The last component of the stored path: "Software\Foo" gives "Foo", and a top-level
    // "Software" is kept whole.
    names.push_back(parent.empty() ? stored : stored.substr(parent.size() + 1));
  }
  return rc == SQLITE_DONE ? RegStatus::Ok : RegStatus::StoreFailed;
}

RegStatus Hive::ListValues(std::string_view path, std::vector<RegNamedValue>& values) const {
  values.clear();
  std::string fold = FoldCase(path);
  if (!KeyExists(fold)) return RegStatus::NotFound;
  // Rowid order is insertion order, since an overwrite updates the existing row in place.
  SqliteStatement st(db_, "SELECT name, type, data FROM vals WHERE keyfold = ?1 ORDER BY rowid");
  st.Bind(1, fold);
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    RegNamedValue v;
    v.Name = st.Text(0);
    // Rows whose data does not fit their type are left out of the list without an error.
    if (RowValue(st, 1, v.Value)) values.push_back(std::move(v));
  }
  return rc == SQLITE_DONE ? RegStatus::Ok : RegStatus::StoreFailed;
}
