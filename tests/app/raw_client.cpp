/*
 * Gives tests direct access to the instance socket: one helper builds a forwarded-message header,
 * and the other connects, sends arbitrary bytes and watches how the server reacts.
 */
#include "raw_client.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

#include "app/instance/forwarded_message.h"
#include "app/instance/unique_fd.h"

std::string ForwardHeader(std::uint64_t dwData, std::uint32_t cbData) {
  std::string h(kForwardHeaderSize, '\0');
  // Both fields are little-endian: dwData fills bytes 0 to 7 and cbData bytes 8 to 11, so cbData
  // 0x0102 gives bytes 0x02, 0x01, 0, 0.
  for (int i = 0; i < 8; ++i) h[i] = static_cast<char>((dwData >> (8 * i)) & 0xFF);
  for (int i = 0; i < 4; ++i) h[8 + i] = static_cast<char>((cbData >> (8 * i)) & 0xFF);
  return h;
}

bool DroppedWithoutAnswer(const std::string& path, const std::string& bytes, bool endSending) {
  TUniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The copy includes the terminating NUL, so `path` must fit in sun_path with room for it.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ADD_FAILURE() << "connect: " << std::strerror(errno);
    return false;
  }
  // The server may drop the client before all of it has gone out.
  ::send(fd.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (endSending) ::shutdown(fd.Get(), SHUT_WR);
  pollfd pfd{fd.Get(), POLLIN, 0};
  if (::poll(&pfd, 1, 20'000) != 1) {
    ADD_FAILURE() << "the server neither answered nor dropped the client";
    return false;
  }
  char answer = 0;
  // End of file or an error such as a reset counts as dropped; any received byte is an answer.
  return ::recv(fd.Get(), &answer, 1, 0) <= 0;
}
