/*
 * BuildOpenFilter joins UiText headings with the media tables' extensions into one "|"-separated
 * text. SplitDialogFilter parses any such text into named pattern lists for a toolkit's dialog.
 */
#include "app/window/open_filter.h"

#include "app/texts/ui_texts.h"
#include "system/media_types.h"

namespace {

std::string Patterns(std::span<const MediaType> types) {
  std::string s;
  // Each extension becomes "*.ext;", so every list keeps a trailing semicolon.
  for (const MediaType& t : types) s += "*." + std::string(t.Ext) + ";";
  return s;
}

std::string TypeList(std::span<const MediaType> types) {
  std::string s;
  // Each type gives one description and pattern pair, each part closed by "|".
  for (const MediaType& t : types) s += std::string(t.Desc) + "|*." + std::string(t.Ext) + "|";
  return s;
}

}  // namespace

std::string BuildOpenFilter(int language) {
  const auto video = VideoMediaTypes();
  const auto audio = AudioMediaTypes();
  const std::string all = UiText("IDS_7", language) + Patterns(video) + Patterns(audio);
  const std::string videoAll = UiText("IDS_8", language) + Patterns(video);
  const std::string audioAll = UiText("IDS_9", language) + Patterns(audio);
  // The type lists end with their own "|", so no separator is added after them.
  return all + "|" + videoAll + "|" + TypeList(video) + audioAll + "|" + TypeList(audio);
}

std::vector<TDialogFilter> SplitDialogFilter(const std::string& filter) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t bar = filter.find('|'); bar != std::string::npos;
       start = bar + 1, bar = filter.find('|', start))
    parts.push_back(filter.substr(start, bar - start));
  // A text ending in "|" adds no empty last part; a lone final description is skipped by the
  // pairing below.
  if (start < filter.size()) parts.push_back(filter.substr(start));
  std::vector<TDialogFilter> out;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    TDialogFilter f{parts[i], {}};
    const std::string& list = parts[i + 1];
    std::size_t from = 0;
    // The loop runs once past the last semicolon so the piece after it is kept; "*.a;;*.b" gives
    // "*.a" and "*.b", and "" gives nothing.
    while (from <= list.size()) {
      const std::size_t semi = std::min(list.find(';', from), list.size());
      if (semi > from) f.patterns.push_back(list.substr(from, semi - from));
      from = semi + 1;
    }
    // The first pair without patterns drops every pair after it too.
    if (f.patterns.empty()) break;
    out.push_back(std::move(f));
  }
  return out;
}
