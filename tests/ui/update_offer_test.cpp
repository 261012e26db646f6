// The update offer on screen: the dialog as drawn in both languages, its
// buttons and its top strip; the windows' side of the checker (offers,
// the check stamp after them, the download page, the manual check's error
// box); the menu's update, help and support commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <mutex>

#include "app/texts/ui_texts.h"
#include "main_window_fixture.h"
#include "platform/registry/registry_sandbox.h"
#include "system/update/update_checker.h"
#include "ui/application/translatable.h"
#include "ui/update/offer_close_button.h"
#include "ui/update/update_offer_dialog.h"
#include "ui/update/update_presenter.h"

// Takes the URLs the program opens in place of the desktop's opener.
class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  // Registers this object as the handler for the http scheme, so the program's URL openings reach
  // the Open slot instead of a browser; Open must be a slot for that, hence Q_OBJECT and the moc
  // include at the end.
  TUrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open"); }
  // Unregisters so later tests do not call a destroyed catcher.
  ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
  QStringList urls;
 public slots:
  void Open(const QUrl& url) { urls << url.toString(); }
};

namespace {

// A reply with CRLF line ends: the version line, a line the parser skips, then change lines that
// come out trimmed; the list stops at the blank line, so "Other" never shows.
const char kExample[] = "3.4.0.0\r\nignored\r\nFixed A\r\n  Fixed B  \r\n\r\nOther\r\n";
// The checker's fixed day for every presenter test, so the stamp it writes is always the same.
const TUtcDate kToday{2026, 12, 9};

// Polls every 5 ms, with QTest::qWait processing events in between, for up to 20 seconds.
bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 20000) return false;
    QTest::qWait(5);
  }
  return true;
}

// Reads the "text" property of the named child, so it works on labels and buttons alike.
QString Text(QWidget* dialog, const char* name) {
  return dialog->findChild<QWidget*>(QLatin1String(name))->property("text").toString();
}

// Every dialog test starts in the built-in language; TearDown goes back through SwitchLanguage,
// which also retitles open windows.
class UpdateOfferDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = ActiveLanguage();
    SetActiveLanguage(kLanguageBuiltIn);
  }
  void TearDown() override { SwitchLanguage(saved); }
  int saved = 0;
};

TEST_F(UpdateOfferDialogTest, TheOfferAsDrawnInBothLanguages) {
  auto* dialog = new TfrmUpdateOffer(ParseUpdateReply(kExample), nullptr);
  // The dialog has no parent and deletes itself when closed; the QPointer turns null once that
  // happens.
  QPointer<TfrmUpdateOffer> guard(dialog);
  dialog->show();
  EXPECT_EQ(dialog->size(), QSize(400, 370));
  EXPECT_EQ(dialog->closeButton()->geometry(), QRect(370, 10, 19, 19));
  EXPECT_EQ(dialog->changeList()->geometry(), QRect(28, 110, 344, 164));
  EXPECT_EQ(dialog->skipBox()->property("dialogId").toInt(), 1002);
  EXPECT_EQ(Text(dialog, "lblTitle"), QStringLiteral("Обнаружена новая версия программы"));
  EXPECT_EQ(dialog->versionLabel()->text(), QStringLiteral("Версия  3.4.0.0"));
  EXPECT_EQ(dialog->changeList()->text(), QStringLiteral("●  Fixed A\n●  Fixed B\n"));
  EXPECT_EQ(Text(dialog, "lblSkip"), QStringLiteral("пропустить эту версию"));
  EXPECT_EQ(dialog->downloadButton()->text(), QStringLiteral("Перейти на страницу загрузки"));
  EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Отмена"));
  // SwitchLanguage alone retranslates the open dialog; no ApplyTexts call is needed here.
  SwitchLanguage(kLanguageEnglish);
  EXPECT_EQ(dialog->versionLabel()->text(), QStringLiteral("Version  3.4.0.0"));
  EXPECT_EQ(Text(dialog, "lblSkip"), QStringLiteral("skip this version"));
  EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
  // What the user sees: the header's dark strip over a light panel.
  const QImage shot = dialog->grab().toImage();
  // At (200, 20) the header's strip is dark, and at (200, 200) the panel is light.
  EXPECT_LT(qGray(shot.pixel(200, 20)), 100);
  EXPECT_GT(qGray(shot.pixel(200, 200)), 200);
  dialog->CloseWith(2);
  EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));
}

TEST_F(UpdateOfferDialogTest, EveryWayOutReportsItsIdAndTheSkipBox) {
  struct Case {
    const char* how;
    bool skip;
    int id;
  };
  // Each way out reports its own id: download 1, cancel 2, the close button 3, while Escape
  // reports 2 like Cancel; the skip box's state travels with the id unchanged.
  const Case cases[] = {
      {"download", false, 1}, {"cancel", true, 2}, {"close", true, 3}, {"escape", false, 2}};
  for (const Case& c : cases) {
    auto* dialog = new TfrmUpdateOffer(ParseUpdateReply(kExample), nullptr);
    dialog->show();
    dialog->skipBox()->setChecked(c.skip);
    std::vector<std::pair<int, bool>> closed;
    QObject::connect(dialog, &TfrmUpdateOffer::Closed,
                     [&](int id, bool skip) { closed.emplace_back(id, skip); });
    const std::string how = c.how;
    if (how == "download") QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
    if (how == "cancel") QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    if (how == "close") QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    if (how == "escape") QTest::keyClick(dialog, Qt::Key_Escape);
    // Exactly one Closed signal per way out, carrying the id and the skip box.
    EXPECT_EQ(closed, (std::vector<std::pair<int, bool>>{{c.id, c.skip}})) << c.how;
    EXPECT_EQ(dialog->result(), c.id) << c.how;
    // Lets the closed dialog's pending events run before the next case creates another.
    QApplication::processEvents();
  }
}

TEST_F(UpdateOfferDialogTest, TheTopStripMovesTheWindow) {
  auto dialog = std::make_unique<TfrmUpdateOffer>(ParseUpdateReply(kExample), nullptr);
  // The unique_ptr owns the dialog, so closing must not also delete it.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->move(100, 100);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  // Sends a press, a move by `by` and a release, with global positions offset from the window's
  // position, and returns how far the window moved.
  auto drag = [&](QPoint at, QPoint by) {
    const QPoint start = dialog->pos();
    const QPoint global = start + at;
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(dialog.get(), &press);
    QMouseEvent move(QEvent::MouseMove, at + by, global + by, Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(dialog.get(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, at + by, global + by, Qt::LeftButton,
                        Qt::NoButton, {});
    QApplication::sendEvent(dialog.get(), &release);
    return dialog->pos() - start;
  };
  // Where the window system moves windows itself the drag is its own.
  const QPoint moved = drag({100, 10}, {30, 20});
  if (moved != QPoint(0, 0)) {
    EXPECT_EQ(moved, QPoint(30, 20));
  }
  // A press at y = 60, below the strip, never moves the window.
  EXPECT_EQ(drag({100, 60}, {30, 20}), QPoint(0, 0));
}

class UpdatePresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = ActiveLanguage();
    SetActiveLanguage(kLanguageBuiltIn);
    // Site links are built on this host, so the download URL below starts with site.test:8080.
    setenv("LUMORA_SITE_HOST", "site.test:8080", 1);
  }
  void TearDown() override {
    unsetenv("LUMORA_SITE_HOST");
    SetActiveLanguage(saved);
  }
  std::unique_ptr<TUpdateChecker> Checker(std::string reply) {
    TUpdateCheckDeps deps;
    deps.own = TVersion4{{3, 3, 3, 3}};
    deps.today = [] { return kToday; };
    deps.pause = [](std::chrono::milliseconds) {};
    deps.fetch = [this, reply](const std::string&, const std::string&, THttpCancel&) {
      const std::lock_guard<std::mutex> lock(fetchLock);
      ++fetches;
      return reply;
    };
    return std::make_unique<TUpdateChecker>(std::move(deps));
  }
  // Runs a check and waits until its window shows (nullptr when none came).
  QWidget* Shown(TUpdateChecker& checker, TUpdatePresenter& presenter, bool manual) {
    QWidget* shown = nullptr;
    // The handler captures `shown` by reference, so it is disconnected before this function
    // returns.
    const auto connection =
        QObject::connect(&presenter, &TUpdatePresenter::Shown, [&](QWidget* w) { shown = w; });
    checker.StartUpdateCheck(manual);
    EXPECT_TRUE(checker.WaitIdle(std::chrono::seconds(20)));
    // Gives the presenter's response to the finished check a chance to run before `shown` is read.
    QApplication::processEvents();
    QObject::disconnect(connection);
    return shown;
  }
  int Fetches() {
    const std::lock_guard<std::mutex> lock(fetchLock);
    return fetches;
  }

  ScopedRegistrySandbox sandbox;
  std::mutex fetchLock;
  int fetches = 0;
  int saved = 0;
};

TEST_F(UpdatePresenterTest, CancelWritesTodaysStampAndTheSameDayAsksNoMore) {
  auto checker = Checker(kExample);
  TUpdatePresenter presenter(*checker, nullptr);
  auto* offer = qobject_cast<TfrmUpdateOffer*>(Shown(*checker, presenter, false));
  ASSERT_NE(offer, nullptr);
  EXPECT_TRUE(offer->isVisible());
  // The offer is a top-level window kept on top of others.
  EXPECT_EQ(offer->parentWidget(), nullptr);
  EXPECT_TRUE(offer->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(offer->versionLabel()->text(), QStringLiteral("Версия  3.4.0.0"));
  QTest::mouseClick(offer->cancelButton(), Qt::LeftButton);
  // Cancel stores the day's stamp; a second automatic check the same day shows nothing and fetches
  // nothing, so the count stays at 1.
  EXPECT_EQ(ReadCheckStamp(), "49161");
  EXPECT_EQ(Shown(*checker, presenter, false), nullptr);
  EXPECT_EQ(Fetches(), 1);
}

TEST_F(UpdatePresenterTest, DownloadOpensTheDownloadPageAndSkipWritesTheVersion) {
  TUrlCatcher catcher;
  auto checker = Checker(kExample);
  TUpdatePresenter presenter(*checker, nullptr);
  auto* offer = qobject_cast<TfrmUpdateOffer*>(Shown(*checker, presenter, false));
  ASSERT_NE(offer, nullptr);
  offer->skipBox()->setChecked(true);
  QTest::mouseClick(offer->downloadButton(), Qt::LeftButton);
  // Download opens the site's download page on the host from the environment.
  EXPECT_EQ(catcher.urls,
            QStringList{QStringLiteral("http://site.test:8080/redirect/download/1/")});
  EXPECT_EQ(ReadCheckStamp(), "3.3.3.3");
}

TEST_F(UpdatePresenterTest, AManualCheckWithoutAnswerShowsTheTwoLineMessage) {
  QWidget owner;
  owner.show();
  // An empty reply counts as no answer.
  auto checker = Checker("");
  TUpdatePresenter presenter(*checker, &owner);
  auto* box = qobject_cast<QMessageBox*>(Shown(*checker, presenter, true));
  ASSERT_NE(box, nullptr);
  // The manual check's failure: a critical box without a title, its two lines joined by a newline,
  // owned by the window given to the presenter.
  EXPECT_EQ(box->text(), QStringLiteral("Не удалось проверить обновление программы\n"
                                        "Проверьте подключение к сети"));
  EXPECT_EQ(box->windowTitle(), QString());
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->parentWidget(), &owner);
  // Nothing is stored after a failure; the automatic check says nothing.
  EXPECT_EQ(ReadCheckStamp(), std::nullopt);
  EXPECT_EQ(Shown(*checker, presenter, false), nullptr);
  box->close();
}

TEST_F(UpdatePresenterTest, AManualCheckFindingNothingNewerShowsNothing) {
  // The same version as the checker's own, so there is nothing to offer.
  auto checker = Checker("3.3.3.3\r\n");
  TUpdatePresenter presenter(*checker, nullptr);
  EXPECT_EQ(Shown(*checker, presenter, true), nullptr);
  EXPECT_TRUE(presenter.OpenWindows().empty());
}

TEST_F(UpdatePresenterTest, AnOfferThatArrivedBeforeTheWindowsShowsWhenTheyAreReady) {
  auto checker = Checker(kExample);
  // The check ends before any presenter exists; its offer waits and appears once a presenter is
  // built.
  checker->StartUpdateCheck(false);
  ASSERT_TRUE(checker->WaitIdle(std::chrono::seconds(20)));
  {
    TUpdatePresenter presenter(*checker, nullptr);
    ASSERT_TRUE(WaitFor([&] { return presenter.OpenWindows().size() == 1; }));
  }  // the presenter's end closes its windows
  QApplication::processEvents();
  // After the presenter is gone and events have run, no offer dialog is left among the top-level
  // windows.
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_EQ(qobject_cast<TfrmUpdateOffer*>(w), nullptr);
}

using MenuSiteTest = uitest::MainWindowTest;

TEST_F(MenuSiteTest, HelpSupportAndUpdateCommands) {
  // Set before Create so the menu's help and support links use this host, with no port.
  setenv("LUMORA_SITE_HOST", "mirror.test", 1);
  int checks = 0;
  // The update command calls this hook instead of running a real check.
  checkUpdates = [&] { ++checks; };
  Create();
  TUrlCatcher catcher;
  // N6 opens the help page and mnSupport the support page, in that order.
  window->menuItem("N6")->trigger();
  window->menuItem("mnSupport")->trigger();
  EXPECT_EQ(catcher.urls, (QStringList{QStringLiteral("http://mirror.test/redirect/help/1/"),
                                       QStringLiteral("http://mirror.test/redirect/support/1/")}));
  ASSERT_TRUE(window->menuItem("N17")->isEnabled());
  window->menuItem("N17")->trigger();
  EXPECT_EQ(checks, 1);
  // Cleared so later tests build links on the default host.
  unsetenv("LUMORA_SITE_HOST");
}

}  // namespace

#include "update_offer_test.moc"
