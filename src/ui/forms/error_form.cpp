/*
 * A modal error dialog with a message and one button. Each show centres it on its owner and starts
 * a single-shot timer whose timeout rejects the dialog, while the button accepts it, so the two
 * endings can be told apart. Hiding stops the timer.
 */
#include "ui/forms/error_form.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/texts/ui_texts.h"

// Custom hint with only a title: the title bar shows no buttons.
TEForm::TEForm(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Label1(new QLabel(this)),
      Button1(new QPushButton(this)) {
  setObjectName(QStringLiteral("TEForm"));
  setModal(true);
  setFixedSize(211, 111);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignCenter);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(Label1, 1);
  layout->addWidget(Button1, 0, Qt::AlignHCenter);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  // Runs kAutoCloseMs, 5000 ms, restarted on every show.
  fTimer.setSingleShot(true);
  fTimer.setInterval(kAutoCloseMs);
  connect(&fTimer, &QTimer::timeout, this, &QDialog::reject);
  ApplyTexts();
}

void TEForm::ApplyTexts() {
  setWindowTitle(QString::fromStdString(UiText("TEForm.Caption")));
  Label1->setText(QString::fromStdString(UiText("TEForm.Label1.Caption")));
  Button1->setText(QString::fromStdString(UiText("TEForm.Button1.Caption")));
}

QString TEForm::Text() const { return Label1->text(); }

void TEForm::showEvent(QShowEvent* event) {
  if (parentWidget()) {
    const QRect owner = parentWidget()->frameGeometry();
    // Places the dialog's centre on the centre of the owner's frame.
    move(owner.center() - rect().center());
  }
  fTimer.start();
  QDialog::showEvent(event);
}

void TEForm::hideEvent(QHideEvent* event) {
  // The timer runs only while the dialog is visible.
  fTimer.stop();
  QDialog::hideEvent(event);
}
