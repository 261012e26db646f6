/*
 * A modal, read-only text dialog. SetText replaces the whole text and Text returns it. The close
 * button is a child outside the layout: resizeEvent keeps it near the top-right corner, and each
 * show raises it above the text edit it overlaps and centres the dialog on its owner.
 */
#include "ui/forms/file_info_form.h"

#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/texts/ui_texts.h"

TfrFileInfo::TfrFileInfo(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      mmo1(new QPlainTextEdit(this)),
      fClose(new QToolButton(this)) {
  setObjectName(QStringLiteral("TfrFileInfo"));
  setModal(true);
  resize(478, 357);
  mmo1->setObjectName(QStringLiteral("mmo1"));
  mmo1->setReadOnly(true);
  // Long lines are not wrapped, so they scroll horizontally.
  mmo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  mmo1->setFrameShape(QFrame::NoFrame);
  mmo1->setStyleSheet(QStringLiteral(
      "QPlainTextEdit { background: black; color: white; font-family: 'Times New Roman', "
      "'Liberation Serif', 'DejaVu Serif', serif; font-size: 13px; padding: 6px; }"
      "QScrollBar:vertical { background: #101216; width: 10px; }"
      "QScrollBar::handle:vertical { background: #3a3f4a; border-radius: 4px; min-height: 24px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(mmo1);
  // The button is not added to the layout; resizeEvent positions it.
  fClose->setText(QStringLiteral("✕"));
  fClose->setCursor(Qt::PointingHandCursor);
  fClose->setStyleSheet(
      QStringLiteral("QToolButton { color: #d7dbe2; background: #23262e; border-radius: 11px; }"
                     "QToolButton:hover { background: #c0392b; color: white; }"));
  fClose->setFixedSize(22, 22);
  // Reject closes the dialog, just as QDialog's Escape handling does.
  connect(fClose, &QToolButton::clicked, this, &QDialog::reject);
  ApplyTexts();
}

void TfrFileInfo::SetText(const QString& text) { mmo1->setPlainText(text); }

QString TfrFileInfo::Text() const { return mmo1->toPlainText(); }

void TfrFileInfo::ApplyTexts() {
  setWindowTitle(QString::fromStdString(UiText("TfrFileInfo.Caption")));
  fClose->setToolTip(QString::fromStdString(UiText("TfrFileInfo.Close.Hint")));
}

void TfrFileInfo::showEvent(QShowEvent* event) {
  // Centred on every show, not only the first.
  if (parentWidget()) move(parentWidget()->frameGeometry().center() - rect().center());
  fClose->raise();
  QDialog::showEvent(event);
}

void TfrFileInfo::resizeEvent(QResizeEvent* event) {
  // 16 pixels from the right edge clears the 10-pixel vertical scroll bar; at 478 pixels wide the
  // button sits at x 440.
  fClose->move(width() - fClose->width() - 16, 6);
  QDialog::resizeEvent(event);
}
