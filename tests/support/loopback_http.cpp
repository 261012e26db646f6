#include "loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace etest {

namespace {

bool SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // send can write less than asked, hence the loop. MSG_NOSIGNAL turns a closed peer into an
    // error return instead of SIGPIPE.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// The reason phrase is always "Status". Extra headers go before Content-Length, so each must end
// in CRLF.
std::string HttpResponse(int status, const std::string& body, const std::string& headers) {
  return "HTTP/1.1 " + std::to_string(status) + " Status\r\nConnection: close\r\n" + headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TLoopbackHttp::TLoopbackHttp(std::string file, bool ignoreRange, double cutAt, bool stall)
    : fFile(std::move(file)), fIgnoreRange(ignoreRange), fCutAt(cutAt), fStall(stall) {
  Start();
}

TLoopbackHttp::TLoopbackHttp(THttpResponder responder) : fResponder(std::move(responder)) {
  Start();
}

void TLoopbackHttp::Start() {
  fListen = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fListen < 0) throw std::runtime_error("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname reads the chosen port back.
  addr.sin_port = 0;
  if (::bind(fListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fListen, 8) != 0)
    throw std::runtime_error("bind");
  socklen_t len = sizeof addr;
  ::getsockname(fListen, reinterpret_cast<sockaddr*>(&addr), &len);
  fPort = ntohs(addr.sin_port);
  // Started after fPort is set, so Url and Host are valid once the constructor returns.
  fThread = std::thread([this] { Serve(); });
}

TLoopbackHttp::~TLoopbackHttp() {
  // Set before shutdown. Serve's 100 ms poll rechecks it, and join waits before the listening
  // socket is closed.
  fStop = true;
  ::shutdown(fListen, SHUT_RDWR);
  fThread.join();
  ::close(fListen);
}

std::string TLoopbackHttp::Url(const std::string& name) const {
  return "http://" + Host() + "/" + name;
}

std::string TLoopbackHttp::Host() const { return "127.0.0.1:" + std::to_string(fPort); }

bool TLoopbackHttp::WaitForRequests(int count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(fLock);
  // The predicate covers requests counted before the wait and spurious wake-ups.
  return fArrived.wait_for(lock, timeout, [&] { return fRequests >= count; });
}

std::string TLoopbackHttp::LastRequest() const {
  const std::lock_guard<std::mutex> lock(fLock);
  return fLastRequest;
}

// A held connection stays open in silence until the server ends; the server
// goes on answering new connections meanwhile.
void TLoopbackHttp::Hold(int client) { fStalled.push_back(client); }

void TLoopbackHttp::Serve() {
  while (!fStop) {
    pollfd p{fListen, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const int client = ::accept(fListen, nullptr, nullptr);
    if (client < 0) continue;
    // If Answer held the connection, fStalled grew, and the socket must stay open.
    const std::size_t held = fStalled.size();
    Answer(client);
    if (fStalled.size() == held) ::close(client);
  }
  for (int fd : fStalled) ::close(fd);
}

void TLoopbackHttp::Answer(int client) {
  std::string pending;
  std::size_t end = pending.find("\r\n\r\n");
  while (end == std::string::npos) {
    pollfd p{client, POLLIN, 0};
    // A quiet connection is given up only when the server stops.
    if (::poll(&p, 1, 100) <= 0) {
      if (fStop) return;
      continue;
    }
    char buf[4096];
    const ssize_t n = ::recv(client, buf, sizeof buf, 0);
    // A peer that closes before a full head gets no answer and is not counted.
    if (n <= 0) return;
    pending.append(buf, static_cast<std::size_t>(n));
    end = pending.find("\r\n\r\n");
  }
  // The head excludes the blank line; any body bytes after it are ignored.
  const std::string request = pending.substr(0, end);
  {
    const std::lock_guard<std::mutex> lock(fLock);
    fLastRequest = request;
    // Counted under fLock, so a waiter cannot check the count and miss this notify.
    ++fRequests;
  }
  fArrived.notify_all();
  if (!fResponder) {
    AnswerFile(client, request);
    return;
  }
  const THttpAnswer answer = fResponder(request);
  if (!SendAll(client, answer.bytes.data(), answer.bytes.size())) return;
  if (answer.hold) Hold(client);
}

void TLoopbackHttp::AnswerFile(int client, const std::string& request) {
  std::ifstream in(fFile, std::ios::binary);
  const std::vector<char> body{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
  const bool head = request.rfind("HEAD ", 0) == 0;
  std::size_t first = 0;
  std::size_t last = body.empty() ? 0 : body.size() - 1;
  bool ranged = false;
  const auto range = request.find("Range: bytes=");
  if (range != std::string::npos && !fIgnoreRange) {
    unsigned long long a = 0;
    unsigned long long b = 0;
    // "bytes=100-" reads one number and serves to the end of the file. A start past the file gives
    // a plain 200, and an end past it keeps the last byte.
    const int n = std::sscanf(request.c_str() + range, "Range: bytes=%llu-%llu", &a, &b);
    if (n >= 1 && a < body.size()) {
      ranged = true;
      first = a;
      if (n == 2 && b < body.size()) last = b;
    }
  }
  // The range is inclusive: 100–999 of a 1000-byte file is 900 bytes.
  const std::size_t length = body.empty() ? 0 : last - first + 1;
  std::ostringstream head_;
  head_ << (ranged ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n")
        << "Content-Type: application/octet-stream\r\n"
        << (fIgnoreRange ? "" : "Accept-Ranges: bytes\r\n") << "Connection: close\r\n"
        << "Content-Length: " << length << "\r\n";
  if (ranged)
    head_ << "Content-Range: bytes " << first << "-" << last << "/" << body.size() << "\r\n";
  head_ << "\r\n";
  const std::string h = head_.str();
  if (!SendAll(client, h.data(), h.size())) return;
  // A failure given at construction: the body ends at a share of the file, then
  // the connection drops or stalls.
  const auto cut = static_cast<std::size_t>(fCutAt * static_cast<double>(body.size()));
  // The body stops at the cut offset. With 1000 bytes and cutAt 0.5 the cut is 500: a range from
  // 100 sends 400 bytes, a range from 600 sends none. Content-Length still announces the full
  // length.
  const std::size_t sent = first + length > cut ? (cut > first ? cut - first : 0) : length;
  if (!head && sent > 0 && !SendAll(client, body.data() + first, sent)) return;
  // Held only when the body came up short and stalling was asked for.
  if (!head && sent < length && fStall) Hold(client);
}

}  // namespace etest
