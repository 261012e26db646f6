#pragma once
// A raw client of the instance socket, for sending what no forwarder sends.

#include <cstdint>
#include <string>

// The 12-byte header of a forwarded message with any dwData and cbData.
std::string ForwardHeader(std::uint64_t dwData, std::uint32_t cbData);

// Connects to the socket at `path`, sends `bytes` (ending its sending when
// `endSending`) and tells whether the server dropped the connection without
// an answer. A failed connect or no reaction within 20 s is a test failure.
bool DroppedWithoutAnswer(const std::string& path, const std::string& bytes, bool endSending);
