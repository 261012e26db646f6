/*
 * Fetches one small text document over plain HTTP with libcurl's multi interface, so that a
 * THttpCancel can interrupt it. RAII wrappers free the curl handles and the header list, take the
 * easy handle back out of the multi handle and detach the cancel signal on every return path. The
 * loop alternates curl_multi_perform with a one-second curl_multi_poll. The body is returned only
 * on a clean finish with a body within maxBody and status 200; every other outcome gives an empty
 * string.
 */
#include "system/update/http_get_text.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "system/update/http_cancel.h"

namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using TEasy = std::unique_ptr<CURL, EasyDeleter>;
using TMulti = std::unique_ptr<CURLM, MultiDeleter>;
using TList = std::unique_ptr<curl_slist, ListDeleter>;

// The easy handle stays in the multi handle while the transfer runs; this
// takes it out again before either is released.
class TMultiMember {
 public:
  TMultiMember(CURLM* multi, CURL* easy) : fMulti(multi), fEasy(easy) {
    fAdded = curl_multi_add_handle(multi, easy) == CURLM_OK;
  }
  ~TMultiMember() {
    if (fAdded) curl_multi_remove_handle(fMulti, fEasy);
  }
  TMultiMember(const TMultiMember&) = delete;
  TMultiMember& operator=(const TMultiMember&) = delete;
  bool Added() const { return fAdded; }

 private:
  CURLM* fMulti;
  CURL* fEasy;
  bool fAdded = false;
};

class TAttachment {
 public:
  TAttachment(THttpCancel* cancel, CURLM* multi) : fCancel(cancel) {
    // Without a cancel object there is nothing to attach, so the transfer goes ahead; Detach is
    // later called only if Attach succeeded.
    fAttached = !cancel || cancel->Attach(multi);
  }
  ~TAttachment() {
    if (fCancel && fAttached) fCancel->Detach();
  }
  TAttachment(const TAttachment&) = delete;
  TAttachment& operator=(const TAttachment&) = delete;
  bool Attached() const { return fAttached; }

 private:
  THttpCancel* fCancel;
  bool fAttached = false;
};

struct TBody {
  std::string data;
  std::size_t limit = 0;
  bool tooLarge = false;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<TBody*>(user);
  const std::size_t bytes = size * count;
  // data never grows past limit, so this subtraction cannot wrap. Example: with limit 100 and 90
  // bytes held, a 20-byte chunk is refused, and returning 0 makes libcurl stop with a write error.
  if (bytes > body->limit - body->data.size()) {
    body->tooLarge = true;
    return 0;  // ends the transfer with an error
  }
  body->data.append(data, bytes);
  return bytes;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long Seconds(std::chrono::milliseconds ms) {
  // Rounds up to whole seconds, with a minimum of 1: 1500 ms gives 2, and 0 ms gives 1.
  return static_cast<long>(std::max<std::chrono::milliseconds::rep>(1, (ms.count() + 999) / 1000));
}

}  // namespace

std::string HttpGetText(std::string_view host, std::string_view path, const THttpOptions& options,
                        THttpCancel* cancel) {
  GlobalInit();
  // Declared first, released last: the handles use both until their end.
  TList headers;
  TBody body;
  body.limit = options.maxBody;
  // "Accept:" with no value makes libcurl leave out its default Accept header.
  for (const char* header : {"Pragma: no-cache", "Cache-Control: no-cache", "Accept:"}) {
    curl_slist* more = curl_slist_append(headers.get(), header);
    if (!more) return {};
    // On success the returned pointer is the head of the list that holds the old nodes, so the old
    // head is released without being freed before the new head is taken. On failure, headers still
    // frees what was built so far.
    static_cast<void>(headers.release());
    headers.reset(more);
  }
  const std::string url = "http://" + std::string(host) + std::string(path);
  TEasy easy(curl_easy_init());
  TMulti multi(curl_multi_init());
  if (!easy || !multi) return {};
  CURL* e = easy.get();
  bool set = curl_easy_setopt(e, CURLOPT_URL, url.c_str()) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http") == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_USERAGENT, options.agent.c_str()) == CURLE_OK;
  // An empty proxy together with NOPROXY "*" keeps any proxy from the environment out of this
  // request.
  set = set && curl_easy_setopt(e, CURLOPT_PROXY, "") == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_NOPROXY, "*") == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                                static_cast<long>(options.connectTimeout.count())) == CURLE_OK;
  // No data for the receive time-out ends the transfer.
  set = set && curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
  set = set &&
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, Seconds(options.receiveTimeout)) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_WRITEDATA, &body) == CURLE_OK;
  if (!set) return {};

  // The attachment and the member are declared after easy and multi, so they are destroyed first.
  // The easy handle therefore leaves the multi handle, and the cancel is detached, before either
  // handle is cleaned up.
  const TAttachment attachment(cancel, multi.get());
  if (!attachment.Attached()) return {};
  const TMultiMember member(multi.get(), e);
  if (!member.Added()) return {};
  int running = 1;
  while (running > 0) {
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) return {};
    if (running == 0) break;
    // Waits at most one second; the curl_multi_wakeup in Cancel ends the wait at once, and the
    // flag is checked right after.
    if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) return {};
    if (cancel && cancel->Cancelled()) return {};
  }
  int left = 0;
  CURLcode result = CURLE_FAILED_INIT;
  while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left))
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) result = msg->data.result;
  if (result != CURLE_OK || body.tooLarge) return {};
  long status = 404;
  if (curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) status = 404;
  // Redirects were already followed, so this is the final response's status. An empty 200 body
  // looks the same to the caller as a failure.
  if (status != 200) return {};
  return std::move(body.data);
}
