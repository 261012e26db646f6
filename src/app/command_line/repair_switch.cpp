/*
 * Scans argv from index 1, stopping at argc or the first null entry, for the exact switch.
 */
#include "app/command_line/repair_switch.h"

bool HasRegRepairSwitch(int argc, const char* const* argv) {
  if (argv == nullptr) return false;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    if (std::string_view(argv[i]) == kRegRepairSwitch) return true;
  }
  return false;
}
