/*
 * Converts between file URIs and local paths for the command line and the media controls.
 * PathFromFileUri checks the scheme without regard to case and cuts the text at the first "?" or
 * "#". It then accepts only an empty or "localhost" authority, requires an absolute path and hands
 * that path to PercentDecode. NameFromArgument falls back to the raw argument when that fails.
 * FileUriFromPath goes the other way, escaping every byte outside the unreserved set and "/".
 */
#include "app/command_line/file_uri.h"

namespace {

// Value of one hex digit in either case; -1 marks a non-hex character so that the caller rejects
// the escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only the text side is folded to lower case, so the prefix must already be lower case, as both
// callers pass it.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Two more characters must follow "%": for "%4" at the end, i + 2 equals the size and decoding
    // fails.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = HexValue(text[i + 1]);
    const int lo = HexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    const char c = static_cast<char>(hi * 16 + lo);
    // A decoded zero byte is refused, so "%00" never puts a NUL into the path.
    if (c == '\0') return std::nullopt;
    out.push_back(c);
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<std::string> PathFromFileUri(std::string_view uri) {
  if (!StartsWithNoCase(uri, "file:")) return std::nullopt;
  std::string_view rest = uri.substr(5);
  // A query or fragment is no part of the file's name (its own "?" and "#"
  // arrive escaped).
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    // The size test makes this an exact match: "LocalHost" passes, "localhostx" does not.
    const bool local = host.empty() || (host.size() == 9 && StartsWithNoCase(host, "localhost"));
    if (!local) return std::nullopt;
    // The slash stays, so rest now begins with the absolute path.
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;
  return PercentDecode(rest);
}

std::string NameFromArgument(std::string_view argument) {
  if (std::optional<std::string> path = PathFromFileUri(argument)) return *std::move(path);
  return std::string(argument);
}

std::string FileUriFromPath(std::string_view path) {
  if (!path.starts_with('/')) return std::string(path);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}
