/*
 * Checks the UTF-8 converters to and from UTF-16 and wide strings. Well-formed text must survive a
 * round trip unchanged. Ill-formed UTF-8 is carried byte for byte as lone surrogates
 * U+DC80..U+DCFF, so converting back restores the exact input. Lone surrogates that are not such
 * escapes, and out-of-range wide values, become U+FFFD on the way back to UTF-8. ValidUtf8 takes
 * the other policy: one U+FFFD per maximal ill-formed subpart.
 */
#include "platform/text/utf.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf, WellFormedTextRoundTrips) {
  const std::string samples[] = {
      "",
      "plain ASCII",
      "Привет, мир",                       // Cyrillic
      "日本語 \xF0\x9F\x98\x80 emoji",     // BMP and a supplementary character
      std::string("nul\0inside", 10),      // embedded zero kept
      "\xEF\xBF\xBD is U+FFFD itself",     // a real replacement character
      "\xF4\x8F\xBF\xBF last code point",  // U+10FFFF
  };
  for (const std::string& s : samples) {
    SCOPED_TRACE(s);
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s);
    EXPECT_EQ(WideToUtf8(Utf8ToWide(s)), s);
  }
  // Example: 'Я' and 'a' take one unit each, while the emoji U+1F600 splits into the UTF-16 pair
  // D83D DE00 but stays one unit in the wide form.
  EXPECT_EQ(Utf8ToUtf16("Яa\xF0\x9F\x98\x80"), (std::u16string{u'Я', u'a', 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf8ToWide("Яa\xF0\x9F\x98\x80"), (std::wstring{L'Я', L'a', wchar_t(0x1F600)}));
}

// One ill-formed input together with its two expected outputs, so one table drives both the
// escaping and the replacing tests.
struct IllFormedCase {
  const char* what;
  std::string in;
  std::u16string replaced;  // one U+FFFD per maximal ill-formed subpart
  std::u16string escaped;   // every ill-formed byte as U+DC00 + byte
};

// Worked case "mixed": F1 80 80 is one truncated subpart, E1 80 another and C2 a third, giving
// three U+FFFD before 'b'; each stray 80 or BF is then a subpart of its own. "encoded escape" ED
// B2 80 would decode to U+DC80, an escape value itself, so its three bytes are escaped and never
// confused with an escaped lone 0x80.
const IllFormedCase kIllFormed[] = {
    {"stray continuation bytes",
     "a\x80\xBF"
     "b",
     u"a\uFFFD\uFFFDb",
     u"a\xDC80\xDCBF"
     u"b"},
    {"truncated at the end", "a\xE2\x82", u"a\uFFFD", u"a\xDCE2\xDC82"},
    {"truncated before ASCII", "\xE2\x82z", u"\uFFFDz", u"\xDCE2\xDC82z"},
    {"overlong two-byte", "\xC0\xAF", u"\uFFFD\uFFFD", u"\xDCC0\xDCAF"},
    {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", u"\xDCE0\xDC80\xDCAF"},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", u"\xDCED\xDCA0\xDC80"},
    {"encoded escape", "\xED\xB2\x80", u"\uFFFD\uFFFD\uFFFD", u"\xDCED\xDCB2\xDC80"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD",
     u"\xDCF4\xDC90\xDC80\xDC80"},
    {"invalid lead bytes", "\xFE\xFF\xF8", u"\uFFFD\uFFFD\uFFFD", u"\xDCFE\xDCFF\xDCF8"},
    {"mixed, as in the Unicode example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd",
     u"a\xDCF1\xDC80\xDC80\xDCE1\xDC80\xDCC2"
     u"b\xDC80"
     u"c\xDC80\xDCBF"
     u"d"},
    {"Latin-1 file name", "Caf\xE9 \xE0 la cr\xE8me.mkv", u"Caf\uFFFD \uFFFD la cr\uFFFDme.mkv",
     u"Caf\xDCE9 \xDCE0 la cr\xDCE8me.mkv"},
    {"CP1251 file name", "\xCF\xF0\xE8\xE2\xE5\xF2.avi",
     u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD.avi", u"\xDCCF\xDCF0\xDCE8\xDCE2\xDCE5\xDCF2.avi"},
};

TEST(Utf, IllFormedUtf8IsCarriedByteForByteAsLoneSurrogates) {
  for (const IllFormedCase& c : kIllFormed) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8ToUtf16(c.in), c.escaped);
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(c.in)), c.in);
    EXPECT_EQ(Utf8ToWide(c.in), std::wstring(c.escaped.begin(), c.escaped.end()));  // in the BMP
    EXPECT_EQ(WideToUtf8(Utf8ToWide(c.in)), c.in);
  }
}

TEST(Utf, ValidUtf8ReplacesEachMaximalIllFormedSubpart) {
  for (const IllFormedCase& c : kIllFormed) {
    SCOPED_TRACE(c.what);
    // The expected UTF-16 replacement form is converted to UTF-8 first, so the table needs no
    // separate UTF-8 column.
    EXPECT_EQ(ValidUtf8(c.in), Utf16ToUtf8(c.replaced));
  }
  // A genuine U+FFFD in valid input is kept as it is, not counted as damage.
  EXPECT_EQ(ValidUtf8("Привет \xEF\xBF\xBD ok"), "Привет \xEF\xBF\xBD ok");
}

TEST(Utf, EveryByteStringRoundTrips) {
  // Every pair of bytes, and every byte after a lead byte of each length.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      // The trailing A9 is a continuation byte and 'x' is not, so every lead byte in a or b meets
      // both kinds of follower.
      const std::string s{static_cast<char>(a), static_cast<char>(b), '\xA9', 'x'};
      // ASSERT stops at the first failing pair instead of reporting up to 65536 failures.
      ASSERT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s) << a << " " << b;
      ASSERT_EQ(WideToUtf8(Utf8ToWide(s)), s) << a << " " << b;
    }
  }
}

TEST(Utf, LoneSurrogatesInUtf16BecomeReplacementsOrTheirBytes) {
  struct Case {
    const char* what;
    std::u16string in;
    std::string out;
  };
  // The last case shows that pairing wins over escaping: D800 DC80 is the code point (0)*0x400 +
  // 0x80 + 0x10000 = U+10080, written as four bytes. DC7F lies just below the escape range and is
  // replaced.
  const Case cases[] = {
      {"lone high at the end", {u'a', 0xD800}, "a\xEF\xBF\xBD"},
      {"lone low",
       {0xDC00, u'b'},
       "\xEF\xBF\xBD"
       "b"},
      {"reversed pair", {0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"high before a non-surrogate", {0xD83D, u'x'}, "\xEF\xBF\xBDx"},
      {"escaped bytes", {u'a', 0xDCE9, 0xDC80, 0xDCFF}, "a\xE9\x80\xFF"},
      {"just below the escapes", {0xDC7F}, "\xEF\xBF\xBD"},
      {"high surrogate before an escape is a pair", {0xD800, 0xDC80}, "\xF0\x90\x82\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf16ToUtf8(c.in), c.out);
  }
}

TEST(Utf, InvalidWideValuesBecomeReplacements) {
  // Only a 4-byte wchar_t can hold 0x110000 or -1; each invalid value, the lone D800 included,
  // becomes one U+FFFD.
  if constexpr (sizeof(wchar_t) == 4) {
    const std::wstring in{L'a', wchar_t(0x110000), wchar_t(0xD800), wchar_t(-1), L'z'};
    EXPECT_EQ(WideToUtf8(in), "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz");
  }
}

TEST(Utf, ZeroTerminatedInput) {
  // A null pointer yields an empty string rather than a dereference.
  EXPECT_EQ(Utf16ZToUtf8(nullptr), "");
  EXPECT_EQ(WideZToUtf8(nullptr), "");
  // Reading stops at the first zero unit, so the text after the embedded terminator is ignored.
  EXPECT_EQ(Utf16ZToUtf8(u"Плеер\0ignored"), "Плеер");
  EXPECT_EQ(WideZToUtf8(L"Плеер"), "Плеер");
}

}  // namespace
