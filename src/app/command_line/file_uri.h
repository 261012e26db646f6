#pragma once
// file:// URIs and paths. The desktop starts the program with URIs (its
// entry says `lumora %U`); the playlist takes paths, and network addresses
// as they are.

#include <optional>
#include <string>
#include <string_view>

// The local path of a file URI ("file:///a%20b.mkv", "file://localhost/x",
// "file:/x"; the scheme in any case), percent escapes decoded and a query or
// fragment dropped. Nullopt for anything else: another scheme, a plain path,
// a file URI of another host, a malformed escape, an escaped zero byte, or a
// path that is not absolute.
std::optional<std::string> PathFromFileUri(std::string_view uri);

// A name as the command line gives it to the playlist: the path of a local
// file URI, else the argument unchanged.
std::string NameFromArgument(std::string_view argument);

// The file URI of an absolute path: every byte but the unreserved ones and
// "/" percent-escaped. A name that is not an absolute path (a network
// address) is returned unchanged.
std::string FileUriFromPath(std::string_view path);
