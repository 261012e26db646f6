// Interpreting the switches and names of a command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line/command_line_request.h"
#include "app/command_line/repair_switch.h"
#include "platform/text/utf.h"

namespace {

using Kind = TCommandLineActionKind;
using Actions = std::vector<TCommandLineAction>;
using Names = std::vector<std::string>;

}  // namespace

TEST(InterpretCommandLine, ProgramAloneAsksNothing) {
  for (const char16_t* line : {u"lumora", u"\"/opt/a b/lumora\"", u"lumora   \t", u""}) {
    const TCommandLineRequest r = InterpretCommandLine(line);
    EXPECT_FALSE(r.hasArguments) << Utf16ToUtf8(line);
    EXPECT_TRUE(r.actions.empty());
    EXPECT_TRUE(r.names.empty());
  }
}

TEST(InterpretCommandLine, SwitchesAndNames) {
  struct Case {
    const char16_t* line;
    Actions actions;
    Names names;
  };
  const Case cases[] = {
      {u"p -TOP120 -LEFT-30 film.mkv", {{Kind::SetTop, 120}, {Kind::SetLeft, -30}}, {"film.mkv"}},
      {u"p -top7 -left+8", {{Kind::SetTop, 7}, {Kind::SetLeft, 8}}, {}},
      // Arguments beginning with "/" are absolute paths, never switches.
      {u"p /TOP5 /v/my-install-notes.mkv /x-FULLSCREEN a",
       {},
       {"/TOP5", "/v/my-install-notes.mkv", "/x-FULLSCREEN", "a"}},
      {u"p -FULLSCREEN", {{Kind::ToggleFullScreen}}, {}},
      {u"p -fullscreen -FullScreen", {{Kind::ToggleFullScreen}, {Kind::ToggleFullScreen}}, {}},
      // Searched anywhere in the argument, in the order of the list.
      {u"p --fullscreen -x-FULLSCREEN", {{Kind::ToggleFullScreen}, {Kind::ToggleFullScreen}}, {}},
      {u"p -TOP-FULLSCREEN", {{Kind::ToggleFullScreen}}, {}},
      {u"p -LEFT-TOP3", {}, {}},  // "-TOP" wins; "T-TOP3" is no number
      {u"p -x-TOP9", {}, {}},     // the number always starts at the fifth character
      // Numbers that are not decimal integers leave the edge unchanged.
      {u"p -TOP -TOPx -TOP1.5 -TOP0x10 -TOP+-1 -TOP2147483648 -LEFT--1 -TOP\" 5\"", {}, {}},
      {u"p -TOP-2147483648 -LEFT2147483647",
       {{Kind::SetTop, -2147483647 - 1}, {Kind::SetLeft, 2147483647}},
       {}},
      // Unknown switches are dropped; names keep their order.
      {u"p a -unknown b -? c", {}, {"a", "b", "c"}},
      // Blanks around an argument are trimmed; blank arguments are skipped.
      {u"p \"  \" \"\t\" \"\" \"  spaced name.mp3  \"", {}, {"spaced name.mp3"}},
      {u"p \"  -TOP12\"", {{Kind::SetTop, 12}}, {}},
      {u"p \"/home/u/My Videos/a b.mkv\" \\\\server\\share",
       {},
       {"/home/u/My Videos/a b.mkv", "\\\\server\\share"}},
      {u"p \u0444\u0430\u0439\u043b.mkv", {}, {"\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.mkv"}},
      // "-REGREPAIR" reaches the window only as an unknown switch.
      {u"p -regrepair -REGREPAIR x", {}, {"x"}},
  };
  for (const Case& c : cases) {
    const TCommandLineRequest r = InterpretCommandLine(c.line);
    EXPECT_TRUE(r.hasArguments) << Utf16ToUtf8(c.line);
    EXPECT_EQ(r.actions, c.actions) << Utf16ToUtf8(c.line);
    EXPECT_EQ(r.names, c.names) << Utf16ToUtf8(c.line);
  }
}

TEST(InterpretCommandLine, InstallEndsTheScan) {
  const TCommandLineRequest r =
      InterpretCommandLine(u"p a.mkv -FULLSCREEN -silent-install -TOP5 b.mkv");
  EXPECT_EQ(r.actions, (Actions{{Kind::ToggleFullScreen}, {Kind::Install}}));
  EXPECT_EQ(r.names, Names{"a.mkv"});
}

TEST(InterpretCommandLine, OnlySwitchesStillHasArguments) {
  const TCommandLineRequest r = InterpretCommandLine(u"p -FULLSCREEN");
  EXPECT_TRUE(r.hasArguments);
  EXPECT_TRUE(r.names.empty());
}

TEST(HasRegRepairSwitch, WholeCaseSensitiveArgumentAfterTheProgram) {
  struct Case {
    std::vector<const char*> argv;
    bool expected;
  };
  const Case cases[] = {
      {{"lumora", "-REGREPAIR"}, true},
      {{"lumora", "a.mkv", "-FULLSCREEN", "-REGREPAIR"}, true},
      {{"lumora", "-regrepair"}, false},
      {{"lumora", "-REGREPAIRX"}, false},
      {{"lumora", " -REGREPAIR"}, false},
      {{"lumora", "/REGREPAIR"}, false},
      {{"-REGREPAIR"}, false},
      {{"lumora"}, false},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = c.argv;
    argv.push_back(nullptr);
    EXPECT_EQ(HasRegRepairSwitch(static_cast<int>(c.argv.size()), argv.data()), c.expected)
        << c.argv.back();
  }
  EXPECT_FALSE(HasRegRepairSwitch(0, nullptr));
}
