// lumora-desktop-entry TEMPLATE OUTPUT: writes the program's desktop entry
// from its template, with the MIME types of the media tables in place of
// @MIME_TYPES@. Run at build time.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "system/media_mime_types.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lumora-desktop-entry TEMPLATE OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "lumora-desktop-entry: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string entry = text.str();
  const std::string marker = "@MIME_TYPES@";
  const std::size_t at = entry.find(marker);
  if (at == std::string::npos) {
    std::fprintf(stderr, "lumora-desktop-entry: %s has no %s\n", argv[1], marker.c_str());
    return 1;
  }
  entry.replace(at, marker.size(), DesktopEntryMimeTypes());
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << entry;
  out.close();
  if (!out) {
    std::fprintf(stderr, "lumora-desktop-entry: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
