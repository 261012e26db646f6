#include "system/update/update_reply.h"

namespace {

// The next line of `text` from `pos` (without CR LF or LF); pos moves past
// its end. nullopt when no text is left.
std::optional<std::string_view> NextLine(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) return std::nullopt;
  const std::size_t lf = text.find('\n', pos);
  const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
  std::string_view line = text.substr(pos, end - pos);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  pos = lf == std::string_view::npos ? text.size() : lf + 1;
  return line;
}

// Blanks and control characters (every byte up to the space).
std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// One number of the version: an optional sign, then digits up to the first
// non-digit. nullopt when it is outside 0 ... 65535.
std::optional<std::uint16_t> ParseField(std::string_view s) {
  bool negative = false;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::uint32_t value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint32_t>(s[i] - '0');
    if (value > 0xFFFF) return std::nullopt;
  }
  if (negative && value != 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<TVersion4> ParseVersionLine(std::string_view line) {
  TVersion4 version;
  std::size_t field = 0;
  std::size_t start = 0;
  while (true) {
    if (field == version.fields.size()) return std::nullopt;
    const std::size_t dot = line.find('.', start);
    const std::string_view part =
        line.substr(start, dot == std::string_view::npos ? line.size() - start : dot - start);
    const std::optional<std::uint16_t> value = ParseField(part);
    if (!value) return std::nullopt;
    version.fields[field++] = *value;
    if (dot == std::string_view::npos) return version;
    start = dot + 1;
  }
}

TUpdateReply ParseUpdateReply(std::string_view text) {
  TUpdateReply reply;
  std::size_t pos = 0;
  const std::string_view first = NextLine(text, pos).value_or(std::string_view{});
  reply.versionLine = std::string(first);
  reply.offered = ParseVersionLine(first);
  NextLine(text, pos);  // line 2
  while (reply.changes.size() < kMaxChangeLines) {
    const std::optional<std::string_view> line = NextLine(text, pos);
    if (!line) break;
    const std::string_view change = Trim(*line);
    if (change.empty()) break;
    reply.changes.emplace_back(change);
  }
  return reply;
}

bool OffersNewer(const TUpdateReply& reply, const TVersion4& own) {
  return reply.offered && own.Number() < reply.offered->Number();
}
