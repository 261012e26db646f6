#pragma once
// The association-repair switch of the program entry.

#include <string_view>

inline constexpr std::string_view kRegRepairSwitch = "-REGREPAIR";

// Whether any of argv[1] ... argv[argc - 1] is exactly "-REGREPAIR" (the whole
// argument, case-sensitive). The program itself (argv[0]) is not looked at.
bool HasRegRepairSwitch(int argc, const char* const* argv);
