#pragma once
// Every text the windows show, with its Russian and its English value, and
// the active language. Texts set from code have keys "IDS_<n>"; texts of a
// window's controls have the key "<window>.<control>.<property>".
//
// Main thread only: the windows read the table when they (re)apply their
// texts, which they do whenever the language changes.

#include <string>
#include <string_view>
#include <vector>

// The language indices as stored in the "Language" setting: 0 keeps the
// built-in texts (Russian).
inline constexpr int kLanguageBuiltIn = 0;
inline constexpr int kLanguageRussian = 1;
inline constexpr int kLanguageEnglish = 2;

struct TUiText {
  std::string_view key;
  std::string_view russian;
  std::string_view english;
};

// The whole table, in no particular order.
const std::vector<TUiText>& UiTextTable();

// The active language; values other than 1 and 2 mean the built-in texts.
int ActiveLanguage();
void SetActiveLanguage(int language);

// The text of `key` in the active language (or in `language`); the key
// itself when the table has no such text, so that a missing text is seen.
std::string UiText(std::string_view key);
std::string UiText(std::string_view key, int language);
