/*
 * Whole files as raw bytes for the tests: a file that cannot be opened reads as an empty vector,
 * and a write replaces any earlier content.
 */
#include "fixtures.h"

#include <fstream>
#include <iterator>

namespace fxt {

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

}  // namespace fxt
