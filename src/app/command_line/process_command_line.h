#pragma once
// The process's own command line: the arguments main() received, saved once
// at start, joined into one UTF-16 line as the shell would hand it over.

#include <string>

// Saves argv (bytes converted with Utf8ToUtf16). Call once from main() before
// any thread starts; later calls are ignored and return false.
bool SetProcessArguments(int argc, const char* const* argv);

// The saved arguments joined by BuildCommandLine; empty before
// SetProcessArguments. Safe from any thread once saved.
const std::u16string& ProcessCommandLine();

// The saved program argument (argv[0]); empty before SetProcessArguments.
const std::u16string& ProcessProgramPath();
