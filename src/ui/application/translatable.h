#pragma once
// The run-time language switch: every window whose texts come from the text
// table is a TTranslatable and sets them again in ApplyTexts. Switching the
// language re-titles every such window that exists at that moment, shown or
// not.
//
// Main thread only.

class TTranslatable {
 public:
  virtual ~TTranslatable() = default;
  // Sets every text of the window from the table, in the active language.
  virtual void ApplyTexts() = 0;
};

// Makes `language` active (see ui_texts.h) and calls ApplyTexts on every
// TTranslatable widget of the application.
void SwitchLanguage(int language);
