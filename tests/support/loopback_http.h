#pragma once
// A minimal HTTP/1.1 server on the loopback interface for the network tests.
// It serves one file (GET and HEAD, with byte ranges), or answers every
// request with what a responder returns: raw response bytes, optionally
// followed by silence on a connection held open until the server ends (a
// server that stalls). One request per connection, on a thread of its own;
// it stops when destroyed.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace etest {

struct THttpAnswer {
  std::string bytes;  // sent as they are
  bool hold = false;  // then keep the connection open, sending nothing
};

// Gets the request's head (request line and headers, without the blank line).
using THttpResponder = std::function<THttpAnswer(const std::string& request)>;

// A complete response with the status line, a Content-Length and `body`.
std::string HttpResponse(int status, const std::string& body, const std::string& headers = {});

class TLoopbackHttp {
 public:
  // ignoreRange: Range requests are answered with the whole file; cutAt:
  // nothing from that share of the file on is sent (the full length is
  // announced), then the connection is dropped, or held open in silence
  // when stall is set.
  explicit TLoopbackHttp(std::string file, bool ignoreRange = false, double cutAt = 1.0,
                         bool stall = false);
  explicit TLoopbackHttp(THttpResponder responder);
  ~TLoopbackHttp();
  TLoopbackHttp(const TLoopbackHttp&) = delete;
  TLoopbackHttp& operator=(const TLoopbackHttp&) = delete;

  // "http://127.0.0.1:PORT/name"
  std::string Url(const std::string& name) const;
  // "127.0.0.1:PORT"
  std::string Host() const;
  int Requests() const { return fRequests; }
  // Waits until `count` requests have arrived, at most `timeout`.
  bool WaitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // The head of the latest request.
  std::string LastRequest() const;

 private:
  void Start();
  void Serve();
  void Answer(int client);
  void AnswerFile(int client, const std::string& request);
  void Hold(int client);

  const std::string fFile;
  const THttpResponder fResponder;
  const bool fIgnoreRange = false;
  const double fCutAt = 1.0;
  const bool fStall = false;
  std::vector<int> fStalled;  // held connections; the server thread's own
  int fListen = -1;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  std::atomic<int> fRequests{0};
  mutable std::mutex fLock;  // guards fLastRequest; fArrived waits on it
  std::condition_variable fArrived;
  std::string fLastRequest;
  std::thread fThread;
};

}  // namespace etest
