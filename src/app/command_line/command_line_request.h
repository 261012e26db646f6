#pragma once
// What a command line asks the main window to do: its switches in order and
// the names it hands to the playlist. Interpreting a line has no side
// effects; the main window carries the result out.

#include <string>
#include <string_view>
#include <vector>

enum class TCommandLineActionKind {
  ToggleFullScreen,  // "-FULLSCREEN"
  Install,           // "-INSTALL": the association prompt, then the process ends
  SetTop,            // "-TOP<n>": the window's top edge = value
  SetLeft,           // "-LEFT<n>": the window's left edge = value
};

struct TCommandLineAction {
  TCommandLineActionKind kind;
  int value = 0;  // the edge for SetTop and SetLeft

  bool operator==(const TCommandLineAction&) const = default;
};

struct TCommandLineRequest {
  // False when the line holds only the program (fewer than two arguments):
  // the main window then does nothing else, and the playlist is left alone.
  bool hasArguments = false;
  // The switches, in the order they appear. An Install action is always the
  // last one: the arguments after it are not looked at.
  std::vector<TCommandLineAction> actions;
  // The other arguments, trimmed, in UTF-8, for ParseList(names, true); it is
  // handed over even when empty (only switches were given). A local file URI
  // (as the desktop hands over opened files) arrives as its path.
  std::vector<std::string> names;
};

// Splits the line with CommandLineToArgvW and interprets every argument after
// the program:
// - blanks and tabs around it are trimmed; an argument empty then is skipped;
// - one beginning with "-" is a switch: an upper-cased copy (ASCII
//   letters only) is searched anywhere for "-FULLSCREEN", "-INSTALL", "-TOP"
//   and "-LEFT", in that order, and the first found acts. The edge of "-TOP"
//   is read from the fifth character of the copy on, that of "-LEFT" from the
//   sixth; a text that is not a decimal integer (an optional sign and digits)
//   in the 32-bit range leaves the edge unchanged (no action). Other switches
//   are ignored; a switch is never a name;
// - every other argument is a name. That includes arguments beginning with
//   "/": here they are absolute paths. (Where "/" also introduced switches,
//   such a switch matched nothing, as the searched texts begin with "-"; but
//   every absolute path would have been dropped, and one such as
//   "/v/my-install-notes.mkv" would have run the association prompt and
//   ended the program. A "/" switch that reaches the playlist as a name is
//   not a media name and is ignored there.)
// - a name that is a local file URI becomes its path (NameFromArgument).
TCommandLineRequest InterpretCommandLine(std::u16string_view commandLine);
