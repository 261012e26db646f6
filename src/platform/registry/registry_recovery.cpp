/*
 * Salvages a damaged registry file. It opens the file read-only through an immutable URI and reads
 * first the key rows, then the value rows, through ReadRows, which resumes past failed reads. It
 * keeps only rows whose columns have the expected storage kinds. What it read is then written into
 * the target through a non-recovering RegistryDatabase and Hive, in one write transaction, with
 * keys created before their values.
 */
#include "platform/registry/registry_recovery.h"

#include <map>
#include <vector>

#include "platform/registry/hive.h"
#include "platform/registry/key_path.h"
#include "platform/registry/registry_database.h"
#include "platform/registry/sqlite_statement.h"

namespace {

// keyfold is the normalised folded path of the value's key; it is looked up in the recovered keys
// to get back the key's stored case.
struct RecoveredValue {
  std::string keyfold;
  std::string name;
  RegValue value;
};

// "file:" URI of a path, with the characters a URI gives meaning escaped.
std::string ImmutableUri(const std::string& path) {
  std::string uri = "file:";
  for (char c : path) {
    const auto u = static_cast<unsigned char>(c);
    // Percent-escaping '?', '#', '%', control bytes and non-ASCII bytes stops the path from being
    // read as a query or fragment: "/a?b" becomes "file:/a%3Fb?immutable=1".
    if (c == '%' || c == '?' || c == '#' || u < 0x20 || u >= 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[u >> 4];
      uri += kHex[u & 0xF];
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

// Reads the rows of `sql` (which must select rowid first and take the
// smallest rowid as ?1, in rowid order) and hands each to `row`. A failed
// read resumes past the damaged part: the next attempt starts 1, 2, 4, ...
// rowids further on, until a read succeeds or too many attempts fail.
template <typename Row>
void ReadRows(sqlite3* db, const char* sql, Row&& row) {
  constexpr int kMaxFailures = 48;
  // Starting at INT64_MIN makes the first read cover every rowid, negative ones included.
  std::int64_t from = INT64_MIN;
  std::int64_t skip = 1;
  for (int failures = 0; failures < kMaxFailures;) {
    SqliteStatement st(db, sql);
    if (!st.ok()) return;
    st.Bind(1, from);
    int rc;
    bool progressed = false;
    while ((rc = st.Step()) == SQLITE_ROW) {
      const std::int64_t rowid = st.Int(0);
      row(st);
      progressed = true;
      // No rowid can follow INT64_MAX, and rowid + 1 would overflow.
      if (rowid == INT64_MAX) return;
      from = rowid + 1;
    }
    if (rc == SQLITE_DONE) return;
    // Only attempts that produced no row count toward kMaxFailures; any progress resets the
    // backoff.
    if (progressed) {
      failures = 0;
      skip = 1;
    } else {
      ++failures;
    }
    // Trace for a failure before any row: from goes to 0 and then +1 = 1 with skip 2; later
    // failures resume at 3, then 7, then 15.
    if (from == INT64_MIN) from = 0;
    if (from > INT64_MAX - skip) return;
    from += skip;
    // Capping skip at 2^40 bounds how far a single jump can pass over readable rows.
    if (skip < (std::int64_t{1} << 40)) skip *= 2;
  }
}

bool ValidValue(std::int64_t type, const SqliteStatement& st, int col, RegValue& out) {
  const int dataType = st.ColumnType(col);
  if (type == REG_DWORD && dataType == SQLITE_INTEGER) {
    const std::int64_t d = st.Int(col);
    // A REG_DWORD must fit in 32 bits without sign; 4294967296 or -1 rejects the row.
    if (d < 0 || d > 0xFFFFFFFFLL) return false;
    out = RegValue::FromDword(static_cast<DWORD>(d));
    return true;
  }
  // Any other type code, or data stored as another kind than the type needs, drops the value.
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && dataType == SQLITE_TEXT) {
    out = RegValue::FromText(st.Text(col), static_cast<RegType>(type));
    return true;
  }
  return false;
}

}  // namespace

RegistryRecovery RecoverRegistry(const std::string& damaged, const std::string& target) {
  RegistryRecovery result;
  std::map<std::string, std::string> keys;  // fold -> path as stored
  std::vector<RecoveredValue> values;
  {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(ImmutableUri(damaged).c_str(), &raw,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    SqliteDb db(raw);
    // When the open fails, keys stays 0 and written stays false.
    if (rc != SQLITE_OK) return result;
    ReadRows(raw, "SELECT rowid, fold, path FROM keys WHERE rowid >= ?1 ORDER BY rowid",
             [&](const SqliteStatement& st) {
               if (st.ColumnType(1) != SQLITE_TEXT || st.ColumnType(2) != SQLITE_TEXT) return;
               std::string path = NormalizeKeyPath(st.Text(2));
               // A key row is kept only when its folded column equals the folding of its
               // normalised path. An empty path would be the root, which has no row.
               if (path.empty() || FoldCase(path) != st.Text(1)) return;
               // emplace keeps the first row in rowid order when two rows share a fold.
               keys.emplace(st.Text(1), std::move(path));
             });
    ReadRows(raw,
             "SELECT rowid, keyfold, name, type, data FROM vals WHERE rowid >= ?1 ORDER BY rowid",
             [&](const SqliteStatement& st) {
               RecoveredValue v;
               if (st.ColumnType(1) != SQLITE_TEXT || st.ColumnType(2) != SQLITE_TEXT) return;
               if (!ValidValue(st.Int(3), st, 4, v.value)) return;
               v.keyfold = NormalizeKeyPath(st.Text(1));
               v.name = st.Text(2);
               values.push_back(std::move(v));
             });
  }
  result.keys = keys.size();
  // When nothing was readable, no target is opened or created, so written stays false.
  if (keys.empty() && values.empty()) return result;

  RegistryDatabase db(/*recoverDamaged=*/false);
  const RegStatus status = db.Write(target, [&](sqlite3* raw) {
    Hive hive(raw);
    result.values = 0;
    // Keys are created in folded order. CreateKey also adds missing parents, and its failures are
    // ignored here.
    for (const auto& [fold, path] : keys) hive.CreateKey(path, nullptr);
    for (const RecoveredValue& v : values) {
      // A value whose key row was lost keeps its path in folded case.
      const auto key = keys.find(v.keyfold);
      const std::string& path = key != keys.end() ? key->second : v.keyfold;
      // A value whose key is deeper than kMaxKeyDepth, or whose key cannot be created, is skipped.
      if (hive.CreateKey(path, nullptr) != RegStatus::Ok) continue;
      RegValue existing;
      // The skip also applies to a value an earlier row of this loop wrote, so among repeated rows
      // with the same key and name the lowest rowid wins.
      if (hive.ReadValue(path, v.name, existing) == RegStatus::Ok) continue;
      if (hive.WriteValue(path, v.name, v.value) == RegStatus::Ok) ++result.values;
    }
    // The body always answers Ok, so single failed writes do not roll back what was copied.
    return RegStatus::Ok;
  });
  result.written = status == RegStatus::Ok;
  // A rolled-back or failed write copied nothing.
  if (!result.written) result.values = 0;
  return result;
}
