#pragma once
// The update check's memory between runs: one text value, "1" under
// HKEY_CURRENT_USER\software\Kestrel. It holds either the date of the last
// offer (month * 4096 + day of the UTC date, in decimal: 9 December is
// "49161") or, after the user chose to skip an offered version, this
// program's own version text ("0.1.0.0", always with a dot).
//
// With a date the automatic check rests for the rest of that UTC day; with a
// version it rests until the program's own version changes. The comparisons
// look for the text inside the stored value, as earlier versions of the
// program wrote it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "system/update/version4.h"

inline constexpr std::string_view kCheckStampKey = "software\\Kestrel\\";
inline constexpr std::string_view kCheckStampValue = "1";
// A stored value longer than this does not count (the check is due).
inline constexpr std::size_t kCheckStampMaxSize = 32;

struct TUtcDate {
  int year = 1970;
  int month = 1;  // 1 ... 12
  int day = 1;    // 1 ... 31
};

// month * 4096 + day, in decimal.
std::string DateStamp(const TUtcDate& date);

// Today's date in UTC.
TUtcDate TodayUtc();

// Whether the automatic check is to ask the server, given the stored value
// (nullopt: missing, unreadable or too long), today's date stamp and the own
// version's text.
bool IsCheckDue(const std::optional<std::string>& stored, std::string_view todayStamp,
                std::string_view ownVersionText);

// The stored value; nullopt when the key or value is missing, is not a text
// or is longer than kCheckStampMaxSize.
std::optional<std::string> ReadCheckStamp();

// IsCheckDue on the stored value.
bool IsCheckDue(const TUtcDate& today, const TVersion4& own);

// Writes the own version's text when skip, else today's date stamp, as an
// expandable text. Errors are swallowed: the stamp is then simply not
// written.
void StoreCheckStamp(bool skip, const TUtcDate& today, const TVersion4& own);
