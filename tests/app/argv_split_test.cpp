// Splitting and joining command lines with the shell's rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line/argv_split.h"
#include "platform/text/utf.h"

namespace {

using Args = std::vector<std::u16string>;

}  // namespace

TEST(CommandLineToArgvW, SplitsByTheShellRules) {
  struct Case {
    const char16_t* line;
    Args expected;
  };
  const Case cases[] = {
      {u"prog", {u"prog"}},
      {u"prog a b", {u"prog", u"a", u"b"}},
      {u"prog \t a\t\tb  ", {u"prog", u"a", u"b"}},
      // The program: quotes only group, backslashes are plain characters.
      {u"\"C:\\Program Files\\p.exe\" x", {u"C:\\Program Files\\p.exe", u"x"}},
      {u"\"C:\\dir\\\" x", {u"C:\\dir\\", u"x"}},
      {u"\"pro g\"next", {u"pro g", u"next"}},
      {u"pr\"og a", {u"pr\"og", u"a"}},
      {u"\"unclosed prog", {u"unclosed prog"}},
      {u" a", {u"", u"a"}},
      // Quotes group and vanish.
      {u"p \"a b\" c", {u"p", u"a b", u"c"}},
      {u"p a\"b c\"d", {u"p", u"ab cd"}},
      {u"p \"unclosed run", {u"p", u"unclosed run"}},
      {u"p \"\" x", {u"p", u"", u"x"}},
      {u"p \"\"", {u"p", u""}},
      // Backslashes.
      {u"p a\\b c\\\\d", {u"p", u"a\\b", u"c\\\\d"}},
      {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},  // 2n + quote: n and a toggle
      {u"p a\\\"b", {u"p", u"a\"b"}},          // 2n+1 + quote: n and a quote
      {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},    // three + quote
      {u"p \"a\\\\\"", {u"p", u"a\\"}},        // trailing backslash in a run
      {u"p trailing\\", {u"p", u"trailing\\"}},
      // Two quotes in a run: a literal quote, the run goes on.
      {u"p \"a\"\"b c\"", {u"p", u"a\"b c"}},
      {u"p \"\"\"\"", {u"p", u"\""}},
      {u"p \"a\"\"\" b", {u"p", u"a\"", u"b"}},
      // Outside a run two quotes open and close an empty run.
      {u"p a\"\"b", {u"p", u"ab"}},
      // Tabs inside quotes and non-ASCII text are kept.
      {u"p \"a\tb\" \u0444\u0430\u0439\u043b.mkv",
       {u"p", u"a\tb", u"\u0444\u0430\u0439\u043b.mkv"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLineToArgvW(c.line), c.expected) << Utf16ToUtf8(c.line);
  }
}

TEST(CommandLineToArgvW, EmptyLineIsTheProgramAlone) {
  EXPECT_EQ(CommandLineToArgvW(u"").size(), 1u);
}

TEST(BuildCommandLine, SplitsBackToTheSameArguments) {
  const Args programs = {u"/usr/bin/lumora", u"/opt/my player/lumora", u"", u"pr\"og",
                         u"C:\\dir\\",       u"/tmp/\u0444/lumora"};
  const Args nasty = {
      u"plain",
      u"with space",
      u"",
      u"\"",
      u"\"quoted\"",
      u"a\"b",
      u"trailing\\",
      u"two\\\\",
      u"\\\"",
      u"\\\\\"\\",
      u"tab\there",
      u" lead",
      u"end ",
      u"\u0444\u0430\u0439\u043b 1.mkv",
      u"\U0001F3B5.mp3",
      u"-TOP120",
      u"/LEFT",
      u"a\\b\\c",
      u"\"\"\"",
      u"x\"\" y",
      u"\\",
      u"\t",
  };
  for (const std::u16string& program : programs) {
    Args args = {program};
    args.insert(args.end(), nasty.begin(), nasty.end());
    const std::u16string line = BuildCommandLine(args);
    EXPECT_EQ(CommandLineToArgvW(line), args) << Utf16ToUtf8(line);
    // Each argument alone too, so that neighbours cannot hide a fault.
    for (const std::u16string& arg : nasty) {
      const Args one = {program, arg};
      EXPECT_EQ(CommandLineToArgvW(BuildCommandLine(one)), one) << Utf16ToUtf8(arg);
    }
  }
}

TEST(BuildCommandLine, ProgramWithQuoteAndBlankLosesItsQuotes) {
  const Args args = {u"/my \"dir\"/p", u"x"};
  EXPECT_EQ(CommandLineToArgvW(BuildCommandLine(args)), (Args{u"/my dir/p", u"x"}));
  EXPECT_EQ(CommandLineToArgvW(BuildCommandLine({u"\"p"})), (Args{u"p"}));
}
