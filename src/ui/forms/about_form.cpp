/*
 * Builds a fixed-size modal dialog with the program icon, the name, a translated description and
 * version, a clickable site link and an OK button that accepts it. The translated texts are set in
 * ApplyTexts, and the link comes from SiteLink.
 */
#include "ui/forms/about_form.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/texts/ui_texts.h"
#include "lumora_version.h"
#include "system/update/update_hosts.h"
#include "ui/skin/skin.h"

// These hints leave a title bar with only a close button, no minimize or maximize.
TfrmAbout::TfrmAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      fDescription(new QLabel(this)),
      fVersion(new QLabel(this)),
      fSite(new QLabel(this)),
      fOk(new QPushButton(this)) {
  setObjectName(QStringLiteral("TfrmAbout"));
  setModal(true);
  setFixedSize(340, 250);
  auto* icon = new QLabel(this);
  icon->setPixmap(skin::ProgramIcon().pixmap(64, 64));
  icon->setAlignment(Qt::AlignCenter);
  auto* name = new QLabel(QStringLiteral("Lumora"), this);
  name->setAlignment(Qt::AlignCenter);
  name->setStyleSheet(
      QStringLiteral("QLabel { font-size: 22px; font-weight: bold; color: #ffffff; }"));
  fDescription->setAlignment(Qt::AlignCenter);
  fDescription->setStyleSheet(QStringLiteral("QLabel { color: #8a909c; }"));
  fVersion->setAlignment(Qt::AlignCenter);
  fSite->setAlignment(Qt::AlignCenter);
  // Clicking the link hands it to the desktop's default handler; TextBrowserInteraction lets both
  // mouse and keyboard reach it.
  fSite->setOpenExternalLinks(true);
  fSite->setTextInteractionFlags(Qt::TextBrowserInteraction);
  const QString site = SiteLink();
  fSite->setText(
      QStringLiteral("<a style=\"color:#45a8ff\" href=\"%1\">%2</a>")
          .arg(site, QString(site).remove(QStringLiteral("https://")).remove(QLatin1Char('/'))));
  connect(fOk, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->addWidget(icon);
  layout->addWidget(name);
  layout->addWidget(fDescription);
  layout->addWidget(fVersion);
  layout->addWidget(fSite);
  // The stretch pushes the OK button down to the bottom edge.
  layout->addStretch(1);
  layout->addWidget(fOk, 0, Qt::AlignHCenter);
  // Called last, once every label it fills exists.
  ApplyTexts();
}

void TfrmAbout::ApplyTexts() {
  setWindowTitle(QString::fromStdString(UiText("TfrmAbout.Caption")));
  fDescription->setText(QString::fromStdString(UiText("TfrmAbout.Description")));
  // The build's version constant follows the translated label after a space.
  fVersion->setText(QString::fromStdString(UiText("TfrmAbout.Version")) + QStringLiteral(" ") +
                    QStringLiteral(LUMORA_VERSION));
  fOk->setText(QString::fromStdString(UiText("TfrmAbout.OK")));
}

// The site host of the build, or the one the environment names instead.
QString TfrmAbout::SiteLink() const {
  return QStringLiteral("https://%1/").arg(QString::fromStdString(SiteHost()));
}
