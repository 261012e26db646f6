// Which names are network addresses.
#include <gtest/gtest.h>

#include "platform/text/network_address.h"

// Schemes are matched without regard to case, and only a known scheme directly followed by "://"
// counts. A scheme that is not on the list, a single slash, a separator placed later in a path, or
// no separator at all is not a network address.
TEST(NetworkAddress, OnlyKnownSchemesBeforeTheSeparator) {
  struct Case {
    const char* name;
    bool network;
  };
  const Case cases[] = {
      {"http://host/a.mkv", true},
      {"HTTPS://host/a.mkv", true},
      {"rtsp://cam/live", true},
      {"srt://host:9000", true},
      {"file:///v/a.mkv", false},
      {"/v/a://b.mkv", false},
      {"://host", false},
      {"gopher://host", false},
      {"http:/host", false},
      {"http", false},
      {"", false},
      {"https", false},
  };
  // Streaming the name labels whichever case fails in the test output.
  for (const Case& c : cases) EXPECT_EQ(IsNetworkAddress(c.name), c.network) << c.name;
  EXPECT_TRUE(IsNetworkScheme("RtMp"));
  EXPECT_FALSE(IsNetworkScheme("file"));
}
