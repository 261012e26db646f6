#pragma once
// The update server's reply: a text of lines ending in CR LF (a bare LF is
// taken as well).
//
//   line 1      the offered version, up to four decimal numbers joined by
//               "."; each may carry a sign and ends at its first non-digit,
//               a missing number is 0 ("4" is 4.0.0.0)
//   line 2      ignored
//   lines 3...  what is new, one change a line, up to the first empty line
//
// Parsing never reads past the end of the text and copies out at most
// kMaxChangeLines changes (the offer's panel shows far fewer).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/update/version4.h"

inline constexpr std::size_t kMaxChangeLines = 40;

struct TUpdateReply {
  // Line 1 as written (without its line end).
  std::string versionLine;
  // Empty when line 1 is no version: a number below 0 or above 65535, or
  // more than four numbers.
  std::optional<TVersion4> offered;
  // Lines 3 onward, trimmed of blanks and control characters.
  std::vector<std::string> changes;
};

TUpdateReply ParseUpdateReply(std::string_view text);

// Line 1 of a reply read as a version; empty as described above.
std::optional<TVersion4> ParseVersionLine(std::string_view line);

// Whether the reply offers a version newer than `own`.
bool OffersNewer(const TUpdateReply& reply, const TVersion4& own);
