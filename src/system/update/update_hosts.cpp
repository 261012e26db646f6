/*
 * Checks host[:port] texts, picks a valid environment override over the built-in host, and builds
 * the site's page addresses.
 */
#include "system/update/update_hosts.h"

#include <cstdlib>

#include "lumora_version.h"

namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

bool IsHexOrColon(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
         c == '.';
}

// Five digits at most keeps the value below 100000, so the unsigned sum cannot overflow; "0" and
// "65536" are both refused.
bool ValidPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

}  // namespace

std::optional<std::string> ValidHost(std::string_view value) {
  if (value.empty() || value.size() > 255) return std::nullopt;
  std::string_view name = value;
  std::string_view rest;
  if (value.front() == '[') {
    const std::size_t close = value.find(']');
    // close < 2 refuses "[]", where the closing bracket sits at position 1 with nothing inside it.
    if (close == std::string_view::npos || close < 2) return std::nullopt;
    for (char c : value.substr(1, close - 1))
      if (!IsHexOrColon(c)) return std::nullopt;
    name = {};
    rest = value.substr(close + 1);
  } else {
    const std::size_t colon = value.find(':');
    if (colon != std::string_view::npos) {
      name = value.substr(0, colon);
      // rest keeps the colon, and only the first colon splits: in "a:1:2" the port text is "1:2",
      // which ValidPort refuses.
      rest = value.substr(colon);
    }
    if (name.empty()) return std::nullopt;
    for (char c : name)
      if (!IsNameChar(c)) return std::nullopt;
  }
  // After a bracketed address, anything other than ":port" fails: "[::1]x" is refused.
  if (!rest.empty() && (rest.front() != ':' || !ValidPort(rest.substr(1)))) return std::nullopt;
  return std::string(value);
}

std::string ChooseHost(const char* override, std::string_view builtIn) {
  // An invalid override is ignored without any notice, and the built-in host is used.
  if (override != nullptr)
    if (std::optional<std::string> host = ValidHost(override)) return *host;
  return std::string(builtIn);
}

std::string SiteHost() { return ChooseHost(std::getenv("LUMORA_SITE_HOST"), LUMORA_SITE_HOST); }

std::string UpdateHost() {
  return ChooseHost(std::getenv("LUMORA_UPDATE_HOST"), LUMORA_UPDATE_HOST);
}

std::string AgentName() { return LUMORA_AGENT_NAME; }

std::string SitePageUrl(std::string_view host, std::string_view topic) {
  return "http://" + std::string(host) + "/redirect/" + std::string(topic) + "/1/";
}
