#pragma once
// The open dialog's filter: all media, all video, each video type, all
// audio, each audio type, in the media tables' order, as one text of
// "description|patterns|" pairs; and its form for a toolkit's dialog.

#include <string>
#include <vector>

// The filter in the texts of `language` (see ui_texts.h): each group's
// pattern list ends with ";" and the whole text ends with "|".
std::string BuildOpenFilter(int language);

struct TDialogFilter {
  std::string name;                   // as shown
  std::vector<std::string> patterns;  // "*.mkv" ...
  friend bool operator==(const TDialogFilter&, const TDialogFilter&) = default;
};

// The "description|patterns|..." text as a list of filters; empty
// patterns between the semicolons are dropped; a description without
// patterns ends the list.
std::vector<TDialogFilter> SplitDialogFilter(const std::string& filter);
