/*
 * Builds and parses the byte form of a forwarded command line. EncodeForwardedLine writes the
 * header and then the UTF-16LE text. A receiver decodes the 12-byte header, checks cbData with
 * IsAcceptableDataSize and then converts the data with DecodeUtf16Le.
 */
#include "app/instance/forwarded_message.h"

#include "app/instance/instance_messages.h"

namespace {

// Writes the least significant byte first.
void PutLe(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t GetLe(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  // Reads from the last byte down, so the bytes {6, 0, 0, 0} give 6.
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

std::string EncodeForwardedLine(std::u16string_view line) {
  std::string out;
  // Example: "ab" gives cbData (2 + 1) * 2 = 6 and 18 bytes in all.
  const std::uint64_t cbData = (static_cast<std::uint64_t>(line.size()) + 1) * 2;
  out.reserve(kForwardHeaderSize + cbData);
  PutLe(out, CommandLineTag, 8);
  PutLe(out, cbData, 4);
  for (char16_t unit : line) PutLe(out, unit, 2);
  PutLe(out, 0, 2);
  return out;
}

TForwardHeader DecodeForwardHeader(const unsigned char (&bytes)[kForwardHeaderSize]) {
  TForwardHeader header;
  header.dwData = GetLe(bytes, 8);
  header.cbData = static_cast<std::uint32_t>(GetLe(bytes + 8, 4));
  return header;
}

bool IsAcceptableDataSize(std::uint32_t cbData) {
  // The minimum of 2 is a line holding only the terminating zero.
  return cbData >= 2 && cbData % 2 == 0 && cbData <= kMaxForwardedBytes;
}

std::u16string DecodeUtf16Le(std::string_view bytes) {
  // An odd trailing byte is dropped by the halving.
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto lo = static_cast<unsigned char>(bytes[2 * i]);
    const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(lo | (hi << 8));
  }
  return units;
}
