#pragma once
// A minimal HTTP/1.1 server on the loopback interface serving one file,
// with byte ranges, for the network-address tests. It answers GET and HEAD
// on a thread of its own, one request per connection, and stops when
// destroyed. SetFailure makes it ignore Range requests, or stop sending at a
// share of the file (announcing the full length) and then drop the
// connection or hold it open in silence.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace etest {

class TLoopbackHttp {
 public:
  explicit TLoopbackHttp(std::string file);
  ~TLoopbackHttp();
  TLoopbackHttp(const TLoopbackHttp&) = delete;
  TLoopbackHttp& operator=(const TLoopbackHttp&) = delete;

  // Before the first request.
  void SetFailure(bool ignoreRange, double cutAt, bool stall) {
    fIgnoreRange = ignoreRange;
    fCutAt = cutAt;
    fStall = stall;
  }

  // "http://127.0.0.1:PORT/name"
  std::string Url(const std::string& name) const;
  int Requests() const { return fRequests; }

 private:
  void Serve();
  // False when the connection is to be left open (a stall).
  bool Answer(int client);

  const std::string fFile;
  bool fIgnoreRange = false;
  double fCutAt = 1.0;
  bool fStall = false;
  int fListen = -1;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  std::atomic<int> fRequests{0};
  std::vector<int> fStalled;  // the serving thread's
  std::thread fThread;
};

}  // namespace etest
