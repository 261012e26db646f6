#pragma once
// TfrmUpdateOffer: the dialog that offers a newer version of the program:
// a header picture, the heading, the offered version, the list of what is
// new on a panel, a "skip this version" check box, the download and cancel
// buttons and an owner-drawn close button. It is 400 x 370 px with a thin
// border and no caption; a press in its top strip moves it.
//
// The download, cancel and close buttons (and Escape, and closing the window
// otherwise, as cancel) close it and report their id and whether the skip
// box was ticked, read before closing. Texts follow the language switch.
//
// Main thread only.

#include <QDialog>
#include <QPoint>
#include <optional>

#include "system/update/update_reply.h"
#include "ui/application/translatable.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TOfferCloseButton;

class TfrmUpdateOffer : public QDialog, public TTranslatable {
  Q_OBJECT
 public:
  TfrmUpdateOffer(TUpdateReply reply, QWidget* parent);
  void ApplyTexts() override;

  QLabel* versionLabel() const { return fVersion; }
  QLabel* changeList() const { return fChanges; }
  QCheckBox* skipBox() const { return fSkip; }
  QPushButton* downloadButton() const { return fDownload; }
  QPushButton* cancelButton() const { return fCancel; }
  TOfferCloseButton* closeButton() const { return fClose; }

  // Closes the dialog as the button of that id does.
  void CloseWith(int id);
  void reject() override;

 signals:
  // Once, when the dialog closes.
  void Closed(int id, bool skip);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  const TUpdateReply fReply;
  QLabel* fTitle;
  QLabel* fVersion;
  QLabel* fChanges;
  QCheckBox* fSkip;
  QLabel* fSkipLabel;
  QPushButton* fDownload;
  QPushButton* fCancel;
  TOfferCloseButton* fClose;
  bool fClosed = false;
  // Where a drag by the top strip took the window, when the window system
  // does not move it itself.
  std::optional<QPoint> fDragOffset;
};
