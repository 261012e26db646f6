#pragma once
// TUpdatePresenter: the windows' side of the update check. It takes the
// checker's outcomes on the main thread and shows them: an offer in its own
// dialog (TfrmUpdateOffer), a manual check without answer in a message box.
// After an offer closes it opens the download page when asked to, then
// writes the check stamp (the own version when the skip box was ticked,
// else today's date).
//
// The automatic check's windows have no parent and stay on top; the manual
// check's windows belong to the owner given here (the main window) and
// close with it. Windows still open when the presenter goes are closed.
//
// Main thread only. The checker's notify function (running on a check
// thread) only posts to this object; it is detached before the presenter is
// destroyed.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

class TUpdateChecker;
struct TUpdateOutcome;

class TUpdatePresenter : public QObject {
  Q_OBJECT
 public:
  TUpdatePresenter(TUpdateChecker& checker, QWidget* owner);
  ~TUpdatePresenter() override;
  TUpdatePresenter(const TUpdatePresenter&) = delete;
  TUpdatePresenter& operator=(const TUpdatePresenter&) = delete;

  // The windows shown and not yet closed, for the tests.
  std::vector<QWidget*> OpenWindows() const;

 signals:
  // After an offer or a message box was shown.
  void Shown(QWidget* window);

 private:
  void TakeOutcomes();
  void Show(const TUpdateOutcome& outcome);
  void OfferClosed(int id, bool skip);

  TUpdateChecker& fChecker;
  QPointer<QWidget> fOwner;
  std::vector<QPointer<QWidget>> fWindows;
};
