#pragma once
// TEForm: the small error window shown when a file cannot be opened. It is
// modal, centred on its owner, and closes itself 5 seconds after it is shown.

#include <QDialog>
#include <QTimer>

#include "ui/application/translatable.h"

class QLabel;
class QPushButton;

class TEForm : public QDialog, public TTranslatable {
  Q_OBJECT
 public:
  static constexpr int kAutoCloseMs = 5000;

  explicit TEForm(QWidget* owner);
  // Sets the texts of the active language.
  void ApplyTexts() override;
  QString Text() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QLabel* Label1;
  QPushButton* Button1;
  QTimer fTimer;
};
