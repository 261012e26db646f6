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
  explicit TLoopbackHttp(std::string file);
  explicit TLoopbackHttp(THttpResponder responder);
  ~TLoopbackHttp();
  TLoopbackHttp(const TLoopbackHttp&) = delete;
  TLoopbackHttp& operator=(const TLoopbackHttp&) = delete;

  // Before the first request, for a served file: ignore Range requests, stop
  // sending at a share of the file (announcing the full length), and then
  // drop the connection or hold it open in silence.
  void SetFailure(bool ignoreRange, double cutAt, bool stall) {
    fIgnoreRange = ignoreRange;
    fCutAt = cutAt;
    fStall = stall;
  }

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
  bool fIgnoreRange = false;
  double fCutAt = 1.0;
  bool fStall = false;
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
