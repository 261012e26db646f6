#pragma once
// A program version of four 16-bit fields (major, minor, release, build),
// ordered as one 64-bit number with the major field in the highest bits.

#include <array>
#include <cstdint>
#include <string>

struct TVersion4 {
  std::array<std::uint16_t, 4> fields{};

  // major << 48 | minor << 32 | release << 16 | build.
  std::uint64_t Number() const;
  // The fields in decimal joined by ".": "3.4.0.12".
  std::string Text() const;
  bool operator==(const TVersion4&) const = default;
};

// This program's own version, as the build set it.
TVersion4 OwnVersion();
