/*
 * Folds the case of UTF-8 key paths and splits, normalises and joins paths whose names are
 * separated by backslashes. FoldCase lowers each decoded code point through LowerCodePoint and
 * copies undecodable bytes unchanged. SplitKeyPath drops empty names, so NormalizeKeyPath removes
 * leading, trailing and doubled separators but keeps each name's case. JoinKeyPath expects two
 * already normalised paths.
 */
#include "platform/registry/key_path.h"

#include <cstdint>

#include "platform/text/utf.h"

namespace {

// Small letter of a code point, for the scripts named in the header.
char32_t LowerCodePoint(char32_t c) {
  // Example: 'A' (0x41) becomes 'a' (0x61); digits and punctuation below 0x80 come back unchanged.
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
  // Latin-1: À..Þ except ×.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  // Latin Extended-A: pairs of capital and small letters.
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) return 'i';   // İ
    if (c == 0x178) return 0xFF;  // Ÿ
    // In these ranges the capital has the even code point and its small letter follows it: 0x100
    // becomes 0x101, while 0x101 is returned as it is.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
      return (c % 2 == 0) ? c + 1 : c;
    // Here the pairing is shifted by one and the capital is odd: 0x139 becomes 0x13A, while 0x13A
    // stays.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
    return c;
  }
  // Greek capitals.
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 0x3F;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  // Cyrillic: Ѐ..Џ, А..Я, and the paired letters of the extensions.
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
    return (c % 2 == 0) ? c + 1 : c;
  if (c == 0x4C0) return 0x4CF;
  if (c >= 0x4C1 && c <= 0x4CE) return (c % 2 == 1) ? c + 1 : c;
  // Armenian capitals.
  if (c >= 0x531 && c <= 0x556) return c + 0x30;
  return c;
}

}  // namespace

std::string FoldCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    std::size_t n = DecodeUtf8Sequence(utf8, i, c);
    // Advancing by one byte, rather than by n, keeps the loop moving on malformed input.
    if (n == 0) {  // not UTF-8: keep the byte as it is
      out.push_back(utf8[i]);
      ++i;
      continue;
    }
    AppendUtf8(out, LowerCodePoint(c));
    i += n;
  }
  return out;
}

std::vector<std::string_view> SplitKeyPath(std::string_view path) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  // Using <= lets the name after the last separator be taken. Empty pieces are skipped:
  // "\\A\\\\B\\" gives {"A", "B"}.
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// Example: "\\Software\\\\App\\" becomes "Software\\App", and a path made only of separators
// becomes "", the root.
std::string NormalizeKeyPath(std::string_view path) {
  std::string out;
  for (std::string_view name : SplitKeyPath(path)) {
    if (!out.empty()) out.push_back('\\');
    out.append(name);
  }
  return out;
}

std::string JoinKeyPath(std::string_view parent, std::string_view child) {
  // An empty side is the root, so no separator is added: ("", "A") gives "A".
  if (parent.empty()) return std::string(child);
  if (child.empty()) return std::string(parent);
  std::string out(parent);
  out.push_back('\\');
  out.append(child);
  return out;
}
