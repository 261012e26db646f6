#pragma once
// TForm_Video: the picture settings window. Three bars set the player's
// brightness, contrast and saturation live while the user drags them
// (value - 100, the bars running 0 ... 200); "Reset" returns to a neutral
// picture, "Save" keeps what is set and hides the window, "Cancel" restores
// the values the window was shown with and hides it. Nothing is stored: every
// start begins with a neutral picture.
//
// Main thread only. Created once with the main window, shown and hidden by
// its video settings button.

#include "ui/forms/tool_form.h"

class QLabel;
class QPushButton;
class TDSPlayer;
class TTrackBar;

class TForm_Video : public TToolForm {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 266;
  static constexpr int kClientHeight = 194;

  TForm_Video(TDSPlayer& player, QWidget* owner);

  void ApplyTexts() override;

  // The bar of tag 1 (brightness), 2 (contrast) or 4 (saturation); null for
  // other tags.
  TTrackBar* Bar(int tag) const;
  QPushButton* ResetButton() const { return btn_reset; }
  QPushButton* SaveButton() const { return btn_save; }
  QPushButton* CancelButton() const { return btn_cancel; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TTrackBar* AddBar(QWidget* parent, const char* name, int tag, int top);
  void FormShow();
  void Change(TTrackBar* Sender, int X, int width);
  void pbMouseDown(TTrackBar* Sender, int X, int width);
  void pbMouseMove(TTrackBar* Sender, int X, int width, bool leftButton);
  void btn_resetClick();
  void btn_saveClick();
  void btn_cancelClick();

  TDSPlayer& fPlayer;
  // The player's brightness, contrast and saturation when the window was shown.
  int b = 0;
  int c = 0;
  int s = 0;

  QWidget* panel = nullptr;
  QWidget* Bottom = nullptr;
  QLabel* lbl2 = nullptr;
  QLabel* lbl3 = nullptr;
  QLabel* lbl5 = nullptr;
  TTrackBar* pb_Brightness = nullptr;
  TTrackBar* pb_Contrast = nullptr;
  TTrackBar* pb_Saturation = nullptr;
  QPushButton* btn_reset = nullptr;
  QPushButton* btn_save = nullptr;
  QPushButton* btn_cancel = nullptr;
};
