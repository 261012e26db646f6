// Command lines given to the main window: the process's own at creation and
// those forwarded by later copies of the program.
#include "app/command_line/command_line_request.h"
#include "ui/forms/playlist_frame.h"
#include "ui/main_window/main_window.h"

bool TfrmMain::ParseCommandLine(const std::u16string& commandLine) {
  const TCommandLineRequest request = InterpretCommandLine(commandLine);
  if (!request.hasArguments) return false;
  for (const TCommandLineAction& action : request.actions) {
    switch (action.kind) {
      case TCommandLineActionKind::ToggleFullScreen:
        ToFullScreen();
        break;
      case TCommandLineActionKind::Install:
        // The association prompt comes with the file associations; until
        // then the switch ends the line's interpretation and nothing else.
        return true;
      case TCommandLineActionKind::SetTop:
        move(x(), action.value);
        break;
      case TCommandLineActionKind::SetLeft:
        move(action.value, y());
        break;
    }
  }
  Playlist->ParseList(request.names, true);
  return true;
}
