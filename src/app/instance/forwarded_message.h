#pragma once
// A forwarded WM_COPYDATA as it travels on the instance socket: a 12-byte
// header, dwData as a 64-bit and cbData as a 32-bit little-endian number,
// then cbData bytes of data. A command line's data is its UTF-16LE text and a
// terminating zero, so cbData = (units + 1) * 2.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::size_t kForwardHeaderSize = 12;

struct TForwardHeader {
  std::uint64_t dwData = 0;
  std::uint32_t cbData = 0;
};

// Header and data of `line` tagged CommandLineTag.
std::string EncodeForwardedLine(std::u16string_view line);

TForwardHeader DecodeForwardHeader(const unsigned char (&bytes)[kForwardHeaderSize]);

// Whether a receiver takes data of this size: even, at least the terminating
// zero, at most kMaxForwardedBytes.
bool IsAcceptableDataSize(std::uint32_t cbData);

// The UTF-16LE units of `bytes` (an even count) in native order, opaque: the
// text is not checked, lone surrogates pass.
std::u16string DecodeUtf16Le(std::string_view bytes);
