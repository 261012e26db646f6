/*
 * Turns a command line into a TCommandLineRequest without acting on it. The line is split with
 * CommandLineToArgvW, and each argument after the program is trimmed. One that begins with '-' is
 * matched as a switch on an ASCII upper-cased copy, and its edge number is read by EdgeFrom and
 * ParseDecimal. Any other argument becomes a UTF-8 name through NameFromArgument.
 */
#include "app/command_line/command_line_request.h"

#include <charconv>
#include <optional>

#include "app/command_line/argv_split.h"
#include "app/command_line/file_uri.h"
#include "platform/text/utf.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::u16string AsciiUpper(std::u16string_view s) {
  std::u16string upper(s);
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return upper;
}

// An optional sign and at least one decimal digit, nothing else, in range.
std::optional<int> ParseDecimal(std::u16string_view text) {
  std::string ascii;
  for (char16_t c : text) {
    // Any non-ASCII character rejects the text, so the narrowing cast below only ever sees ASCII.
    if (c > 0x7F) return std::nullopt;
    ascii += static_cast<char>(c);
  }
  std::string_view digits = ascii;
  const bool plus = !digits.empty() && digits.front() == '+';
  // from_chars accepts a leading minus but not a plus, so a plus is stripped here and a sign after
  // it, as in "+-5", is refused.
  if (plus) digits.remove_prefix(1);
  if (digits.empty() || (plus && digits.front() == '-')) return std::nullopt;
  int value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
  // Out-of-range values and trailing text both give no value: "12x" or "99999999999" leave the
  // edge unchanged.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// skip counts from the start of the argument, not from where the switch text was found: "-TOP120"
// gives 120, and "-top-40" gives −40.
std::optional<int> EdgeFrom(const std::u16string& upper, std::size_t skip) {
  if (upper.size() <= skip) return std::nullopt;
  return ParseDecimal(std::u16string_view(upper).substr(skip));
}

}  // namespace

TCommandLineRequest InterpretCommandLine(std::u16string_view commandLine) {
  TCommandLineRequest request;
  const std::vector<std::u16string> args = CommandLineToArgvW(commandLine);
  if (args.size() < 2) return request;
  request.hasArguments = true;

  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::u16string_view arg = Trim(args[i]);
    if (arg.empty()) continue;
    if (arg.front() != u'-') {
      request.names.push_back(NameFromArgument(Utf16ToUtf8(arg)));
      continue;
    }
    const std::u16string upper = AsciiUpper(arg);
    // The tests run in this order, so an argument that holds both "-FULLSCREEN" and "-INSTALL"
    // only toggles full screen.
    if (upper.find(u"-FULLSCREEN") != std::u16string::npos) {
      request.actions.push_back({TCommandLineActionKind::ToggleFullScreen});
    } else if (upper.find(u"-INSTALL") != std::u16string::npos) {
      request.actions.push_back({TCommandLineActionKind::Install});
      // Install ends the scan, so it is always the last action and no later argument is read,
      // names included.
      break;
    } else if (upper.find(u"-TOP") != std::u16string::npos) {
      if (auto top = EdgeFrom(upper, 4)) {
        request.actions.push_back({TCommandLineActionKind::SetTop, *top});
      }
    } else if (upper.find(u"-LEFT") != std::u16string::npos) {
      if (auto left = EdgeFrom(upper, 5)) {
        request.actions.push_back({TCommandLineActionKind::SetLeft, *left});
      }
    }
  }
  return request;
}
