#pragma once
// HttpGetText: a plain HTTP/1.1 GET of one path from a host[:port] (port 80
// when none is given), as the update check needs it. It goes direct (no
// proxy), asks caches not to answer (Pragma and Cache-Control "no-cache"),
// follows at most ten redirects and only to http addresses, and answers the
// body of a 200 reply. Every other outcome answers empty: another status, a
// connection that fails or closes before the announced length, a body
// larger than the limit, a time-out, a cancel.
//
// Blocks the calling thread for the transfer; runs on any thread (each call
// has its own handles, released in every case).

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

class THttpCancel;

struct THttpOptions {
  std::string agent;
  // A larger body is no answer.
  std::size_t maxBody = 64 * 1024;
  // Connecting (name lookup included) and waiting for data: the defaults are
  // the ones of the system HTTP client this check was first written for.
  std::chrono::milliseconds connectTimeout{60000};
  std::chrono::milliseconds receiveTimeout{30000};
};

std::string HttpGetText(std::string_view host, std::string_view path, const THttpOptions& options,
                        THttpCancel* cancel = nullptr);
