/*
 * Saves main()'s arguments once for the whole process and serves them back. SetProcessArguments
 * converts each argv entry to UTF-16 and stores argv[0] and the BuildCommandLine result in a
 * function-local static. A once_flag guards the write, so only the first call stores anything and
 * returns true.
 */
#include "app/command_line/process_command_line.h"

#include <mutex>
#include <vector>

#include "app/command_line/argv_split.h"
#include "platform/text/utf.h"

namespace {

struct SavedArguments {
  std::once_flag once;
  std::u16string program;
  std::u16string line;
};

SavedArguments& Saved() {
  static SavedArguments saved;
  return saved;
}

}  // namespace

bool SetProcessArguments(int argc, const char* const* argv) {
  bool stored = false;
  SavedArguments& saved = Saved();
  std::call_once(saved.once, [&] {
    std::vector<std::u16string> args;
    // Stops at argc or at the first null entry, and takes nothing when argv is null.
    for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
      args.push_back(Utf8ToUtf16(argv[i]));
    }
    if (!args.empty()) saved.program = args[0];
    saved.line = BuildCommandLine(args);
    stored = true;
  });
  return stored;
}

const std::u16string& ProcessCommandLine() { return Saved().line; }

const std::u16string& ProcessProgramPath() { return Saved().program; }
