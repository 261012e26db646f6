#pragma once
// TfrFileInfo: the media information library's report on the playing file,
// white serif text on black, read-only. Escape or its close button closes it.

#include <QDialog>

#include "ui/application/translatable.h"

class QPlainTextEdit;
class QToolButton;

class TfrFileInfo : public QDialog, public TTranslatable {
  Q_OBJECT
 public:
  explicit TfrFileInfo(QWidget* owner);
  void SetText(const QString& text);
  QString Text() const;
  void ApplyTexts() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPlainTextEdit* mmo1;
  QToolButton* fClose;
};
