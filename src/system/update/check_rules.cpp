/*
 * Pure helpers for the update check: a linear back-off (attempt 3 waits 999 ms) and an ASCII
 * case-insensitive search for "install".
 */
#include "system/update/check_rules.h"

std::chrono::milliseconds AttemptPause(int n) { return std::chrono::milliseconds(333 * n); }

bool MentionsInstall(const std::vector<std::string>& arguments) {
  for (std::string argument : arguments) {
    for (char& c : argument)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (argument.find("install") != std::string::npos) return true;
  }
  return false;
}
