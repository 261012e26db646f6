#pragma once
// The small rules of the automatic update check.

#include <chrono>
#include <string>
#include <vector>

// Attempts of the automatic check before it gives up silently.
inline constexpr int kAutomaticAttempts = 5;

// The wait before attempt n (1 ... kAutomaticAttempts): n * 333 ms.
std::chrono::milliseconds AttemptPause(int n);

// Whether any of the arguments (the program itself not among them), in
// lower case, contains "install": such a process (one that sets up the file
// associations) makes no automatic check.
bool MentionsInstall(const std::vector<std::string>& arguments);
