#include "platform/text/utf.h"

#include <cstdint>

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// A byte of ill-formed UTF-8 as the lone surrogate that carries it.
constexpr char32_t kEscapeBase = 0xDC00;
bool IsEscapedByte(char32_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// Decodes the code point at s[i] and advances i past it. For an ill-formed
// sequence `ok` becomes false, i advances past its maximal subpart and the
// result is its first byte as an escape (U+DC80 + byte - 0x80); the caller
// escapes the other bytes of the subpart (s[start + 1] ... s[i - 1]) itself.
char32_t DecodeUtf8(std::string_view s, std::size_t& i, bool& ok) {
  ok = true;
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int length = 0;
  char32_t c = 0;
  unsigned char lo = 0x80;  // range of the second byte
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    ok = false;
    return kEscapeBase + b0;
  }
  for (int k = 1; k < length; ++k) {
    if (i >= s.size()) {
      ok = false;
      return kEscapeBase + b0;
    }
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < lo || b > hi) {  // b starts the next one
      ok = false;
      return kEscapeBase + b0;
    }
    lo = 0x80;
    hi = 0xBF;
    c = (c << 6) | (b & 0x3F);
    ++i;
  }
  return c;
}

// Decodes the UTF-8 at s[i] into code points for `emit`: one for a valid
// sequence, one escape per byte of an ill-formed subpart.
template <class Emit>
void DecodeEscaped(std::string_view s, std::size_t& i, Emit&& emit) {
  const std::size_t start = i;
  bool ok = true;
  const char32_t c = DecodeUtf8(s, i, ok);
  emit(c);
  if (!ok)
    for (std::size_t k = start + 1; k < i; ++k)
      emit(kEscapeBase + static_cast<unsigned char>(s[k]));
}

template <class String>
void AppendUtf16(String& out, char32_t c) {
  using Unit = typename String::value_type;
  if (c < 0x10000) {
    out += static_cast<Unit>(c);
  } else {
    c -= 0x10000;
    out += static_cast<Unit>(0xD800 + (c >> 10));
    out += static_cast<Unit>(0xDC00 + (c & 0x3FF));
  }
}

// Decodes the UTF-16 code point at s[i] (units of any 16-bit type) and
// advances i; a lone surrogate yields itself (the caller decides).
template <class View>
char32_t DecodeUtf16(View s, std::size_t& i) {
  const char32_t u = static_cast<std::uint16_t>(s[i++]);
  if (!IsSurrogate(u)) return u;
  if (u >= 0xDC00 || i >= s.size()) return u;
  const char32_t low = static_cast<std::uint16_t>(s[i]);
  if (low < 0xDC00 || low > 0xDFFF) return u;
  ++i;
  return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
}

// A decoded UTF-16 or wide value to the program's bytes: escapes back to
// their byte, other lone surrogates and values beyond Unicode to U+FFFD.
void AppendDecoded(std::string& out, char32_t c) {
  if (IsEscapedByte(c)) {
    out += static_cast<char>(c - kEscapeBase);
  } else if (IsSurrogate(c) || c > 0x10FFFF) {
    AppendUtf8(out, kReplacementCharacter);
  } else {
    AppendUtf8(out, c);
  }
}

template <class View>
std::string Utf16UnitsToUtf8(View s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) AppendDecoded(out, DecodeUtf16(s, i));
  return out;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();)
    DecodeEscaped(utf8, i, [&](char32_t c) { AppendUtf16(out, c); });
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) { return Utf16UnitsToUtf8(utf16); }

std::wstring Utf8ToWide(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    DecodeEscaped(utf8, i, [&](char32_t c) {
      if constexpr (sizeof(wchar_t) >= 4) {
        out += static_cast<wchar_t>(c);
      } else {
        AppendUtf16(out, c);
      }
    });
  }
  return out;
}

std::string WideToUtf8(std::wstring_view wide) {
  if constexpr (sizeof(wchar_t) >= 4) {
    std::string out;
    out.reserve(wide.size());
    for (const wchar_t w : wide)
      AppendDecoded(out, static_cast<char32_t>(static_cast<std::uint32_t>(w)));
    return out;
  } else {
    return Utf16UnitsToUtf8(wide);
  }
}

std::string ValidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    bool ok = true;
    const char32_t c = DecodeUtf8(bytes, i, ok);
    AppendUtf8(out, ok ? c : kReplacementCharacter);
  }
  return out;
}

std::string Utf16ZToUtf8(const char16_t* utf16z) {
  return utf16z ? Utf16ToUtf8(std::u16string_view(utf16z)) : std::string();
}

std::string WideZToUtf8(const wchar_t* widez) {
  return widez ? WideToUtf8(std::wstring_view(widez)) : std::string();
}

std::size_t DecodeUtf8Sequence(std::string_view s, std::size_t i, char32_t& out) {
  std::size_t next = i;
  bool ok = true;
  const char32_t c = DecodeUtf8(s, next, ok);
  if (!ok) return 0;
  out = c;
  return next - i;
}
