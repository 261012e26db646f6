/*
 * The picture settings tool window: horizontal bars for brightness, contrast and saturation, each
 * running 0 to 200 with 100 as neutral, so the player gets the position minus 100. Every show
 * reads the player's three values into b, c and s and sets the bars from them. Pressing or
 * dragging with the left button applies a value to the player at once. Reset sends neutral, Save
 * only hides, and Cancel sends back b, c and s before hiding.
 */
#include "ui/forms/video_form.h"

#include <QLabel>
#include <QPushButton>

#include "app/texts/ui_texts.h"
#include "app/window/bar_value.h"
#include "engine/ds_player.h"
#include "ui/widgets/track_bar.h"

namespace {

// The bottom strip with the buttons; the panel takes the rest of the client height.
constexpr int kBottomHeight = 38;
constexpr int kBarMax = 200;
// Position 100 means 0 for the player; for example position 150 sends +50.
constexpr int kNeutral = 100;

QString Text(const char* key) { return QString::fromStdString(UiText(key)); }

}  // namespace

TForm_Video::TForm_Video(TDSPlayer& player, QWidget* owner)
    : TToolForm(owner, "TForm_Video", QSize(kClientWidth, kClientHeight)), fPlayer(player) {
  panel = MakePanel(this, "panel", QRect(0, 0, kClientWidth, kClientHeight - kBottomHeight));
  lbl2 = MakeLabel(panel, "lbl2", QPoint(32, 13));
  // Tags 1, 2 and 4 are matched by both Bar and Change.
  pb_Brightness = AddBar(panel, "pb_Brightness", 1, 32);
  lbl3 = MakeLabel(panel, "lbl3", QPoint(32, 59));
  pb_Contrast = AddBar(panel, "pb_Contrast", 2, 78);
  lbl5 = MakeLabel(panel, "lbl5", QPoint(32, 101));
  pb_Saturation = AddBar(panel, "pb_Saturation", 4, 120);

  Bottom = MakePanel(this, "Bottom",
                     QRect(0, kClientHeight - kBottomHeight, kClientWidth, kBottomHeight));
  btn_reset = MakeButton(Bottom, "btn_reset", QRect(11, 9, 69, 22), true);
  btn_save = MakeButton(Bottom, "btn_save", QRect(95, 9, 81, 22));
  btn_cancel = MakeButton(Bottom, "btn_cancel", QRect(182, 9, 81, 22));
  connect(btn_reset, &QPushButton::clicked, this, &TForm_Video::btn_resetClick);
  connect(btn_save, &QPushButton::clicked, this, &TForm_Video::btn_saveClick);
  connect(btn_cancel, &QPushButton::clicked, this, &TForm_Video::btn_cancelClick);
  ApplyTexts();
}

// Every bar is 209 by 17 at x 32; only the top differs, 19 pixels below its label.
TTrackBar* TForm_Video::AddBar(QWidget* parent, const char* name, int tag, int top) {
  auto* bar = new TTrackBar(QLatin1String(name), parent);
  bar->setGeometry(32, top, 209, 17);
  bar->SetRange(0, kBarMax);
  bar->SetValue(kNeutral);
  bar->SetMark(kNeutral);
  bar->SetTag(tag);
  // The bar shows its value, which only the handlers below change.
  bar->SetThumbFollowsPointer(false);
  // A press always applies the value; a move does so only while the left button is held.
  connect(bar, &TTrackBar::Pressed, this,
          [this, bar](int x, int width) { pbMouseDown(bar, x, width); });
  connect(bar, &TTrackBar::Moved, this,
          [this, bar](int x, int width, bool left) { pbMouseMove(bar, x, width, left); });
  return bar;
}

void TForm_Video::ApplyTexts() {
  setWindowTitle(Text("TForm_Video.Caption"));
  // Labels are placed by their corner, so each is resized to fit its new text.
  for (QLabel* l : {lbl2, lbl3, lbl5}) {
    l->setText(Text(("TForm_Video." + l->objectName().toStdString() + ".Caption").c_str()));
    l->adjustSize();
  }
  btn_reset->setText(Text("TForm_Video.btn_reset.Caption"));
  btn_save->setText(Text("TForm_Video.btn_save.Caption"));
  btn_cancel->setText(Text("TForm_Video.btn_cancel.Caption"));
}

// Any tag other than 1, 2 or 4 gives nullptr.
TTrackBar* TForm_Video::Bar(int tag) const {
  switch (tag) {
    case 1:
      return pb_Brightness;
    case 2:
      return pb_Contrast;
    case 4:
      return pb_Saturation;
    default:
      return nullptr;
  }
}

// The player's values are loaded before the base class's first-show centring.
void TForm_Video::showEvent(QShowEvent* event) {
  FormShow();
  TToolForm::showEvent(event);
}

void TForm_Video::FormShow() {
  // b, c and s are what Cancel restores; for example, brightness -20 puts its bar at 80.
  b = fPlayer.Brightness();
  c = fPlayer.Contrast();
  s = fPlayer.Saturation();
  pb_Brightness->SetValue(b + kNeutral);
  pb_Contrast->SetValue(c + kNeutral);
  pb_Saturation->SetValue(s + kNeutral);
}

void TForm_Video::pbMouseDown(TTrackBar* Sender, int X, int width) { Change(Sender, X, width); }

void TForm_Video::pbMouseMove(TTrackBar* Sender, int X, int width, bool leftButton) {
  if (leftButton) Change(Sender, X, width);
}

void TForm_Video::Change(TTrackBar* Sender, int X, int width) {
  const std::optional<int> value = HorizontalBarValue(X, width, Sender->Min(), Sender->Max());
  // No value means neither the bar nor the player changes.
  if (!value) return;
  Sender->SetValue(*value);
  // The bar's Position after SetValue, shifted so that 100 becomes 0.
  const int v = Sender->Position() - kNeutral;
  switch (Sender->Tag()) {
    case 1:
      fPlayer.SetBrightness(v);
      break;
    case 2:
      fPlayer.SetContrast(v);
      break;
    case 4:
      fPlayer.SetSaturation(v);
      break;
    default:
      break;
  }
}

// b, c and s are kept, so Cancel still returns to the values from when the window was shown.
void TForm_Video::btn_resetClick() {
  for (TTrackBar* bar : {pb_Brightness, pb_Contrast, pb_Saturation}) bar->SetValue(kNeutral);
  fPlayer.SetBrightness(0);
  fPlayer.SetContrast(0);
  fPlayer.SetSaturation(0);
}

// The values are already with the player; nothing is written to settings here.
void TForm_Video::btn_saveClick() { hide(); }

// Only the player is restored; the bars are set again by FormShow on the next show.
void TForm_Video::btn_cancelClick() {
  fPlayer.SetBrightness(b);
  fPlayer.SetContrast(c);
  fPlayer.SetSaturation(s);
  hide();
}
