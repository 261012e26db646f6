/*
 * Turns the four fields into one ordered number and into text, and gives the build's own version.
 */
#include "system/update/version4.h"

#include "lumora_version.h"

std::uint64_t TVersion4::Number() const {
  std::uint64_t n = 0;
  for (std::uint16_t f : fields) n = n << 16 | f;
  return n;
}

std::string TVersion4::Text() const {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += '.';
    text += std::to_string(fields[i]);
  }
  return text;
}

TVersion4 OwnVersion() {
  return TVersion4{
      {LUMORA_VERSION_MAJOR, LUMORA_VERSION_MINOR, LUMORA_VERSION_PATCH, LUMORA_VERSION_TWEAK}};
}
