#pragma once
// Splitting a command line into arguments and joining arguments into a
// command line, with the rules of the Windows shell's CommandLineToArgvW.
//
// The first argument (the program) follows its own rule: when the line begins
// with a quote, it runs to the next quote, which ends it (no escapes, and the
// next argument may begin right after that quote); otherwise it runs to the
// first blank or tab. Quotes in an unquoted program name are ordinary
// characters.
//
// Every later argument is separated by blanks and tabs outside quotes, and:
// - 2n backslashes followed by a quote give n backslashes, and the quote
//   opens or closes a quoted run;
// - 2n+1 backslashes followed by a quote give n backslashes and a literal
//   quote;
// - backslashes not followed by a quote are literal;
// - two quotes inside a quoted run give one literal quote and the run goes
//   on (the rule of the C runtimes since 2008; older runtimes ended the run);
// - a quoted run may be empty ("" is an empty argument) and need not be
//   closed at the end of the line.

#include <string>
#include <string_view>
#include <vector>

// Splits `commandLine` into its arguments. An empty line gives one argument,
// the program: this process's program path as saved by SetProcessArguments
// (empty when nothing was saved), as the shell's function gives the path of
// the running executable.
std::vector<std::u16string> CommandLineToArgvW(std::u16string_view commandLine);

// Joins arguments into a command line that CommandLineToArgvW splits back to
// the same arguments. The first one is the program; it is quoted when it is
// empty or holds a blank or tab. A program name cannot hold a quote inside
// quotes: such a name, or one that begins with a quote, loses its quotes.
std::u16string BuildCommandLine(const std::vector<std::u16string>& arguments);
