// HttpGetText against a server of the test's own on loopback: what it asks,
// what counts as an answer, and servers that misbehave.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "loopback_http.h"
#include "system/update/http_cancel.h"
#include "system/update/http_get_text.h"

namespace {

using etest::HttpResponse;
using etest::THttpAnswer;
using etest::TLoopbackHttp;

// Every request in this file sends this agent name. The first test checks that it reaches the
// server as given.
THttpOptions Options() {
  THttpOptions options;
  options.agent = "Lumora Test Agent";
  return options;
}

TEST(HttpGetTextTest, APlainGetWithNoCacheAndTheAgentName) {
  TLoopbackHttp server(
      [](const std::string&) { return THttpAnswer{HttpResponse(200, "3.4.0.0\r\n")}; });
  EXPECT_EQ(HttpGetText(server.Host(), "/1.txt", Options()), "3.4.0.0\r\n");
  // The added CRLF lets the last header line match too, since each search below expects a line
  // ending in CRLF.
  const std::string request = server.LastRequest() + "\r\n";
  // rfind at position 0 only tests for a prefix, so the request line must come first.
  EXPECT_EQ(request.rfind("GET /1.txt HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("User-Agent: Lumora Test Agent\r\n"), std::string::npos);
  EXPECT_NE(request.find("Pragma: no-cache\r\n"), std::string::npos);
  EXPECT_NE(request.find("Cache-Control: no-cache\r\n"), std::string::npos);
}

TEST(HttpGetTextTest, RepliesThatAreNoAnswer) {
  // One byte more than the 64 KiB body that the "limit" case still accepts.
  const std::string big(64 * 1024 + 1, 'x');
  struct Case {
    const char* what;
    std::string response;
    std::string body;
  };
  // Only a 200 with a complete body of at most 64 KiB yields text. Any other status, an empty
  // body, a body cut short of its Content-Length, a body over the limit with or without a length,
  // and a reply that is not HTTP all give the empty string.
  const Case cases[] = {
      {"not found", HttpResponse(404, "3.4.0.0\r\n"), ""},
      {"server error", HttpResponse(500, "3.4.0.0\r\n"), ""},
      {"no content", HttpResponse(204, ""), ""},
      {"empty", HttpResponse(200, ""), ""},
      {"limit", HttpResponse(200, std::string(64 * 1024, 'x')), std::string(64 * 1024, 'x')},
      {"over the limit", HttpResponse(200, big), ""},
      {"over the limit, no length",
       "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(10 * 1024 * 1024, 'x'), ""},
      {"closed mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n3.4.0.0\r\n", ""},
      {"no HTTP", "SSH-2.0-OpenSSH\r\n", ""},
      {"binary", std::string("\x00\x01\x02\xff\r\n\r\n", 8), ""},
  };
  for (const Case& c : cases) {
    // A fresh server for each case, so each one answers only with its own reply.
    TLoopbackHttp server([&](const std::string&) { return THttpAnswer{c.response}; });
    EXPECT_EQ(HttpGetText(server.Host(), "/1.txt", Options()), c.body) << c.what;
  }
}

TEST(HttpGetTextTest, RedirectsAreFollowedButALoopIsNoAnswer) {
  // Redirects to the very path it was asked for, endlessly.
  TLoopbackHttp loop([](const std::string&) {
    return THttpAnswer{HttpResponse(302, "", "Location: /1.txt\r\n")};
  });
  EXPECT_EQ(HttpGetText(loop.Host(), "/1.txt", Options()), "");
  // The redirects are followed only a bounded number of times. The test allows at most 11 requests
  // before the empty result.
  EXPECT_LE(loop.Requests(), 11);

  // A 301 to another path is followed, and that path's body is the result.
  TLoopbackHttp moved([](const std::string& request) {
    if (request.rfind("GET /1.txt ", 0) == 0)
      return THttpAnswer{HttpResponse(301, "", "Location: /2.txt\r\n")};
    return THttpAnswer{HttpResponse(200, "3.4.0.0\r\n")};
  });
  EXPECT_EQ(HttpGetText(moved.Host(), "/1.txt", Options()), "3.4.0.0\r\n");

  // Only to plain http addresses.
  TLoopbackHttp elsewhere([](const std::string&) {
    // A Location whose scheme is not http is not followed, so the result is empty.
    return THttpAnswer{HttpResponse(302, "", "Location: file:///etc/passwd\r\n")};
  });
  EXPECT_EQ(HttpGetText(elsewhere.Host(), "/1.txt", Options()), "");
}

TEST(HttpGetTextTest, NobodyListening) {
  std::string host;
  {
    // The server ends with this block, leaving a loopback address that nobody accepts on.
    TLoopbackHttp gone([](const std::string&) { return THttpAnswer{}; });
    host = gone.Host();
  }
  EXPECT_EQ(HttpGetText(host, "/1.txt", Options()), "");
}

TEST(HttpGetTextTest, ACancelEndsAStalledTransferAtOnce) {
  // This answer leaves the transfer stalled, so only the cancel can end it.
  TLoopbackHttp server([](const std::string&) { return THttpAnswer{"", true}; });
  THttpCancel cancel;
  auto result = std::async(
      std::launch::async, [&] { return HttpGetText(server.Host(), "/1.txt", Options(), &cancel); });
  // Cancels only once the request has reached the server, so the cancel interrupts a transfer in
  // progress rather than one not yet started.
  ASSERT_TRUE(server.WaitForRequests(1));
  cancel.Cancel();
  EXPECT_EQ(result.get(), "");
  // A cancelled token makes no further request.
  EXPECT_EQ(HttpGetText(server.Host(), "/1.txt", Options(), &cancel), "");
  // Still one request: the already cancelled token stops the second call before it asks the
  // server.
  EXPECT_EQ(server.Requests(), 1);
}

TEST(HttpGetTextTest, AServerThatStallsIsGivenUpAfterTheReceiveTimeOut) {
  TLoopbackHttp server([](const std::string&) {
    // The header promises 10 bytes but only 3 follow, and then the server stalls. With the receive
    // time-out cut to a second, the call gives up and returns empty.
    return THttpAnswer{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n3.4", true};
  });
  THttpOptions options = Options();
  options.receiveTimeout = std::chrono::milliseconds(1000);
  EXPECT_EQ(HttpGetText(server.Host(), "/1.txt", options), "");
}

}  // namespace
