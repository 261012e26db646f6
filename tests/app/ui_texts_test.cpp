// The windows' text table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/texts/ui_texts.h"

TEST(UiTexts, EveryTextHasBothLanguagesAndOneKey) {
  std::set<std::string_view> keys;
  for (const TUiText& t : UiTextTable()) {
    // insert returns false as .second when the key was already seen.
    EXPECT_TRUE(keys.insert(t.key).second) << "twice: " << t.key;
    EXPECT_FALSE(t.russian.empty()) << t.key;
    EXPECT_FALSE(t.english.empty()) << t.key;
  }
}

TEST(UiTexts, ActiveLanguageChoosesTheValue) {
  // The active language is global state, so it is saved here and restored at the end for later
  // tests.
  const int saved = ActiveLanguage();
  // Here the built-in language gives the Russian text.
  SetActiveLanguage(kLanguageBuiltIn);
  EXPECT_EQ(UiText("TEForm.Caption"), "Ошибка");
  SetActiveLanguage(kLanguageEnglish);
  EXPECT_EQ(UiText("TEForm.Caption"), "Error");
  EXPECT_EQ(UiText("TEForm.Label1.Caption"), "Bad file");
  SetActiveLanguage(kLanguageRussian);
  EXPECT_EQ(UiText("TEForm.Label1.Caption"),
            "Возможно файл, который вы хотите открыть,  поврежден или недоступен.");
  // A missing text shows its key.
  EXPECT_EQ(UiText("nowhere.Caption"), "nowhere.Caption");
  SetActiveLanguage(saved);
}
