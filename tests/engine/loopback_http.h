#pragma once
// A minimal HTTP/1.1 server on the loopback interface serving one file,
// with byte ranges, for the network-address tests. It answers GET and HEAD
// on a thread of its own, one request per connection, and stops when
// destroyed. It can be made to ignore Range requests, or stop sending at a
// share of the file (announcing the full length) and then drop the
// connection or hold it open in silence.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace etest {

class TLoopbackHttp {
 public:
  // ignoreRange: Range requests are answered with the whole file; cutAt:
  // nothing from that share of the file on is sent (the full length is
  // announced), then the connection is dropped, or held open in silence
  // when stall is set.
  explicit TLoopbackHttp(std::string file, bool ignoreRange = false, double cutAt = 1.0,
                         bool stall = false);
  ~TLoopbackHttp();
  TLoopbackHttp(const TLoopbackHttp&) = delete;
  TLoopbackHttp& operator=(const TLoopbackHttp&) = delete;

  // "http://127.0.0.1:PORT/name"
  std::string Url(const std::string& name) const;
  int Requests() const { return fRequests; }

 private:
  void Serve();
  // False when the connection is to be left open (a stall).
  bool Answer(int client);

  const std::string fFile;
  const bool fIgnoreRange;
  const double fCutAt;
  const bool fStall;
  int fListen = -1;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  std::atomic<int> fRequests{0};
  std::vector<int> fStalled;  // the serving thread's
  std::thread fThread;
};

}  // namespace etest
