/*
 * The equalizer tool window. The constructor builds ten vertical band bars with labels, the on/off
 * switch, Reset, Save and Cancel, and an auto-leveler group placed outside the client area, then
 * sets every text. Each time the window is shown, FormShow copies the player's switch and band
 * values into the controls and keeps the band values in oldval. Band bars take the mouse through
 * this form's event filter, while the auto-leveler bars use the track bar's Pressed and Moved
 * signals. Every change goes to the player at once; only Save writes settings, and only Cancel
 * puts back oldval.
 */
#include "ui/forms/dsp_form.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <string>

#include "app/settings/settings_store.h"
#include "app/texts/ui_texts.h"
#include "engine/ds_player.h"
#include "ui/widgets/track_bar.h"

namespace {

// The bottom strip holding Save and Cancel starts at kClientHeight - 37 = 227.
constexpr int kBottomHeight = 37;
constexpr int kBandTop = 40;
constexpr int kBandWidth = 22;
constexpr int kBandHeight = 177;
// One left edge per band, indexed by band number, which is also the bar's tag.
constexpr int kBandLeft[kEQBands] = {16, 48, 84, 117, 148, 179, 212, 243, 276, 307};
// Band bars end at 40 + 177 = 217, so labels start 6 pixels below them; at 14 pixels high they
// reach 237, inside the bottom strip.
constexpr int kLabelTop = 223;
constexpr int kLabelWidth = 34;
// Range of the three auto-leveler bars; the maximum-amplification bar's value is multiplied by 10
// before it reaches the player.
constexpr int kAutoLevelerMax = 100;

// Looks up a key in the UI text table and converts the result to a QString.
QString Text(const std::string& key) { return QString::fromStdString(UiText(key)); }

const char* const kCheckStyle =
    "QCheckBox { color: white; font-size: 11px; spacing: 6px; }"
    "QCheckBox::indicator { width: 13px; height: 13px; border: 1px solid #5a606c;"
    " border-radius: 3px; background: #15171c; }"
    "QCheckBox::indicator:checked { background: #45a8ff; border-color: #45a8ff; }"
    "QCheckBox::indicator:hover { border-color: #8a909c; }";

}  // namespace

// Children are built before ApplyTexts runs last, because ApplyTexts dereferences every label,
// button and group created here.
TDSP_Form::TDSP_Form(TDSPlayer& player, QWidget* owner)
    : TToolForm(owner, "TDSP_Form", QSize(kClientWidth, kClientHeight)), fPlayer(player) {
  // grp_eq covers the whole client area and is the parent of every other control, including the
  // bottom panel.
  grp_eq = MakePanel(this, "grp_eq", QRect(0, 0, kClientWidth, kClientHeight));

  chk_eq = new QCheckBox(grp_eq);
  chk_eq->setObjectName(QStringLiteral("chk_eq"));
  chk_eq->setGeometry(17, 11, 89, 20);
  // FormShow overwrites this with the player's switch on every show.
  chk_eq->setChecked(true);
  chk_eq->setFocusPolicy(Qt::NoFocus);
  chk_eq->setCursor(Qt::PointingHandCursor);
  chk_eq->setStyleSheet(QLatin1String(kCheckStyle));
  // A click or the space key on the box: both end in `clicked`.
  connect(chk_eq, &QCheckBox::clicked, this, &TDSP_Form::chk_eqClick);
  btn_reset = MakeButton(grp_eq, "btn_reset", QRect(255, 11, 69, 22), true);
  connect(btn_reset, &QPushButton::clicked, this, &TDSP_Form::btn_resetClick);

  Bottom = MakePanel(grp_eq, "Bottom",
                     QRect(0, kClientHeight - kBottomHeight, kClientWidth, kBottomHeight));
  btn_save = MakeButton(Bottom, "btn_save", QRect(82, 12, 81, 22));
  btn_cancel = MakeButton(Bottom, "btn_cancel", QRect(178, 12, 81, 22));
  connect(btn_save, &QPushButton::clicked, this, &TDSP_Form::btn_saveClick);
  connect(btn_cancel, &QPushButton::clicked, this, &TDSP_Form::btn_cancelClick);

  // Bars are named pb_0 to pb_9 and tagged with their band index, which SetBand passes to the
  // player as the band number.
  for (int band = 0; band < kEQBands; ++band) {
    const std::string name = "pb_" + std::to_string(band);
    auto* bar = new TTrackBar(QString::fromStdString(name), grp_eq, Qt::Vertical);
    bar->setGeometry(kBandLeft[band], kBandTop, kBandWidth, kBandHeight);
    bar->SetRange(kEQBandMin, kEQBandMax);
    // FormShow replaces this with the player's value whenever the window is shown.
    bar->SetValue(50);
    bar->SetMark(kEQBandFlat);
    bar->SetTag(band);
    // The bar never moves its thumb itself; its value changes only through SetBand, which the
    // event filter installed next calls.
    bar->SetThumbFollowsPointer(false);
    bar->installEventFilter(this);
    fBands[static_cast<std::size_t>(band)] = bar;
    // Labels are named lbl1 to lbl10, one higher than the band; ApplyTexts builds each text key
    // from this name.
    const std::string label = "lbl" + std::to_string(band + 1);
    // Centred under the bar; above the bottom panel, which they overlap a little.
    fLabels[static_cast<std::size_t>(band)] = MakeLabel(
        grp_eq, label.c_str(),
        QPoint(kBandLeft[band] + kBandWidth / 2 - kLabelWidth / 2, kLabelTop), kLabelWidth);
    fLabels[static_cast<std::size_t>(band)]->setStyleSheet(
        QStringLiteral("QLabel { color: #8a909c; font-size: 10px; }"));
    fLabels[static_cast<std::size_t>(band)]->raise();
  }
  // Must come before ApplyTexts, which sets the group's, switch's and labels' texts.
  BuildAutoLeveler();
  ApplyTexts();
}

void TDSP_Form::BuildAutoLeveler() {
  grp_amp = new QGroupBox(grp_eq);
  grp_amp->setObjectName(QStringLiteral("grp_amp"));
  // Beyond the 336-pixel client width: present, but out of sight.
  grp_amp->setGeometry(383, 8, 250, 241);
  chk_AMP = new QCheckBox(grp_amp);
  chk_AMP->setObjectName(QStringLiteral("chk_AMP"));
  chk_AMP->setGeometry(16, 17, 59, 17);
  // Unlike chk_eq, FormShow never refreshes this from the player.
  chk_AMP->setChecked(true);
  connect(chk_AMP, &QCheckBox::clicked, this, &TDSP_Form::chk_AMPClick);
  // Tags run 0, 1, 2 in the order attack, release, maximum, matching AutoLevelerBar and the switch
  // in pb_AttackMouseDown.
  int tag = 0;
  // Each entry gives the member to fill, its label member, both object names and the bar's top;
  // labels sit 18 pixels above, at 46, 102 and 158.
  for (auto [bar, label, name, labelName, top] :
       {std::tuple{&pb_Attack, &Label1, "pb_Attack", "Label1", 64},
        std::tuple{&pb_release, &lbl11, "pb_release", "lbl11", 120},
        std::tuple{&pb_max, &Label2, "pb_max", "Label2", 176}}) {
    *label = MakeLabel(grp_amp, labelName, QPoint(24, top - 18));
    *bar = new TTrackBar(QLatin1String(name), grp_amp);
    (*bar)->setGeometry(24, top, 209, 17);
    (*bar)->SetRange(0, kAutoLevelerMax);
    (*bar)->SetValue(50);
    (*bar)->SetTag(tag++);
    (*bar)->SetThumbFollowsPointer(false);
    // The lambdas capture this plain pointer by value, since the loop's bar is a pointer to the
    // member.
    TTrackBar* b = *bar;
    connect(b, &TTrackBar::Pressed, this,
            [this, b](int x, int width) { pb_AttackMouseDown(b, x, width); });
    // Moved also reports whether the left button is held; only then does a move act like a press,
    // so hovering changes nothing.
    connect(b, &TTrackBar::Moved, this, [this, b](int x, int width, bool left) {
      if (left) pb_AttackMouseDown(b, x, width);
    });
  }
}

// Keys take the form "TDSP_Form.<object name>.Caption"; band labels keep their fixed centred
// width, while auto-leveler labels are resized to fit their text.
void TDSP_Form::ApplyTexts() {
  setWindowTitle(Text("TDSP_Form.Caption"));
  chk_eq->setText(Text("TDSP_Form.chk_eq.Caption"));
  btn_reset->setText(Text("TDSP_Form.btn_reset.Caption"));
  btn_save->setText(Text("TDSP_Form.btn_save.Caption"));
  btn_cancel->setText(Text("TDSP_Form.btn_cancel.Caption"));
  for (QLabel* l : fLabels)
    l->setText(Text("TDSP_Form." + l->objectName().toStdString() + ".Caption"));
  grp_amp->setTitle(Text("TDSP_Form.grp_amp.Caption"));
  chk_AMP->setText(Text("TDSP_Form.chk_AMP.Caption"));
  for (QLabel* l : {Label1, lbl11, Label2}) {
    l->setText(Text("TDSP_Form." + l->objectName().toStdString() + ".Caption"));
    l->adjustSize();
  }
}

// Any tag other than 0, 1 or 2 gives nullptr.
TTrackBar* TDSP_Form::AutoLevelerBar(int tag) const {
  switch (tag) {
    case 0:
      return pb_Attack;
    case 1:
      return pb_release;
    case 2:
      return pb_max;
    default:
      return nullptr;
  }
}

// Values are loaded before the base class does its first-show centring.
void TDSP_Form::showEvent(QShowEvent* event) {
  FormShow();
  TToolForm::showEvent(event);
}

void TDSP_Form::FormShow() {
  chk_eq->setChecked(fPlayer.GetEQEnable());
  for (int band = 0; band < kEQBands; ++band) {
    TTrackBar* bar = Band(band);
    // The player's band index is a 16-bit unsigned value.
    bar->SetValue(fPlayer.getEQBand(static_cast<std::uint16_t>(band)));
    // oldval takes the bar's Position after SetValue, so it holds what the bar accepted.
    oldval[static_cast<std::size_t>(band)] = bar->Position();
  }
}

// Only presses and moves that arrive at one of the ten band bars are handled; the event is then
// still passed on to the base filter rather than consumed here.
bool TDSP_Form::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove) {
    for (TTrackBar* bar : fBands) {
      if (watched != bar) continue;
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A right or middle press is ignored; moves are forwarded whatever the buttons, and
      // pb_0MouseMove checks the held buttons itself.
      if (type == QEvent::MouseMove || mouse->button() == Qt::LeftButton) pb_0MouseMove(bar, mouse);
      break;
    }
  }
  return TToolForm::eventFilter(watched, event);
}

// With the left button down, the band under the pointer follows it: the
// pointer may sweep across the bars and set each one it passes. Away from
// every bar, the bar that was pressed follows (within its range).
void TDSP_Form::pb_0MouseMove(TTrackBar* Sender, QMouseEvent* event) {
  // buttons() is the set held now, unlike button(), the one that caused a press.
  if (!(event->buttons() & Qt::LeftButton)) return;
  // Global coordinates are used because the pressed bar keeps receiving the moves even when the
  // pointer is over another bar.
  const QPoint global = event->globalPosition().toPoint();
  TTrackBar* target = Sender;
  // The first bar whose own rectangle holds the pointer wins; if none does, the bar that got the
  // event stays the target.
  for (TTrackBar* bar : fBands) {
    if (bar->rect().contains(bar->mapFromGlobal(global))) {
      target = bar;
      break;
    }
  }
  // Outside the bar y can be negative or past its height; BandBarValue decides what that gives.
  SetBand(target, target->mapFromGlobal(global).y());
}

// The bar's pixel rows 0 ... height - 1 span the whole range, so that the top
// row gives 200, the bottom row 0 and the middle row of the 177-pixel bar 100.
void TDSP_Form::SetBand(TTrackBar* bar, int y) {
  const std::optional<int> value = BandBarValue(y, bar->height() - 1);
  // No value means neither the bar nor the player changes.
  if (!value) return;
  bar->SetValue(*value);
  // The band number is the bar's tag, and the value sent is the one the bar holds after SetValue.
  fPlayer.SetEQBand(static_cast<std::uint16_t>(bar->Tag()), bar->Position());
}

// The switch takes effect at once but is stored only by Save, and Cancel does not undo it.
void TDSP_Form::chk_eqClick() { fPlayer.SetEQEnable(chk_eq->isChecked()); }

// oldval is left alone, so Cancel after Reset still returns to the values from when the window was
// shown.
void TDSP_Form::btn_resetClick() {
  for (int band = 0; band < kEQBands; ++band) {
    Band(band)->SetValue(kEQBandFlat);
    fPlayer.SetEQBand(static_cast<std::uint16_t>(band), kEQBandFlat);
  }
}

// The stored values are read back from the player, not from the bars, under keys EQ0 to EQ9 and
// EQON as 1 or 0.
void TDSP_Form::btn_saveClick() {
  hide();
  for (int band = 0; band < kEQBands; ++band)
    WriteSetting("EQ" + std::to_string(band), fPlayer.getEQBand(static_cast<std::uint16_t>(band)),
                 true);
  WriteSetting("EQON", fPlayer.GetEQEnable() ? 1 : 0, true);
}

// Only the player is restored; the bars are refreshed from it by FormShow on the next show.
void TDSP_Form::btn_cancelClick() {
  for (int band = 0; band < kEQBands; ++band)
    fPlayer.SetEQBand(static_cast<std::uint16_t>(band), oldval[static_cast<std::size_t>(band)]);
  hide();
}

// Applies to the player at once, with no settings write.
void TDSP_Form::chk_AMPClick() { fPlayer.SetAMPEnable(chk_AMP->isChecked()); }

void TDSP_Form::pb_AttackMouseDown(TTrackBar* Sender, int X, int width) {
  // No value means the bar and the player are left as they were.
  const std::optional<int> value = HorizontalBarValue(X, width, Sender->Min(), Sender->Max());
  if (!value) return;
  Sender->SetValue(*value);
  const auto v = static_cast<std::uint32_t>(Sender->Position());
  switch (Sender->Tag()) {
    case 0:
      fPlayer.SetAMPAttack(v);
      break;
    case 1:
      fPlayer.SetAMPRelease(v);
      break;
    case 2:
      // For example, position 50 sends 500 as the maximum amplification.
      fPlayer.SetAMPMAX(v * 10);
      break;
    default:
      break;
  }
}
