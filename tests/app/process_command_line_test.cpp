// The process's own command line, saved once from main's arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line/argv_split.h"
#include "app/command_line/process_command_line.h"

// The only test of this program that saves the process arguments.
TEST(ProcessCommandLine, SavedOnceAndSplitsBackToArgv) {
  const char* argv[] = {"/opt/my player/lumora", "a b.mkv", "-TOP5", "\xD1\x84\"\\", nullptr};
  ASSERT_TRUE(SetProcessArguments(4, argv));
  const std::vector<std::u16string> expected = {u"/opt/my player/lumora", u"a b.mkv", u"-TOP5",
                                                u"\u0444\"\\"};
  EXPECT_EQ(CommandLineToArgvW(ProcessCommandLine()), expected);
  EXPECT_EQ(ProcessProgramPath(), expected[0]);
  // The shell's function gives the program for an empty line.
  EXPECT_EQ(CommandLineToArgvW(u""), std::vector<std::u16string>{expected[0]});

  const char* later[] = {"other", "x", nullptr};
  EXPECT_FALSE(SetProcessArguments(2, later));
  EXPECT_EQ(CommandLineToArgvW(ProcessCommandLine()), expected);
}
