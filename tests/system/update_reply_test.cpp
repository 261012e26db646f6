// The update server's reply: the offered version, the change list, and
// replies that are not what a server should send.
#include <gtest/gtest.h>

#include <string>

#include "system/update/update_reply.h"

namespace {

const TVersion4 kOwn{{3, 3, 3, 3}};

// Per the cases, missing fields read as 0. Signs and any text after a field's digits are ignored,
// and a field that does not start with a digit reads as 0. More than four fields, a field above
// 65535 (even one too long for any integer) or a negative field give no version.
TEST(UpdateReplyTest, VersionLines) {
  struct Case {
    std::string line;
    std::optional<TVersion4> version;
  };
  const Case cases[] = {
      {"3.3.3.4", TVersion4{{3, 3, 3, 4}}},
      {"4", TVersion4{{4, 0, 0, 0}}},
      {"3.4.", TVersion4{{3, 4, 0, 0}}},
      {"", TVersion4{}},
      {"+3.-0.2beta.7 ", TVersion4{{3, 0, 2, 7}}},
      {"65535.65535.65535.65535", TVersion4{{65535, 65535, 65535, 65535}}},
      // A byte-order mark: the first number reads as 0.
      {"\xEF\xBB\xBF"
       "3.3.3.4",
       TVersion4{{0, 3, 3, 4}}},
      // No version at all.
      {"3.3.3.4.1", std::nullopt},
      {"3.3.3.65536", std::nullopt},
      {"3.99999999999999999999999.0.0", std::nullopt},
      {"-1.0.0.0", std::nullopt},
      {"1...........", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseVersionLine(c.line), c.version) << c.line;
}

// Only a version above the own one is offered. A reply with no readable version offers nothing,
// and neither does a BOM, since it turns the major field into 0.
TEST(UpdateReplyTest, OnlyANewerVersionIsOffered) {
  struct Case {
    std::string reply;
    bool offered;
  };
  const Case cases[] = {
      {"3.3.3.4\r\n", true},
      {"3.3.3.3\r\n", false},
      {"3.3.3.2\r\nx\r\nFixed\r\n", false},
      {"4", true},
      {"3.4\n", true},
      {"", false},
      {"\xEF\xBB\xBF"
       "9.0.0.0\r\n",
       false},
      {"3.3.3.4.0\r\n", false},
      {"3.3.3.70000\r\n", false},
      {std::string("\0\xff\x01\x80", 4), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OffersNewer(ParseUpdateReply(c.reply), kOwn), c.offered) << c.reply;
}

TEST(UpdateReplyTest, TheChangeListEndsAtTheFirstEmptyLine) {
  // The first line is the version and the second is skipped. Changes then run up to the first
  // empty line, and blanks around each change are trimmed.
  const TUpdateReply reply =
      ParseUpdateReply("3.4.0.0\r\nignored\r\nFixed A\r\n  \tFixed B  \r\n\r\nOther\r\n");
  EXPECT_EQ(reply.versionLine, "3.4.0.0");
  EXPECT_EQ(reply.offered, (TVersion4{{3, 4, 0, 0}}));
  EXPECT_EQ(reply.changes, (std::vector<std::string>{"Fixed A", "Fixed B"}));
}

TEST(UpdateReplyTest, ShortAndOddReplies) {
  struct Case {
    std::string reply;
    std::string versionLine;
    std::vector<std::string> changes;
  };
  // Replies of fewer than three lines have no changes. A third line that is empty, or holds only
  // blanks, ends the list before it starts, since the second line is always skipped.
  const Case cases[] = {
      {"", "", {}},
      {"5.0.0.0", "5.0.0.0", {}},
      {"5.0.0.0\r\n", "5.0.0.0", {}},
      {"5.0.0.0\r\nnotes", "5.0.0.0", {}},
      {"5.0.0.0\r\nnotes\r\nOne", "5.0.0.0", {"One"}},
      // Lines ending in LF alone; a control character is trimmed.
      {"5.0.0.0\nnotes\nOne\x01\nTwo\n", "5.0.0.0", {"One", "Two"}},
      // A line of blanks only ends the list.
      {"5.0.0.0\r\n\r\nOne\r\n \t \r\nTwo\r\n", "5.0.0.0", {"One"}},
      {"5.0.0.0\r\n\r\n\r\nOne\r\n", "5.0.0.0", {}},
  };
  for (const Case& c : cases) {
    const TUpdateReply reply = ParseUpdateReply(c.reply);
    EXPECT_EQ(reply.versionLine, c.versionLine) << c.reply;
    EXPECT_EQ(reply.changes, c.changes) << c.reply;
  }
}

TEST(UpdateReplyTest, AHugeChangeListIsCutToWhatThePanelCanHold) {
  std::string text = "9.0.0.0\r\n\r\n";
  for (int i = 0; i < 100000; ++i) text += "Change " + std::to_string(i) + "\r\n";
  const TUpdateReply reply = ParseUpdateReply(text);
  // Of the 100000 lines, only kMaxChangeLines are kept, and they are the first ones.
  ASSERT_EQ(reply.changes.size(), kMaxChangeLines);
  EXPECT_EQ(reply.changes.front(), "Change 0");
}

TEST(UpdateReplyTest, VersionsCompareAsOneNumberWithTheMajorFieldHighest) {
  EXPECT_LT((TVersion4{{1, 65535, 65535, 65535}}).Number(), (TVersion4{{2, 0, 0, 0}}).Number());
  EXPECT_EQ((TVersion4{{1, 2, 3, 4}}).Number(), 0x0001000200030004ULL);
  EXPECT_EQ((TVersion4{{3, 4, 0, 12}}).Text(), "3.4.0.12");
}

}  // namespace
