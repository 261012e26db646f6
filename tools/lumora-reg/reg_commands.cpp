/*
 * Carries out a parsed reg command against the registry and returns its exit code, 0 or 1.
 * RunRegCommand picks Query, Add, Delete or Export by verb. Each of these opens or creates a
 * RegKey, prints results to out and errors to err, and returns through Fail or Done. Add and
 * Delete ask through Confirm and NotConfirmed unless cmd.force is set. Export walks each key tree
 * with an explicit stack and prints bracketed key names followed by name=data lines.
 */
#include "reg_commands.h"

#include <unistd.h>

#include <cinttypes>
#include <string>
#include <vector>

#include "platform/registry/key_path.h"
#include "platform/registry/reg_key.h"

namespace {

// The %.*s format takes the view's length, so the message needs no terminating null. The result is
// always 1, so callers can return it directly as the exit code.
int Fail(std::FILE* err, std::string_view message) {
  std::fprintf(err, "ERROR: %.*s\n", static_cast<int>(message.size()), message.data());
  return 1;
}

int Fail(std::FILE* err, RegStatus status) { return Fail(err, RegStatusText(status)); }

int Done(std::FILE* out) {
  std::fprintf(out, "The operation completed successfully.\n");
  return 0;
}

std::string DisplayName(std::string_view name) {
  return name.empty() ? std::string("(Default)") : std::string(name);
}

// A DWORD is shown both as hex and as signed decimal, so 0xFFFFFFFF prints "0xffffffff (-1)". The
// longest form is about 24 characters, well inside the 48-byte buffer. Other types print their
// stored text unchanged.
std::string DataText(const RegValue& v) {
  if (v.Type != REG_DWORD) return v.Text;
  char text[48];
  std::snprintf(text, sizeof text, "0x%" PRIx32 " (%" PRId32 ")", v.Dword,
                static_cast<std::int32_t>(v.Dword));
  return text;
}

void PrintValue(std::FILE* out, const RegNamedValue& v) {
  std::fprintf(out, "    %s    %s    %s\n", DisplayName(v.Name).c_str(),
               std::string(RegTypeName(v.Value.Type)).c_str(), DataText(v.Value).c_str());
}

// Asks on the terminal; without one the answer is no, and the caller says
// that /f is needed.
bool Confirm(std::FILE* out, const std::string& question, bool& asked) {
  // The asked flag records whether a terminal was there to prompt on. NotConfirmed uses it to tell
  // a user's refusal apart from no prompt at all.
  asked = isatty(STDIN_FILENO) == 1;
  if (!asked) return false;
  std::fprintf(out, "%s (Yes/No)? ", question.c_str());
  std::fflush(out);
  char line[32] = {};
  // End of input or a read error counts as no. Only a reply starting with y or Y counts as yes, so
  // "yes" and "Y" both agree and an empty line declines.
  if (!std::fgets(line, sizeof line, stdin)) return false;
  return line[0] == 'y' || line[0] == 'Y';
}

// Declined or not asked: a message and exit code 1.
int NotConfirmed(std::FILE* out, std::FILE* err, bool asked) {
  if (!asked) return Fail(err, "Confirmation needed; add /f to go ahead without asking.");
  std::fprintf(out, "The operation was cancelled.\n");
  return 1;
}

int Query(const RegCommand& cmd, std::FILE* out, std::FILE* err) {
  RegKey key;
  if (RegStatus s = key.Open(cmd.root, cmd.path, RegAccess::Read); s != RegStatus::Ok)
    return Fail(err, s);
  if (cmd.hasValue) {
    RegNamedValue v{cmd.valueName, {}};
    // The value must read successfully before anything is printed. The loop below replaces the
    // typed name with any listed name equal to it under FoldCase, so "path" can print as "Path".
    // If nothing matches, the typed name stays.
    if (RegStatus s = key.ReadValue(cmd.valueName, v.Value); s != RegStatus::Ok)
      return Fail(err, s);
    // Show the name as stored.
    std::vector<RegNamedValue> all;
    key.ListValues(all);
    for (const RegNamedValue& a : all)
      if (FoldCase(a.Name) == FoldCase(cmd.valueName)) v.Name = a.Name;
    std::fprintf(out, "\n%s\n", key.FullName().c_str());
    PrintValue(out, v);
    std::fprintf(out, "\n");
    return 0;
  }
  // Both lists are read before any output, so a failure in either prints only the error. Subkeys
  // follow the values and a blank line, each printed as a full path built on the key's name.
  std::vector<RegNamedValue> values;
  std::vector<std::string> subkeys;
  if (RegStatus s = key.ListValues(values); s != RegStatus::Ok) return Fail(err, s);
  if (RegStatus s = key.ListSubkeys(subkeys); s != RegStatus::Ok) return Fail(err, s);
  std::fprintf(out, "\n%s\n", key.FullName().c_str());
  for (const RegNamedValue& v : values) PrintValue(out, v);
  std::fprintf(out, "\n");
  for (const std::string& name : subkeys)
    std::fprintf(out, "%s\n", JoinKeyPath(key.FullName(), name).c_str());
  return 0;
}

int Add(const RegCommand& cmd, std::FILE* out, std::FILE* err) {
  RegValue value;
  // The data is parsed before the key is created, so bad REG_DWORD text fails without changing the
  // store. Without /d a DWORD gets 0, and other types take cmd.data as text of cmd.type.
  if (cmd.hasValue) {
    if (cmd.type == REG_DWORD) {
      DWORD d = 0;
      if (cmd.hasData && !ParseDwordText(cmd.data, d))
        return Fail(err, "Invalid REG_DWORD data \"" + cmd.data +
                             "\": give a decimal number or 0x followed by hexadecimal digits.");
      value = RegValue::FromDword(d);
    } else {
      value = RegValue::FromText(cmd.data, cmd.type);
    }
  }
  RegKey key;
  if (RegStatus s = key.Create(cmd.root, cmd.path); s != RegStatus::Ok) return Fail(err, s);
  // An add that names no value is finished once the key exists.
  if (!cmd.hasValue) return Done(out);
  // The prompt appears only when the value already exists and /f is absent. Writing a new value
  // never asks.
  if (!cmd.force && key.HasValue(cmd.valueName)) {
    bool asked = false;
    if (!Confirm(out, "Value " + DisplayName(cmd.valueName) + " exists, overwrite", asked))
      return NotConfirmed(out, err, asked);
  }
  if (RegStatus s = key.WriteValue(cmd.valueName, value); s != RegStatus::Ok) return Fail(err, s);
  return Done(out);
}

int Delete(const RegCommand& cmd, std::FILE* out, std::FILE* err) {
  // An empty path with no value would mean the whole root, which is refused before anything is
  // opened.
  if (!cmd.hasValue && cmd.path.empty()) return Fail(err, "A root key cannot be deleted.");
  RegKey key;
  if (RegStatus s = key.Open(cmd.root, cmd.path); s != RegStatus::Ok) return Fail(err, s);
  // A missing value is reported as NotFound before any prompt is shown.
  if (cmd.hasValue && !key.HasValue(cmd.valueName)) return Fail(err, RegStatus::NotFound);
  if (!cmd.force) {
    bool asked = false;
    std::string question = cmd.hasValue ? "Delete the registry value " + DisplayName(cmd.valueName)
                                        : "Permanently delete the registry key " + key.FullName();
    if (!Confirm(out, question, asked)) return NotConfirmed(out, err, asked);
  }
  RegStatus s = RegStatus::Ok;
  if (cmd.hasValue) {
    s = key.DeleteValue(cmd.valueName);
  } else {
    // A key is removed as a tree through a handle on its root, opened with an empty path, using
    // the key's own Root and Path. The key's own handle is closed before that.
    RegRoot root = key.Root();
    std::string path = key.Path();
    key.Close();
    RegKey rootKey;
    s = rootKey.Open(root, "");
    if (s == RegStatus::Ok) s = rootKey.DeleteTree(path);
  }
  return s == RegStatus::Ok ? Done(out) : Fail(err, s);
}

// Export text: a quoted string with \ " and control characters escaped.
std::string Quoted(std::string_view text) {
  std::string q = "\"";
  for (char c : text) {
    switch (c) {
      case '\\':
        q += "\\\\";
        break;
      case '"':
        q += "\\\"";
        break;
      case '\n':
        q += "\\n";
        break;
      case '\r':
        q += "\\r";
        break;
      case '\t':
        q += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
          q += hex;
        } else {
          q += c;
        }
    }
  }
  return q + "\"";
}

void ExportValues(const RegKey& key, const std::vector<RegNamedValue>& values, std::FILE* out) {
  std::fprintf(out, "[%s]\n", key.FullName().c_str());
  for (const RegNamedValue& v : values) {
    // The default value is written as a bare @. A DWORD is written as dword: and eight zero-padded
    // lowercase hex digits, so 255 becomes dword:000000ff. REG_EXPAND_SZ text gets an expand:
    // prefix, and all other types are plain quoted text.
    std::string name = v.Name.empty() ? "@" : Quoted(v.Name);
    if (v.Value.Type == REG_DWORD)
      std::fprintf(out, "%s=dword:%08" PRIx32 "\n", name.c_str(), v.Value.Dword);
    else if (v.Value.Type == REG_EXPAND_SZ)
      std::fprintf(out, "%s=expand:%s\n", name.c_str(), Quoted(v.Value.Text).c_str());
    else
      std::fprintf(out, "%s=%s\n", name.c_str(), Quoted(v.Value.Text).c_str());
  }
  // A blank line closes each key's block.
  std::fprintf(out, "\n");
}

// Prints a key and everything below it, depth first with subkeys in order.
// A stack of keys still to print takes the place of recursion, so that a key
// nested however deep (a store written before depths were limited) cannot
// exhaust the call stack.
RegStatus ExportTree(RegKey top, std::FILE* out) {
  std::vector<RegKey> pending;
  pending.push_back(std::move(top));
  // The first flag is true only while the top key is handled. A NotFound there is returned as an
  // error rather than skipped.
  for (bool first = true; !pending.empty(); first = false) {
    RegKey key = std::move(pending.back());
    pending.pop_back();
    std::vector<RegNamedValue> values;
    std::vector<std::string> subkeys;
    RegStatus s = key.ListValues(values);
    if (s == RegStatus::Ok) s = key.ListSubkeys(subkeys);
    // A subkey deleted meanwhile by another process is skipped.
    if (s == RegStatus::NotFound && !first) continue;
    if (s != RegStatus::Ok) return s;
    ExportValues(key, values, out);
    // Pushed last to first, so the first subkey is printed next.
    for (auto name = subkeys.rbegin(); name != subkeys.rend(); ++name) {
      RegKey sub;
      // A subkey that fails to open is left out without any message.
      if (sub.Open(key, *name, RegAccess::Read) == RegStatus::Ok) pending.push_back(std::move(sub));
    }
  }
  return RegStatus::Ok;
}

int Export(const RegCommand& cmd, std::FILE* out, std::FILE* err) {
  // Without KEY, the whole HKCU tree is exported and then the whole HKLM tree. The first failure
  // stops the export, and text already written to out stays.
  std::vector<std::pair<RegRoot, std::string>> tops;
  if (cmd.hasKey)
    tops.emplace_back(cmd.root, cmd.path);
  else
    tops = {{HKEY_CURRENT_USER, ""}, {HKEY_LOCAL_MACHINE, ""}};
  for (const auto& [root, path] : tops) {
    RegKey key;
    if (RegStatus s = key.Open(root, path, RegAccess::Read); s != RegStatus::Ok)
      return Fail(err, s);
    if (RegStatus s = ExportTree(std::move(key), out); s != RegStatus::Ok) return Fail(err, s);
  }
  return 0;
}

}  // namespace

// The text is printed for the help verb.
void PrintRegUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage:\n"
               "  lumora-reg query KEY [/v NAME | /ve]\n"
               "  lumora-reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
               "  lumora-reg delete KEY [/v NAME | /ve] [/f]\n"
               "  lumora-reg export [KEY]\n"
               "\n"
               "KEY   ROOT\\Path\\Of\\Key, ROOT being HKCU, HKLM or HKCR (or\n"
               "      HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT).\n"
               "/v    the value NAME; /ve the default (unnamed) value.\n"
               "/t    REG_SZ (the default), REG_EXPAND_SZ or REG_DWORD.\n"
               "/d    the data; REG_DWORD takes decimal (negative numbers too) or 0x hex.\n"
               "/f    no confirmation (add: overwrite an existing value; delete).\n"
               "      Without /f a confirmation is asked on a terminal, and refused\n"
               "      otherwise.\n"
               "\n"
               "query lists the values and subkeys of KEY, or shows one value.\n"
               "add creates KEY (and its parents), and writes a value when one is named.\n"
               "delete removes one value, or (without /v or /ve) KEY with all it holds.\n"
               "export prints KEY and everything below it (both roots without KEY).\n"
               "\n"
               "Exit code: 0 when done, 1 on an error or a declined confirmation.\n"
               "The databases: $LUMORA_CONFIG_DIR/registry.db (else\n"
               "$XDG_CONFIG_HOME/lumora or ~/.config/lumora) and $LUMORA_MACHINE_DB\n"
               "(else /var/lib/lumora/machine.db) for HKLM.\n");
}

int RunRegCommand(const RegCommand& cmd, std::FILE* out, std::FILE* err) {
  switch (cmd.verb) {
    case RegCommand::Verb::Help:
      PrintRegUsage(out);
      return 0;
    case RegCommand::Verb::Query:
      return Query(cmd, out, err);
    case RegCommand::Verb::Add:
      return Add(cmd, out, err);
    case RegCommand::Verb::Delete:
      return Delete(cmd, out, err);
    case RegCommand::Verb::Export:
      return Export(cmd, out, err);
  }
  // Reached only for a verb value outside the enumerators handled above, and treated as an error.
  return 1;
}
