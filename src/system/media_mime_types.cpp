/*
 * Maps media file extensions to the MIME types of the shared MIME database, for the desktop
 * entry's MimeType list. A fixed table pairs each extension with zero or more types joined by ";".
 * MimeTypesOfExtension splits one entry. MediaMimeTypes walks the video table and then the audio
 * table, looks up each extension and keeps each type at its first occurrence, and
 * DesktopEntryMimeTypes joins that list into one value.
 */
#include "system/media_mime_types.h"

#include <algorithm>
#include <array>

#include "system/media_types.h"

namespace {

struct ExtensionTypes {
  std::string_view ext;
  std::string_view types;  // separated by ";"; empty: no registered type
};

// Every extension of both media tables. Extensions of formats the shared
// MIME database does not know (and that files are not commonly named with)
// have no type: such files still open through the playlist and the open
// dialog, only the desktop does not offer the program for them.
constexpr std::array<ExtensionTypes, 61> kTypes{{
    // video
    {"3gp", "video/3gpp"},
    {"asf", "video/x-ms-asf;application/vnd.ms-asf"},
    {"avchd", ""},
    {"avi", "video/x-msvideo"},
    {"avs", ""},
    {"bink", ""},
    {"cavsvideo", ""},
    {"divx", "video/x-msvideo"},
    {"dv", "video/dv"},
    {"flv", "video/x-flv"},
    {"gif", "image/gif"},
    {"hdv", ""},
    {"matroska", "video/x-matroska"},
    {"m1v", "video/mpeg"},
    {"m2v", "video/mpeg"},
    {"m2ts", "video/mp2t"},
    {"m4v", "video/mp4"},
    {"mkv", "video/x-matroska"},
    {"mod", "video/mpeg"},
    {"mov", "video/quicktime"},
    {"mp4", "video/mp4"},
    {"mpg", "video/mpeg"},
    {"mpeg", "video/mpeg"},
    {"mpegts", "video/mp2t"},
    {"mpeg-ts", "video/mp2t"},
    {"mts", "video/mp2t"},
    {"rm", "application/vnd.rn-realmedia"},
    {"str", ""},
    {"ts", "video/mp2t"},
    {"tp", "video/mp2t"},
    {"vcr", ""},
    {"vob", "video/mpeg"},
    {"wmv", "video/x-ms-wmv"},
    {"webm", "video/webm"},
    {"xmv", ""},
    // audio
    {"3ga", "video/3gpp"},
    {"3gpp", "video/3gpp"},
    {"aac", "audio/aac"},
    {"ac3", "audio/ac3"},
    {"aiff", "audio/x-aiff"},
    {"alaw", ""},
    {"amr", "audio/AMR"},
    {"ape", "audio/x-ape"},
    {"awb", "audio/AMR-WB"},
    {"caf", "audio/x-caf"},
    {"dts", "audio/vnd.dts"},
    {"dtshd", "audio/vnd.dts.hd"},
    {"eac3", "audio/eac3"},
    {"flac", "audio/flac"},
    {"m4a", "audio/mp4"},
    {"mp3", "audio/mpeg"},
    {"mpc", "audio/x-musepack"},
    {"mpc8", "audio/x-musepack"},
    {"ogg", "audio/ogg;video/ogg;audio/x-vorbis+ogg"},
    {"ra", "audio/vnd.rn-realaudio"},
    {"tta", "audio/x-tta"},
    {"wav", "audio/x-wav"},
    {"wv", "audio/x-wavpack"},
    {"xa", ""},
    {"xwma", ""},
    {"m3u", "audio/x-mpegurl"},
}};

}  // namespace

std::vector<std::string> MimeTypesOfExtension(std::string_view ext) {
  std::vector<std::string> out;
  for (const ExtensionTypes& e : kTypes) {
    // Matching is exact and case-sensitive, and only the first entry with that extension is used.
    if (e.ext != ext) continue;
    std::string_view rest = e.types;
    while (!rest.empty()) {
      const std::size_t semi = rest.find(';');
      out.emplace_back(rest.substr(0, semi));
      // Splitting "audio/ogg;video/ogg;audio/x-vorbis+ogg" this way yields three types, and an
      // empty types string yields none.
      rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    }
    break;
  }
  return out;
}

std::vector<std::string> MediaMimeTypes() {
  std::vector<std::string> out;
  // A type shared by several extensions, such as video/mpeg, is kept once, at the place where it
  // first appears.
  for (const auto table : {VideoMediaTypes(), AudioMediaTypes()})
    for (const MediaType& type : table)
      for (std::string& mime : MimeTypesOfExtension(type.Ext))
        if (std::find(out.begin(), out.end(), mime) == out.end()) out.push_back(std::move(mime));
  return out;
}

std::string DesktopEntryMimeTypes() {
  std::string value;
  // Every type, the last one included, gets a trailing ";", so types a and b give "a;b;", and no
  // types give an empty value.
  for (const std::string& mime : MediaMimeTypes()) value += mime + ";";
  return value;
}
