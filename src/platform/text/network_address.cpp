/*
 * Tells network addresses from file names: the text before the first "://" must be non-empty and
 * match one of a fixed list of lowercase schemes, whatever the case of the input.
 */
#include "platform/text/network_address.h"

#include <algorithm>

namespace {

constexpr std::string_view kNetworkSchemes[] = {
    "http", "https", "rtmp", "rtmps", "rtmpt", "rtmpe", "rtsp", "rtsps", "mms", "mmsh",
    "mmst", "rtp",   "udp",  "tcp",   "srt",   "ftp",   "sftp", "hls",   "tls"};

// ASCII only: adding 32 maps 'A' to 'Z' onto 'a' to 'z', and every other byte stays as it is.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

bool IsNetworkScheme(std::string_view scheme) {
  return std::any_of(std::begin(kNetworkSchemes), std::end(kNetworkSchemes),
                     [&](std::string_view known) {
                       return known.size() == scheme.size() &&
                              std::equal(known.begin(), known.end(), scheme.begin(),
                                         [](char a, char b) { return a == Lower(b); });
                     });
}

bool IsNetworkAddress(std::string_view name) {
  const std::size_t colon = name.find("://");
  return colon != std::string_view::npos && colon > 0 && IsNetworkScheme(name.substr(0, colon));
}
