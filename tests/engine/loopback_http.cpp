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

// Loops because send may write fewer bytes than asked. MSG_NOSIGNAL makes a write to a closed peer
// an error instead of SIGPIPE, and a zero or negative result gives false.
bool SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TLoopbackHttp::TLoopbackHttp(std::string file, bool ignoreRange, double cutAt, bool stall)
    : fFile(std::move(file)), fIgnoreRange(ignoreRange), fCutAt(cutAt), fStall(stall) {
  fListen = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fListen < 0) throw std::runtime_error("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname reads back below for Url.
  addr.sin_port = 0;
  if (::bind(fListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fListen, 8) != 0)
    throw std::runtime_error("bind");
  socklen_t len = sizeof addr;
  ::getsockname(fListen, reinterpret_cast<sockaddr*>(&addr), &len);
  fPort = ntohs(addr.sin_port);
  // Started last, so the thread sees every field already set.
  fThread = std::thread([this] { Serve(); });
}

TLoopbackHttp::~TLoopbackHttp() {
  fStop = true;
  ::shutdown(fListen, SHUT_RDWR);
  fThread.join();
  ::close(fListen);
}

std::string TLoopbackHttp::Url(const std::string& name) const {
  return "http://127.0.0.1:" + std::to_string(fPort) + "/" + name;
}

void TLoopbackHttp::Serve() {
  while (!fStop) {
    pollfd p{fListen, POLLIN, 0};
    // The timeout bounds how long a stop request waits to be seen.
    if (::poll(&p, 1, 100) <= 0) continue;
    const int client = ::accept(fListen, nullptr, nullptr);
    if (client < 0) continue;
    if (Answer(client))
      ::close(client);
    else
      fStalled.push_back(client);  // left open in silence
  }
  // Stalled connections stay open until the server stops.
  for (int fd : fStalled) ::close(fd);
}

bool TLoopbackHttp::Answer(int client) {
  // The file is read anew for each connection.
  std::ifstream in(fFile, std::ios::binary);
  const std::vector<char> body{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
  std::string pending;
  while (!fStop) {
    std::size_t end = pending.find("\r\n\r\n");
    while (end == std::string::npos) {
      pollfd p{client, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) {
        if (fStop) return true;
        continue;
      }
      char buf[4096];
      const ssize_t n = ::recv(client, buf, sizeof buf, 0);
      if (n <= 0) return true;
      pending.append(buf, static_cast<std::size_t>(n));
      end = pending.find("\r\n\r\n");
    }
    const std::string request = pending.substr(0, end);
    // Bytes after the blank line stay in pending, but the reply below always ends the connection
    // after the first request.
    pending.erase(0, end + 4);
    ++fRequests;
    const bool head = request.rfind("HEAD ", 0) == 0;
    std::size_t first = 0;
    std::size_t last = body.empty() ? 0 : body.size() - 1;
    bool ranged = false;
    const auto range = request.find("Range: bytes=");
    if (range != std::string::npos && !fIgnoreRange) {
      unsigned long long a = 0;
      unsigned long long b = 0;
      const int n = std::sscanf(request.c_str() + range, "Range: bytes=%llu-%llu", &a, &b);
      // A start at or past the end gives a full 200 reply. An end past the end, or an open end
      // such as bytes=200-, keeps last at the final byte. For a 1000-byte file, bytes=200-499
      // serves bytes 200 to 499, which is 300 bytes.
      if (n >= 1 && a < body.size()) {
        ranged = true;
        first = a;
        if (n == 2 && b < body.size()) last = b;
      }
    }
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
    if (!SendAll(client, h.data(), h.size())) return true;
    // The cut is an offset in the whole file, not in the range. With 1000 bytes and cutAt 0.6 it
    // is 600, so a request from 200 sends 400 of its 800 announced bytes, and one from 700 sends
    // none.
    const auto cut = static_cast<std::size_t>(fCutAt * static_cast<double>(body.size()));
    const std::size_t sent = first + length > cut ? (cut > first ? cut - first : 0) : length;
    if (!head && sent > 0 && !SendAll(client, body.data() + first, sent)) return true;
    // A stalled connection stays open without another byte; the server
    // goes on answering new connections.
    if (!head && sent < length && fStall) return false;
    return true;  // one request per connection
  }
  return true;
}

}  // namespace etest
