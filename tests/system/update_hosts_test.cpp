// The hosts of the site and the update server, and the site's page
// addresses.
#include <gtest/gtest.h>

#include "system/update/update_hosts.h"

namespace {

// Per the cases, these overrides fall back to the default: unset or empty, a port of 0 or above
// 65535, a colon without a port, a missing host, a path, a user part, a blank, a line break, and a
// bracketed address that is malformed or not hexadecimal.
TEST(UpdateHostsTest, AnOverrideIsTakenOnlyWhenItIsAHostAndPort) {
  struct Case {
    const char* override;
    std::string chosen;
  };
  const Case cases[] = {
      {nullptr, "lumoraplayer.org"},        {"mirror.example", "mirror.example"},
      {"127.0.0.1:8080", "127.0.0.1:8080"}, {"[::1]:8080", "[::1]:8080"},
      {"my_host-2.lan", "my_host-2.lan"},   {"", "lumoraplayer.org"},
      {"host:0", "lumoraplayer.org"},       {"host:65536", "lumoraplayer.org"},
      {"host:", "lumoraplayer.org"},        {":80", "lumoraplayer.org"},
      {"host/path", "lumoraplayer.org"},    {"user@host", "lumoraplayer.org"},
      {"host name", "lumoraplayer.org"},    {"host\r\nX: y", "lumoraplayer.org"},
      {"[::1", "lumoraplayer.org"},         {"[zz]", "lumoraplayer.org"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseHost(c.override, "lumoraplayer.org"), c.chosen)
        << (c.override ? c.override : "(unset)");
}

TEST(UpdateHostsTest, SitePages) {
  // The page name goes between /redirect/ and /1/. A host with a port is kept as given.
  EXPECT_EQ(SitePageUrl("lumoraplayer.org", "help"), "http://lumoraplayer.org/redirect/help/1/");
  EXPECT_EQ(SitePageUrl("127.0.0.1:81", "download"), "http://127.0.0.1:81/redirect/download/1/");
}

}  // namespace
