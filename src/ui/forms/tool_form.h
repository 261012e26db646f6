#pragma once
// The small always-on-top tool windows of the main window (the picture and
// the equalizer settings): a fixed client area, a title without buttons,
// 200 of 255 opacity, centred on the main window the first time they are
// shown and left where the user puts them after that; buttons and labels in
// the skin's look.

#include <QWidget>

#include "ui/application/translatable.h"

class QLabel;
class QPushButton;

class TToolForm : public QWidget, public TTranslatable {
  Q_OBJECT
 public:
  static constexpr int kAlphaBlendValue = 200;

  TToolForm(QWidget* owner, const char* name, QSize client);

 protected:
  void showEvent(QShowEvent* event) override;

  // A button at `geometry` in parent; flat buttons show no face until hovered.
  static QPushButton* MakeButton(QWidget* parent, const char* name, const QRect& geometry,
                                 bool flat = false);
  // A white label whose top-left corner is at `at` (or, with a width, centred
  // in the strip from at.x() of that width).
  static QLabel* MakeLabel(QWidget* parent, const char* name, QPoint at, int centredWidth = 0);
  // A panel in the skin's colour.
  static QWidget* MakePanel(QWidget* parent, const char* name, const QRect& geometry);

 private:
  bool fPlaced = false;
};
