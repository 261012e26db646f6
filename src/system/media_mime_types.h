#pragma once
// The MIME types of the media tables' extensions, as the desktop's shared
// MIME database names them: what the program's desktop entry says it opens.

#include <string>
#include <string_view>
#include <vector>

// The types of one extension of the media tables (lower case, without the
// dot); empty for an extension the MIME database has no type for, and for
// one that is not in the tables.
std::vector<std::string> MimeTypesOfExtension(std::string_view ext);

// Every type of every extension of the video and then the audio table, each
// once, in table order.
std::vector<std::string> MediaMimeTypes();

// MediaMimeTypes() as a desktop entry's MimeType value: each followed by ";".
std::string DesktopEntryMimeTypes();
