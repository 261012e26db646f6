/*
 * Converts playlist text between a charset and UTF-8, and chooses the charsets that playlists are
 * read and written in. Charset names come from the environment's LC_CTYPE locale. Conversions go
 * through iconv in RunIconv, where a callback decides what stands in for each rejected sequence
 * and how far to skip. A UTF-8 charset bypasses iconv, and a charset that iconv cannot open falls
 * back to a byte-wise copy instead of failing.
 */
#include "playlist/text_encoding.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/text/utf.h"

namespace lumora::text {
namespace {

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle OpenIconv(const std::string& to, const std::string& from) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  // iconv_open reports failure as (iconv_t)-1, not null, and the empty handle tells callers to
  // fall back.
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return IconvHandle(cd);
}

// Runs iconv over in, appending to out. At every byte sequence it rejects it
// calls on_bad(offset of that sequence), which may append a replacement to out
// and returns how many input bytes to skip.
template <typename OnBad>
void RunIconv(iconv_t cd, std::string_view in, std::string& out, OnBad on_bad) {
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char buf[4096];
  while (src_left > 0) {
    char* dst = buf;
    std::size_t dst_left = sizeof buf;
    const std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    if (r != static_cast<std::size_t>(-1)) continue;
    // E2BIG only means that buf filled up; its bytes were already appended, so the loop continues
    // with a fresh buffer.
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a truncated sequence at the end): skip and mark it.
    const std::size_t done = in.size() - src_left;
    std::size_t skip = on_bad(done);
    if (skip > src_left) skip = src_left;
    src += skip;
    src_left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
  }
}

std::string EnvironmentLocaleName() {
  // Only the language prefix of this name is used; the first set, non-empty variable wins, and "C"
  // is returned when none is set.
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != '\0') return v;
  }
  return "C";
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    char32_t c;
    const std::size_t n = DecodeUtf8Sequence(bytes, pos, c);
    // A zero length from DecodeUtf8Sequence marks an ill-formed sequence; otherwise pos moves past
    // the whole character.
    if (n == 0) return false;
    pos += n;
  }
  return true;
}

std::string Utf16BytesToUtf8(std::string_view bytes, bool big_endian) {
  // An odd trailing byte is dropped. Example: bytes 0x00 0x41 give unit 0x0041 big-endian and
  // 0x4100 little-endian.
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
  }
  return ValidUtf8(Utf16ToUtf8(units));
}

std::string LocaleCharset() {
  // The environment's locale, looked at without changing the process's own.
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return nl_langinfo(CODESET);
  // Copied into a std::string before freelocale, because the returned text belongs to loc.
  std::string codeset = nl_langinfo_l(CODESET, loc);
  freelocale(loc);
  return codeset;
}

bool IsUtf8Charset(std::string_view charset) {
  std::string norm;
  for (char c : charset)
    if (c != '-' && c != '_') norm += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return norm == "UTF8";
}

namespace {
bool IsAsciiCharset(std::string_view charset) {
  return charset == "ANSI_X3.4-1968" || charset == "ASCII" || charset == "US-ASCII";
}
}  // namespace

std::string LegacyPlaylistCharset() {
  const std::string charset = LocaleCharset();
  // A locale with a legacy charset is used as it is; only UTF-8 and ASCII locales go on to guess a
  // Windows code page from the language.
  if (!IsUtf8Charset(charset) && !IsAsciiCharset(charset)) return charset;
  std::string name = EnvironmentLocaleName();
  // Example: "ru_RU.UTF-8" yields lang "ru" and so CP1251, while "C" and "POSIX" match no entry
  // and give CP1252.
  const std::size_t cut = name.find_first_of("_.@");
  const std::string lang = name.substr(0, cut);
  struct Entry {
    const char* langs;
    const char* page;
  };
  static constexpr Entry kPages[] = {
      {" ru uk be bg sr mk kk ky tg tt ba mn ", "CP1251"},
      {" pl cs sk hu sl hr ro bs sq ", "CP1250"},
      {" el ", "CP1253"},
      {" tr az ", "CP1254"},
      {" he yi ", "CP1255"},
      {" ar fa ur ", "CP1256"},
      {" lt lv et ", "CP1257"},
      {" vi ", "CP1258"},
  };
  if (!lang.empty()) {
    // Blanks on both sides make the match whole-word, so one code never matches inside another.
    const std::string key = " " + lang + " ";
    for (const Entry& e : kPages)
      if (std::string_view(e.langs).find(key) != std::string_view::npos) return e.page;
  }
  return "CP1252";
}

std::string PlaylistWriteCharset() {
  const std::string charset = LocaleCharset();
  if (IsUtf8Charset(charset) || IsAsciiCharset(charset)) return "UTF-8";
  return charset;
}

std::string ToUtf8(std::string_view bytes, const std::string& charset) {
  std::string out;
  if (IsUtf8Charset(charset)) {
    return ::ValidUtf8(bytes);  // ill-formed bytes become U+FFFD
  }
  IconvHandle cd = OpenIconv("UTF-8", charset);
  if (!cd) {
    // When iconv does not know the charset, each byte's value is appended as a code point, so no
    // input is dropped.
    for (char c : bytes) ::AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
  }
  out.reserve(bytes.size() * 2);
  // Each rejected byte becomes one U+FFFD, and conversion resumes at the next byte.
  RunIconv(static_cast<iconv_t>(cd.get()), bytes, out, [&](std::size_t) {
    ::AppendUtf8(out, kReplacementCharacter);
    return std::size_t{1};
  });
  return out;
}

std::string FromUtf8(std::string_view utf8, const std::string& charset) {
  if (IsUtf8Charset(charset)) return std::string(utf8);
  IconvHandle cd = OpenIconv(charset, "UTF-8");
  if (!cd) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  RunIconv(static_cast<iconv_t>(cd.get()), utf8, out, [&](std::size_t done) {
    out += '?';
    char32_t c;
    const std::size_t n = DecodeUtf8Sequence(utf8, done, c);
    // A character the target cannot hold becomes one '?', and its whole UTF-8 sequence is skipped,
    // for example both bytes of "é". An ill-formed byte is skipped on its own.
    return n == 0 ? std::size_t{1} : n;
  });
  return out;
}

}  // namespace lumora::text
