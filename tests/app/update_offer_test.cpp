// The update offer's geometry and texts.
#include <gtest/gtest.h>

#include "app/texts/ui_texts.h"
#include "app/update/offer_layout.h"
#include "app/update/offer_texts.h"

namespace {

TEST(UpdateOfferLayout, ControlsInPixels) {
  struct Case {
    std::string_view name;
    int id;
    TPixelRect pixels;
  };
  // Rows follow the order of OfferControls; the two labels without their own id both have id 0.
  const Case cases[] = {
      {"btnClose", 3, {370, 10, 19, 19}},     {"lblTitle", 0, {64, 52, 280, 16}},
      {"lblVersion", 127, {90, 76, 228, 16}}, {"lblChanges", 128, {28, 110, 344, 164}},
      {"chkSkip", 1002, {116, 288, 14, 14}},  {"lblSkip", 0, {140, 286, 200, 20}},
      {"btnDownload", 1, {36, 322, 220, 28}}, {"btnCancel", 2, {266, 322, 100, 28}},
  };
  ASSERT_EQ(OfferControls().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TOfferControl& control = OfferControls()[i];
    EXPECT_EQ(control.name, cases[i].name);
    EXPECT_EQ(control.id, cases[i].id) << control.name;
    EXPECT_EQ(OfferControlRect(control), cases[i].pixels) << control.name;
    // Everything lies inside the window.
    const TPixelRect r = OfferControlRect(control);
    // The checks use less-or-equal, so a control may reach exactly to the window's right or bottom
    // edge.
    EXPECT_LE(r.x + r.width, kOfferWidth) << control.name;
    EXPECT_LE(r.y + r.height, kOfferHeight) << control.name;
  }
}

TEST(UpdateOfferLayout, ThePanelPiecesJoin) {
  EXPECT_EQ(kOfferPanelTop.y + kOfferPanelTop.height, kOfferPanelMiddle.y);
  EXPECT_EQ(kOfferPanelMiddle.y + kOfferPanelMiddle.height, kOfferPanelBottom.y);
  // The three panel pieces stack with no gap or overlap, ending at y 314.
  EXPECT_EQ(kOfferPanelBottom.y + kOfferPanelBottom.height, 314);
}

TEST(UpdateOfferLayout, TheTopStripMovesTheWindow) {
  const std::pair<int, bool> cases[] = {{-1, false}, {0, true}, {40, true}, {41, false}};
  // The drag strip covers y from 0 to 40, both ends included.
  for (auto [y, drag] : cases) EXPECT_EQ(InOfferDragStrip(y), drag) << y;
}

TEST(UpdateOfferLayout, CloseButtonPictures) {
  EXPECT_EQ(CloseButtonPicture(false, false), TCloseButtonPicture::Normal);
  EXPECT_EQ(CloseButtonPicture(false, true), TCloseButtonPicture::Hot);
  EXPECT_EQ(CloseButtonPicture(true, true), TCloseButtonPicture::Pressed);
  // Pressed wins regardless of hot, so a pressed button keeps its picture after the pointer
  // leaves.
  EXPECT_EQ(CloseButtonPicture(true, false), TCloseButtonPicture::Pressed);
}

TEST(UpdateOfferTexts, TheChangeListExampleInBothLanguages) {
  const int saved = ActiveLanguage();
  // The first line is the version and the second is skipped; changes are trimmed and end at the
  // first empty line, so "Other" is not listed.
  const TUpdateReply reply =
      ParseUpdateReply("3.4.0.0\r\nignored\r\nFixed A\r\n  Fixed B \r\n\r\nOther\r\n");
  SetActiveLanguage(kLanguageRussian);
  // The label puts two spaces between the word and the version.
  EXPECT_EQ(OfferVersionLabel(reply), "Версия  3.4.0.0");
  EXPECT_EQ(OfferChangeList(reply), "●  Fixed A\n●  Fixed B\n");
  EXPECT_EQ(UpdateFailureMessage(),
            "Не удалось проверить обновление программы\nПроверьте подключение к сети");
  SetActiveLanguage(kLanguageEnglish);
  EXPECT_EQ(OfferVersionLabel(reply), "Version  3.4.0.0");
  EXPECT_EQ(OfferChangeList(reply), "●  Fixed A\n●  Fixed B\n");
  SetActiveLanguage(saved);
}

TEST(UpdateOfferTexts, BytesThatAreNotUtf8ShowAsReplacementCharacters) {
  // The stray 0xFF and the lone 0xC3 each become U+FFFD, encoded as EF BF BD.
  const TUpdateReply reply = ParseUpdateReply("9.0\xff\r\n\r\nBad \xc3 byte\r\n");
  SetActiveLanguage(kLanguageEnglish);
  EXPECT_EQ(OfferVersionLabel(reply), "Version  9.0\xEF\xBF\xBD");
  EXPECT_EQ(OfferChangeList(reply), "●  Bad \xEF\xBF\xBD byte\n");
  SetActiveLanguage(kLanguageBuiltIn);
}

}  // namespace
