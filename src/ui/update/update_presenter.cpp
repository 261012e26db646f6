/*
 * Shows the update checker's outcomes as windows on the main thread. The checker's notify call
 * only queues TakeOutcomes on this object, and each outcome taken becomes either a failure message
 * box or an offer dialog, centred and brought to the front. Shown windows are tracked by QPointer
 * so ones closed meanwhile drop out, and any still open are deleted with the presenter. When an
 * offer closes, the download page may be opened, and the check stamp is then stored.
 */
#include "ui/update/update_presenter.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include "app/update/offer_layout.h"
#include "app/update/offer_texts.h"
#include "system/update/update_checker.h"
#include "ui/update/site_pages.h"
#include "ui/update/update_offer_dialog.h"

namespace {

// Centres on the owner's frame if it is visible, else on the primary screen's free area; with
// neither, the window stays where it is.
void CentreOn(QWidget* window, QWidget* owner) {
  QRect area;
  if (owner && owner->isVisible())
    area = owner->frameGeometry();
  else if (QScreen* screen = QGuiApplication::primaryScreen())
    area = screen->availableGeometry();
  else
    return;
  window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

}  // namespace

TUpdatePresenter::TUpdatePresenter(TUpdateChecker& checker, QWidget* owner)
    : fChecker(checker), fOwner(owner) {
  // Runs on a check thread: only posts.
  fChecker.SetNotify([this] {
    // A queued call runs TakeOutcomes later on this object's thread, whichever thread the notify
    // comes from.
    QMetaObject::invokeMethod(this, &TUpdatePresenter::TakeOutcomes, Qt::QueuedConnection);
  });
}

TUpdatePresenter::~TUpdatePresenter() {
  // The notify is detached first, so no call can be posted to this object once it is gone.
  fChecker.SetNotify(nullptr);
  for (const QPointer<QWidget>& window : fWindows)
    if (window) delete window.data();
}

std::vector<QWidget*> TUpdatePresenter::OpenWindows() const {
  std::vector<QWidget*> open;
  for (const QPointer<QWidget>& window : fWindows)
    if (window) open.push_back(window.data());
  return open;
}

void TUpdatePresenter::TakeOutcomes() {
  for (const TUpdateOutcome& outcome : fChecker.TakeOutcomes()) Show(outcome);
}

void TUpdatePresenter::Show(const TUpdateOutcome& outcome) {
  // Entries of windows already closed and deleted are removed before a new one is added.
  std::erase_if(fWindows, [](const QPointer<QWidget>& w) { return w.isNull(); });
  // Only a manual check's window gets the owner as parent; the automatic check's stands alone.
  QWidget* parent = outcome.manual ? fOwner.data() : nullptr;
  QWidget* window = nullptr;
  if (outcome.failed) {
    auto* box =
        new QMessageBox(QMessageBox::Critical, QString(),
                        QString::fromStdString(UpdateFailureMessage()), QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("UpdateFailure"));
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    window = box;
  } else {
    auto* offer = new TfrmUpdateOffer(outcome.reply, parent);
    connect(offer, &TfrmUpdateOffer::Closed, this, &TUpdatePresenter::OfferClosed);
    window = offer;
  }
  fWindows.emplace_back(window);
  // Sized before centring so the centring uses the final width and height.
  window->adjustSize();
  CentreOn(window, parent);
  window->show();
  window->raise();
  window->activateWindow();
  emit Shown(window);
}

void TUpdatePresenter::OfferClosed(int id, bool skip) {
  if (id == kOfferDownload) OpenSitePage("download");
  // The stamp is stored for every close, whatever the button, with the skip flag passed through.
  fChecker.StoreCheckStamp(skip);
}
