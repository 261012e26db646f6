/*
 * Reads and writes the update check's registry stamp and decides from it whether an automatic
 * check is due. The pure IsCheckDue overload holds the rule, and the other overload feeds it the
 * stored value.
 */
#include "system/update/check_stamp.h"

#include <ctime>

#include "platform/registry/reg_key.h"

std::string DateStamp(const TUtcDate& date) { return std::to_string(date.month * 4096 + date.day); }

TUtcDate TodayUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // If the conversion fails, the default date of 1 January 1970 is used.
  if (gmtime_r(&now, &utc) == nullptr) return {};
  // struct tm counts years from 1900 and months from 0.
  return TUtcDate{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday};
}

bool IsCheckDue(const std::optional<std::string>& stored, std::string_view todayStamp,
                std::string_view ownVersionText) {
  if (!stored) return true;
  // A dot marks a skipped version, since a date stamp holds digits only.
  const bool version = stored->find('.') != std::string::npos;
  const std::string_view expected = version ? ownVersionText : todayStamp;
  return stored->find(expected) == std::string::npos;
}

std::optional<std::string> ReadCheckStamp() {
  RegKey key;
  if (key.Open(HKEY_CURRENT_USER, kCheckStampKey, RegAccess::Read) != RegStatus::Ok)
    return std::nullopt;
  std::string value;
  if (key.ReadString(kCheckStampValue, value) != RegStatus::Ok) return std::nullopt;
  // An over-long value counts as missing, so the check becomes due.
  if (value.size() > kCheckStampMaxSize) return std::nullopt;
  return value;
}

bool IsCheckDue(const TUtcDate& today, const TVersion4& own) {
  return IsCheckDue(ReadCheckStamp(), DateStamp(today), own.Text());
}

void StoreCheckStamp(bool skip, const TUtcDate& today, const TVersion4& own) {
  RegKey key;
  if (key.Create(HKEY_CURRENT_USER, kCheckStampKey) != RegStatus::Ok) return;
  key.WriteString(kCheckStampValue, skip ? own.Text() : DateStamp(today), REG_EXPAND_SZ);
}
