#pragma once
// Conversions between the program's UTF-8 strings and the strings of outside
// interfaces: UTF-16 (char16_t, the COM-style interfaces) and wide strings
// (wchar_t: UTF-32 on Linux; UTF-16 where wchar_t has 16 bits).
//
// The program's strings are bytes. File names on Linux are bytes too and need
// not be UTF-8 (Latin-1 or CP1251 names from old archives and shared drives),
// so every conversion is lossless for every byte string:
//
//   Utf16ToUtf8(Utf8ToUtf16(s)) == s   and   WideToUtf8(Utf8ToWide(s)) == s
//   for every std::string s, whatever its bytes.
//
// Valid UTF-8 converts as UTF-8. A byte that is not part of valid UTF-8 (a
// stray byte, a truncated or overlong sequence, an encoded surrogate, a value
// above U+10FFFF: each of its bytes) is carried as the lone low surrogate
// U+DC00 + byte (U+DC80 ... U+DCFF), and such a lone surrogate turns back into
// that byte. So a file name passes through the UTF-16 interfaces (the player,
// the splitter's Load, a forwarded command line) and reaches the file system
// with the bytes it had. Every other ill-formed input (a lone surrogate outside
// U+DC80 ... U+DCFF, a wide value above U+10FFFF) becomes U+FFFD. Embedded
// zeros are kept.
//
// Text shown to a user that may hold such bytes goes through ValidUtf8 first.

#include <string>
#include <string_view>

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// Text with every byte that is not part of valid UTF-8 replaced by U+FFFD,
// one per maximal ill-formed subsequence (as Unicode recommends).
std::string ValidUtf8(std::string_view bytes);

// Up to the terminating zero; "" for a null pointer.
std::string Utf16ZToUtf8(const char16_t* utf16z);
std::string WideZToUtf8(const wchar_t* widez);

// The pieces the conversions are made of, for code that walks UTF-8 itself.
// Decodes one well-formed UTF-8 sequence at s[i]: its length, or 0 when the
// bytes there are not one (a stray or truncated byte, an overlong form, a
// surrogate, a value above U+10FFFF).
std::size_t DecodeUtf8Sequence(std::string_view s, std::size_t i, char32_t& out);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t c);
