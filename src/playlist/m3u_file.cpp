/*
 * Reads, decodes and writes M3U playlists. ReadPlaylistFile loads a regular file's bytes under a
 * size cap. DecodePlaylistEntries picks an encoding from a byte-order mark or from UTF-8 validity,
 * and PlaylistEntries splits the lines and filters them through Keep. EncodePlaylist builds the
 * text that WriteFileAtomically puts in place through a temporary file renamed over the target.
 */
#include "playlist/m3u_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include "playlist/text_encoding.h"

namespace lumora::m3u {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the result (a deferred write error shows here).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool EndsWithM3u(std::string_view line) {
  if (line.size() < 4) return false;
  std::string_view tail = line.substr(line.size() - 4);
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return tail[0] == '.' && up(tail[1]) == 'M' && tail[2] == '3' && up(tail[3]) == 'U';
}

// Only leading blanks are skipped; the ".m3u", length and NUL tests look at the whole untrimmed
// line.
bool Keep(std::string_view line) {
  std::size_t first = 0;
  while (first < line.size() && IsBlank(line[first])) ++first;
  if (first == line.size()) return false;  // blank after trimming
  if (line[first] == '#') return false;
  if (EndsWithM3u(line)) return false;
  if (line.size() > kMaxEntryBytes) return false;
  if (line.find('\0') != std::string_view::npos) return false;
  return true;
}

// The path a write really replaces: a symbolic link's final target.
std::string WriteTarget(const std::string& path) {
  struct stat st {};
  // lstat sees the link itself; a path that is not a link, or that lstat cannot read, is written
  // as it is.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  // A link to a file that does not exist yet resolves through its folder.
  char buf[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return path;
  std::string target(buf, static_cast<std::size_t>(n));
  // A relative target is taken from the link's folder: a link "/a/list.m3u" to "x.m3u" gives
  // "/a/x.m3u". realpath then follows any further links, and if it fails (no file there yet) this
  // joined path is used.
  if (target[0] != '/') {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
  }
  char real[PATH_MAX];
  if (::realpath(target.c_str(), real) != nullptr) return real;
  return target;
}

}  // namespace

std::error_code ReadPlaylistFile(const std::string& path, std::string* bytes,
                                 std::size_t max_bytes) {
  bytes->clear();
  // Non-blocking so that opening a named pipe cannot hang; refused below.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return LastError();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return LastError();
  if (!S_ISREG(st.st_mode)) {
    return std::make_error_code(S_ISDIR(st.st_mode) ? std::errc::is_a_directory
                                                    : std::errc::invalid_argument);
  }
  // Refused early from the reported size; the loop checks again as bytes arrive.
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes)
    return std::make_error_code(std::errc::file_too_large);
  bytes->reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (n == 0) break;
    // Files may report a size that is not their length (pseudo-files).
    if (bytes->size() + static_cast<std::size_t>(n) > max_bytes) {
      bytes->clear();
      return std::make_error_code(std::errc::file_too_large);
    }
    bytes->append(buf, static_cast<std::size_t>(n));
  }
  return {};
}

std::string DecodePlaylistText(std::string_view bytes, const std::string& legacy_charset) {
  // Each mark is cut off before conversion; false and true pick little and big endian to match FF
  // FE and FE FF.
  if (bytes.starts_with("\xEF\xBB\xBF")) return text::ToUtf8(bytes.substr(3), "UTF-8");
  if (bytes.starts_with("\xFF\xFE")) return text::Utf16BytesToUtf8(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return text::Utf16BytesToUtf8(bytes.substr(2), true);
  if (text::IsValidUtf8(bytes)) return std::string(bytes);
  return text::ToUtf8(bytes, legacy_charset);
}

std::vector<std::string> PlaylistEntries(std::string_view text) {
  std::vector<std::string> entries;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (Keep(line)) entries.emplace_back(line);
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    // A CR followed by LF is one break, and a lone LF or CR is one break each: in "a\r\nb" pos
    // steps from 1 over the CR and the LF to 3, while "a\n\rb" gives an empty line between "a" and
    // "b".
    if (pos < text.size() && text[pos] == '\n' && (pos == end || text[pos - 1] == '\r')) ++pos;
  }
  return entries;
}

std::vector<std::string> DecodePlaylistEntries(std::string_view bytes,
                                               const std::string& legacy_charset) {
  // Marked or valid UTF-8 input is converted whole before splitting, since UTF-16 bytes cannot be
  // split as raw lines.
  const bool marked = bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
                      bytes.starts_with("\xFE\xFF");
  if (marked || text::IsValidUtf8(bytes))
    return PlaylistEntries(DecodePlaylistText(bytes, legacy_charset));
  // Line ends, "#" and ".m3u" are ASCII in every 8-bit and multi-byte
  // charset a playlist may be in, so the raw lines split as the text would.
  std::vector<std::string> entries = PlaylistEntries(bytes);
  for (std::string& e : entries) {
    if (text::IsValidUtf8(e)) continue;
    struct stat st {};
    // A line whose exact bytes stat finds (relative ones from the current directory) stays as
    // bytes so that it still opens; only the rest are converted.
    if (::stat(e.c_str(), &st) == 0) continue;
    e = text::ToUtf8(e, legacy_charset);
  }
  return entries;
}

std::string EncodePlaylist(std::span<const std::string> paths, const std::string& charset) {
  std::string out = text::FromUtf8("#EXTM3U\r\n", charset);
  for (const std::string& p : paths) {
    // Bytes that are not valid UTF-8 are written unchanged, as they name a file by its bytes.
    out += text::IsValidUtf8(p) ? text::FromUtf8(p, charset) : p;
    out += text::FromUtf8("\r\n", charset);
  }
  return out;
}

std::error_code WriteFileAtomically(const std::string& path, std::string_view bytes) {
  if (path.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  // The rename must replace the link's target, not the link. The temporary sits in the target's
  // folder because rename cannot move a file between file systems.
  const std::string target = WriteTarget(path);
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) return std::make_error_code(std::errc::is_a_directory);

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return std::make_error_code(std::errc::is_a_directory);

  // A fresh, hidden name beside the target; 0666 lets the umask decide.
  std::random_device rd;
  std::string temp;
  int raw = -1;
  // O_EXCL refuses any existing name, so no file is reused; EEXIST tries a new random name, up to
  // 16 times, and any other error ends at once.
  for (int attempt = 0; attempt < 16 && raw < 0; ++attempt) {
    temp = dir + "." + base + ".tmp" + std::to_string(rd());
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw < 0 && errno != EEXIST) return LastError();
  }
  if (raw < 0) return LastError();
  Fd fd(raw);
  auto fail = [&](std::error_code ec) {
    ::unlink(temp.c_str());
    return ec;
  };

  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd.get(), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(LastError());
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // Only an existing file's permission bits are copied; a new file keeps what 0666 and the umask
  // give it.
  if (exists && ::fchmod(fd.get(), old.st_mode & 07777) != 0) return fail(LastError());
  // Flushed and closed before the rename, so the new name never points at data not yet on disk,
  // and an error that close reports late still stops the replacement.
  if (::fsync(fd.get()) != 0) return fail(LastError());
  if (!fd.Close()) return fail(LastError());
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(LastError());
  return {};
}

}  // namespace lumora::m3u
