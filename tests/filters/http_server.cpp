/*
 * Serves files below the root on the loopback interface. The constructor binds an ephemeral port
 * and starts an accept thread that polls every 100 ms to notice fStop, starting one worker per
 * connection. Each worker reads one request header, answers it once and closes the socket. fOpen,
 * guarded by fLock, lists the live sockets so the destructor can shut them down, waking workers
 * blocked in recv, before it joins them.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace fxt {

TTestHttpServer::TTestHttpServer(std::string root, bool silent, TServeFailure failure)
    : fRoot(std::move(root)), fSilent(silent), fFailure(failure) {
  fListen = ::socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  ::setsockopt(fListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, read back by getsockname.
  addr.sin_port = 0;
  ::bind(fListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(fListen, 16);
  socklen_t len = sizeof addr;
  ::getsockname(fListen, reinterpret_cast<sockaddr*>(&addr), &len);
  fPort = ntohs(addr.sin_port);
  fAcceptThread = std::thread([this] { AcceptLoop(); });
}

TTestHttpServer::~TTestHttpServer() {
  // The accept thread is joined first, so fWorkers no longer grows while the open sockets are shut
  // down and the workers joined.
  fStop = true;
  ::shutdown(fListen, SHUT_RDWR);
  fAcceptThread.join();
  {
    std::lock_guard lock(fLock);
    // A shut-down socket makes a blocked recv return, ending the silent and stall loops.
    for (int fd : fOpen) ::shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& t : fWorkers) t.join();
  ::close(fListen);
}

std::string TTestHttpServer::Url(const std::string& name) const {
  return "http://127.0.0.1:" + std::to_string(fPort) + "/" + name;
}

void TTestHttpServer::AcceptLoop() {
  while (!fStop) {
    pollfd p{fListen, POLLIN, 0};
    // The 100 ms timeout lets the loop check fStop again.
    if (::poll(&p, 1, 100) <= 0) continue;
    const int fd = ::accept(fListen, nullptr, nullptr);
    if (fd < 0) continue;
    std::lock_guard lock(fLock);
    fOpen.push_back(fd);
    fWorkers.emplace_back([this, fd] { Serve(fd); });
  }
}

void TTestHttpServer::Serve(int fd) {
  std::string request;
  char buf[4096];
  // Reads up to the blank line that ends the headers; a client that closes first ends the loop
  // with an incomplete request, which gets no answer.
  while (request.find("\r\n\r\n") == std::string::npos && !fStop) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, static_cast<std::size_t>(n));
  }
  // Counts every connection, answered or not.
  ++fRequests;
  if (fSilent) {
    // Hold the connection open without a word until the test ends.
    while (!fStop && ::recv(fd, buf, sizeof buf, 0) > 0) {
    }
  } else if (request.find("\r\n\r\n") != std::string::npos) {
    bool cutShort = false;
    std::istringstream in(request);
    std::string method, path;
    in >> method >> path;
    std::string body;
    std::FILE* file =
        path.find("..") == std::string::npos ? std::fopen((fRoot + path).c_str(), "rb") : nullptr;
    if (file) {
      char chunk[65536];
      std::size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) body.append(chunk, n);
      std::fclose(file);
    }
    std::ostringstream head;
    if (!file) {
      head << "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      body.clear();
    } else {
      // to is the last byte included; for an empty file both bounds are 0.
      std::size_t from = 0, to = body.size() ? body.size() - 1 : 0;
      bool ranged = false;
      const auto r = request.find("Range: bytes=");
      if (r != std::string::npos && !fFailure.ignoreRange) {
        unsigned long long a = 0, b = 0;
        // 13 skips "Range: bytes=". "100-" serves byte 100 to the end, "100-199" serves 100 bytes,
        // and a start at or past the size gets the whole file with 200.
        const int got = std::sscanf(request.c_str() + r + 13, "%llu-%llu", &a, &b);
        if (got >= 1 && a < body.size()) {
          ranged = true;
          from = a;
          if (got == 2) to = std::min<std::size_t>(b, to);
        }
      }
      const std::string part = body.substr(from, to + 1 - from);
      head << (ranged ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n")
           << "Content-Type: application/octet-stream\r\n"
           << (fFailure.ignoreRange ? "" : "Accept-Ranges: bytes\r\n")
           << "Content-Length: " << part.size() << "\r\n";
      if (ranged)
        head << "Content-Range: bytes " << from << "-" << to << "/" << body.size() << "\r\n";
      head << "Connection: close\r\n\r\n";
      // Bytes of the file from the cut on are never sent.
      const auto cut = static_cast<std::size_t>(fFailure.cutAt * static_cast<double>(body.size()));
      cutShort = method != "HEAD" && from + part.size() > cut;
      body = method == "HEAD" ? std::string() : part.substr(0, cut > from ? cut - from : 0);
    }
    const std::string out = head.str() + body;
    std::size_t sent = 0;
    while (sent < out.size() && !fStop) {
      // Sends resume after partial writes; MSG_NOSIGNAL turns a closed client into an error
      // instead of SIGPIPE.
      const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    // Stalls only when bytes were held back, until the client closes or the destructor shuts the
    // socket.
    if (cutShort && fFailure.stall) {
      // Silence on an open connection until the client gives up.
      while (!fStop && ::recv(fd, buf, sizeof buf, 0) > 0) {
      }
    }
  }
  std::lock_guard lock(fLock);
  // Removed before close, so the destructor never shuts down a descriptor number that a new
  // connection has reused.
  fOpen.erase(std::remove(fOpen.begin(), fOpen.end(), fd), fOpen.end());
  ::close(fd);
}

}  // namespace fxt
