#pragma once
// TfrmAbout: the program's name, version and a link to its web site.

#include <QDialog>

#include "ui/application/translatable.h"

class QLabel;
class QPushButton;

class TfrmAbout : public QDialog, public TTranslatable {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* owner);
  void ApplyTexts() override;
  QString SiteLink() const;

 private:
  QLabel* fDescription;
  QLabel* fVersion;
  QLabel* fSite;
  QPushButton* fOk;
};
