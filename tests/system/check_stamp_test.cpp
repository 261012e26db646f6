// The update check's stamp: when the automatic check is due, and what is
// stored after an offer.
#include <gtest/gtest.h>

#include "platform/registry/reg_key.h"
#include "platform/registry/registry_sandbox.h"
#include "system/update/check_stamp.h"

namespace {

// Pins the exact stamp text for two days. The IsCheckDue cases below use the first of these stamps
// as today's stamp.
TEST(CheckStampTest, DateStamps) {
  EXPECT_EQ(DateStamp({2026, 12, 9}), "49161");
  EXPECT_EQ(DateStamp({2027, 1, 1}), "4097");
}

// Per the cases, a stored value holds the check back when it contains today's stamp. When it
// contains a dot, it holds the check back if it contains the own version text. Nothing stored, an
// empty text, another day's stamp or another version makes the check due.
TEST(CheckStampTest, IsCheckDue) {
  struct Case {
    std::optional<std::string> stored;
    bool due;
  };
  // Today 9 December, own version 3.3.3.3.
  const Case cases[] = {
      {std::nullopt, true}, {"", true},         {"49161", false},
      {"49160", true},      {"x49161y", false},  // the stored text need only contain the stamp
      {"3.3.3.3", false},   {"3.3.3.2", true},  {"v3.3.3.3 skipped", false},
      {"49161.", true},  // a dot: a version, and not this one
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsCheckDue(c.stored, "49161", "3.3.3.3"), c.due) << c.stored.value_or("(none)");
}

class CheckStampStoreTest : public ::testing::Test {
 protected:
  // Reads value "1" straight from the key, apart from the code under test. Returns nullopt when
  // the key or the value is absent, and reports the value's type through `type` when one is
  // passed.
  std::optional<std::string> Stored(RegType* type = nullptr) {
    RegKey key;
    if (key.Open(HKEY_CURRENT_USER, "Software\\Kestrel", RegAccess::Read) != RegStatus::Ok)
      return std::nullopt;
    RegValue value;
    if (key.ReadValue("1", value) != RegStatus::Ok) return std::nullopt;
    if (type) *type = value.Type;
    return value.Text;
  }
  ScopedRegistrySandbox sandbox;
  const TUtcDate today{2026, 12, 9};
  const TVersion4 own{{3, 3, 3, 3}};
};

TEST_F(CheckStampStoreTest, ADismissedOfferRestsUntilTheNextDay) {
  EXPECT_TRUE(IsCheckDue(today, own));
  // Passing false stores today's stamp rather than the version, as an expandable string, as the
  // next lines check.
  StoreCheckStamp(false, today, own);
  RegType type = REG_NONE;
  EXPECT_EQ(Stored(&type), "49161");
  EXPECT_EQ(type, REG_EXPAND_SZ);
  EXPECT_FALSE(IsCheckDue(today, own));
  // The next day has another stamp, so the stored value no longer holds the check back.
  EXPECT_TRUE(IsCheckDue(TUtcDate{2026, 12, 10}, own));
}

TEST_F(CheckStampStoreTest, ASkippedVersionRestsUntilTheOwnVersionChanges) {
  // Passing true stores the own version instead of a day stamp. That holds the check back on any
  // later day, but not once the own version rises.
  StoreCheckStamp(true, today, own);
  EXPECT_EQ(Stored(), "3.3.3.3");
  EXPECT_FALSE(IsCheckDue(TUtcDate{2027, 3, 1}, own));
  EXPECT_TRUE(IsCheckDue(today, TVersion4{{3, 3, 3, 4}}));
}

TEST_F(CheckStampStoreTest, AStoredValueThatIsNoTextOrTooLongMakesTheCheckDue) {
  RegKey key;
  // The key name differs from the fixture's only in letter case. The test relies on both reaching
  // the same key.
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "software\\Kestrel"), RegStatus::Ok);
  // A number stored there makes the check due even though it equals today's stamp.
  ASSERT_EQ(key.WriteDword("1", 49161), RegStatus::Ok);
  EXPECT_TRUE(IsCheckDue(today, own));
  ASSERT_EQ(key.WriteString("1", std::string(32, 'a') + "49161"), RegStatus::Ok);
  EXPECT_TRUE(IsCheckDue(today, own));
  // 32 characters holding the stamp still count, while 37 were rejected above. The length limit
  // lies between the two.
  ASSERT_EQ(key.WriteString("1", std::string(27, 'a') + "49161"), RegStatus::Ok);
  EXPECT_FALSE(IsCheckDue(today, own));
}

}  // namespace
