/*
 * Converts between a command-line string and its argument list by the Windows shell's rules.
 * CommandLineToArgvW takes the program with ReadProgram, which knows no escapes, then walks the
 * rest one character at a time, with inArgument marking that an argument has begun and quoted
 * marking an open quoted run. BuildCommandLine goes the other way: it quotes the program with
 * AppendProgram and each later argument with AppendArgument, so that splitting the result gives
 * the same list back.
 */
#include "app/command_line/argv_split.h"

#include <cstddef>

#include "app/command_line/process_command_line.h"

namespace {

bool IsSeparator(char16_t c) { return c == u' ' || c == u'\t'; }

// Reads the program name from the start of `line`; `pos` ends after it.
std::u16string ReadProgram(std::u16string_view line, std::size_t& pos) {
  std::u16string program;
  pos = 0;
  if (!line.empty() && line[0] == u'"') {
    pos = 1;
    while (pos < line.size() && line[pos] != u'"') program += line[pos++];
    if (pos < line.size()) ++pos;  // the closing quote
    return program;
  }
  while (pos < line.size() && !IsSeparator(line[pos])) program += line[pos++];
  return program;
}

}  // namespace

std::vector<std::u16string> CommandLineToArgvW(std::u16string_view commandLine) {
  std::vector<std::u16string> args;
  if (commandLine.empty()) {
    args.push_back(ProcessProgramPath());
    return args;
  }
  std::size_t pos = 0;
  args.push_back(ReadProgram(commandLine, pos));

  std::u16string current;
  // Set by any non-separator character, a quote included, so "" pushes an empty argument while a
  // run of blanks pushes none.
  bool inArgument = false;
  bool quoted = false;
  const std::size_t n = commandLine.size();
  while (pos < n) {
    const char16_t c = commandLine[pos];
    if (IsSeparator(c) && !quoted) {
      if (inArgument) args.push_back(std::move(current));
      current.clear();
      inArgument = false;
      ++pos;
      continue;
    }
    inArgument = true;
    if (c == u'\\') {
      std::size_t slashes = 0;
      while (pos < n && commandLine[pos] == u'\\') {
        ++slashes;
        ++pos;
      }
      // Three backslashes then a quote give one backslash and a literal quote; two then a quote
      // give one backslash and leave the quote to toggle the run.
      if (pos < n && commandLine[pos] == u'"') {
        current.append(slashes / 2, u'\\');
        if (slashes % 2 == 1) {
          current += u'"';
          ++pos;
        }
        // An even count leaves the quote to the quote rule below.
      } else {
        current.append(slashes, u'\\');
      }
      continue;
    }
    if (c == u'"') {
      // Outside a run, two quotes open and close an empty run; inside one, they give a literal
      // quote and the run goes on.
      if (quoted && pos + 1 < n && commandLine[pos + 1] == u'"') {
        current += u'"';
        pos += 2;
      } else {
        quoted = !quoted;
        ++pos;
      }
      continue;
    }
    current += c;
    ++pos;
  }
  if (inArgument) args.push_back(std::move(current));
  return args;
}

namespace {

void AppendProgram(std::u16string& line, const std::u16string& program) {
  const bool needsQuotes = program.empty() || program.find_first_of(u" \t") != std::u16string::npos;
  // A name with no blank, no tab and no leading quote goes in as it is, even with inner quotes,
  // which the program rule reads literally.
  if (!needsQuotes && program[0] != u'"') {
    line += program;
    return;
  }
  line += u'"';
  for (char16_t c : program) {
    if (c != u'"') line += c;
  }
  line += u'"';
}

void AppendArgument(std::u16string& line, const std::u16string& arg) {
  // An empty argument must be written as "" or it would vanish when the line is split.
  if (!arg.empty() && arg.find_first_of(u" \t\"") == std::u16string::npos) {
    line += arg;  // backslashes not before a quote stay literal
    return;
  }
  line += u'"';
  std::size_t slashes = 0;
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++slashes;
      continue;
    }
    if (c == u'"') {
      // Before a quote, each backslash is doubled and one more escapes the quote: a\" becomes
      // a\\\" inside the quotes.
      line.append(slashes * 2 + 1, u'\\');
    } else {
      line.append(slashes, u'\\');
    }
    slashes = 0;
    line += c;
  }
  // Backslashes before the closing quote are doubled.
  line.append(slashes * 2, u'\\');
  line += u'"';
}

}  // namespace

std::u16string BuildCommandLine(const std::vector<std::u16string>& arguments) {
  std::u16string line;
  if (arguments.empty()) return line;
  AppendProgram(line, arguments[0]);
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    line += u' ';
    AppendArgument(line, arguments[i]);
  }
  return line;
}
