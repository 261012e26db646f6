#pragma once
// TDSP_Form: the equalizer window. Ten vertical bars set the player's bands
// live (top 200, bottom 0, 100 flat) while the user drags over them; "On"
// switches the equalizer; "Reset" flattens every band without storing;
// "Save" hides the window and stores the bands and the switch; "Cancel"
// restores the bands the window was shown with (not the switch) and hides
// it. The auto-leveler group lies beyond the visible client area; its
// handlers drive the player's dynamic amplifier.
//
// Main thread only. Created once with the main window, shown and hidden by
// its equalizer button.

#include <array>

#include "app/window/bar_value.h"
#include "ui/forms/tool_form.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QMouseEvent;
class QPushButton;
class TDSPlayer;
class TTrackBar;

class TDSP_Form : public TToolForm {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 336;
  static constexpr int kClientHeight = 264;

  TDSP_Form(TDSPlayer& player, QWidget* owner);

  void ApplyTexts() override;

  TTrackBar* Band(int band) const { return fBands.at(static_cast<std::size_t>(band)); }
  QCheckBox* EqualizerSwitch() const { return chk_eq; }
  QPushButton* ResetButton() const { return btn_reset; }
  QPushButton* SaveButton() const { return btn_save; }
  QPushButton* CancelButton() const { return btn_cancel; }
  QGroupBox* AutoLeveler() const { return grp_amp; }
  QCheckBox* AutoLevelerSwitch() const { return chk_AMP; }
  // Tag 0 attack, 1 release, 2 maximum amplification.
  TTrackBar* AutoLevelerBar(int tag) const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildAutoLeveler();
  void FormShow();
  void pb_0MouseMove(TTrackBar* Sender, QMouseEvent* event);
  void SetBand(TTrackBar* bar, int y);
  void chk_eqClick();
  void btn_resetClick();
  void btn_saveClick();
  void btn_cancelClick();
  void chk_AMPClick();
  void pb_AttackMouseDown(TTrackBar* Sender, int X, int width);

  TDSPlayer& fPlayer;
  // The band values when the window was last shown.
  std::array<int, kEQBands> oldval{};

  QWidget* grp_eq = nullptr;
  QCheckBox* chk_eq = nullptr;
  QPushButton* btn_reset = nullptr;
  std::array<TTrackBar*, kEQBands> fBands{};
  std::array<QLabel*, kEQBands> fLabels{};
  QWidget* Bottom = nullptr;
  QPushButton* btn_save = nullptr;
  QPushButton* btn_cancel = nullptr;
  QGroupBox* grp_amp = nullptr;
  QCheckBox* chk_AMP = nullptr;
  TTrackBar* pb_Attack = nullptr;
  TTrackBar* pb_release = nullptr;
  TTrackBar* pb_max = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* lbl11 = nullptr;
  QLabel* Label2 = nullptr;
};
