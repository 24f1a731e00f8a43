#include "app/CLumenrookDlg.h"

#include "Sandbox.h"
#include "app/MainWindowTemplate.h"
#include "lists/ListLines.h"
#include "platform/WorkerThreads.h"
#include "service/ServiceAddresses.h"
#include "support/TempHome.h"
#include "support/TestCertificates.h"
#include "support/WidgetTestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>

namespace {

// Calls a function whenever the object is about to take an event of the type.
class BeforeEvent : public QObject {
public:
    BeforeEvent(QObject* watched, QEvent::Type type, std::function<void()> call)
        : watched_(watched), type_(type), call_(std::move(call)) {
        watched_->installEventFilter(this);
    }
    ~BeforeEvent() override { watched_->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) {
            call_();
        }
        return false;
    }

private:
    QObject* watched_;
    QEvent::Type type_;
    std::function<void()> call_;
};

}  // namespace

// Closing the window while the search's workers wait on servers that never finish.
class CloseProtocolTest : public QObject {
    Q_OBJECT

private slots:
    void closeDuringASearchEndsAlthoughTheServersTrickle() {
        CloseWhileWorking([](CLumenrookDlg& dialog) {
            auto* name = qobject_cast<QLineEdit*>(dialog.Control(MainWindowTemplate::kNameEdit));
            name->setText(QStringLiteral("서리불꽃"));
            QTest::keyClick(name, Qt::Key_Return);
        });
    }

    void closeDuringARefreshEndsAlthoughTheServersTrickle() {
        CloseWhileWorking([](CLumenrookDlg& dialog) {
            for (const char* realm : {"가로나", "데스윙", "아즈샤라"}) {
                CharacterRow row;
                row.locale = QStringLiteral("ko_KR");
                row.realmName = QString::fromUtf8(realm);
                row.characterName = QStringLiteral("서리불꽃");
                AddWatchLine(dialog.WatchLines(), dialog.WatchList(), row, true);
            }
            qobject_cast<QPushButton*>(dialog.Control(MainWindowTemplate::kRefreshButton))->click();
        });
    }

    // After a search over TLS its connections sit idle in the process's pool, kept alive by
    // the server; closing the window does not wait for them.
    void closeWithPooledConnectionsOpenEndsAtOnce() {
        TempHome home;
        TestCertificates certificates;
        QVERIFY2(certificates.Ok(), qPrintable(certificates.Error()));
        SandboxOptions options = certificates.Serving("server");
        // Long enough to outlast the search; the sandbox's own end waits for them too.
        options.idleCloseSeconds = 5;
        Sandbox sandbox(options);
        QVERIFY(sandbox.Start(0) > 0);
        ServiceAddresses::Configure(sandbox.Root());

        auto dialog = std::make_unique<CLumenrookDlg>();
        dialog->SettingsRecord().Update([](Settings& s) { s.apiKey = QStringLiteral("key"); });
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto* name = qobject_cast<QLineEdit*>(dialog->Control(MainWindowTemplate::kNameEdit));
        name->setText(QStringLiteral("서리불꽃"));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!sandbox.Requests().empty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->Work().busy.load() == 0 && dialog->ControlsEnabled(),
                                 20000);
        QVERIFY(sandbox.Connections() > 0);

        CloseAtOnce(std::move(dialog), sandbox);
        ServiceAddresses::Configure({});
    }

    // The work's end hands its rows to the history on the window's thread, in a call posted
    // just before the busy flag drops; the close the waiter posts on seeing the work end can
    // come right behind it. The window closes only once that write has ended too.
    void closeWaitsForAHistoryWriteTheWorksEndBeganJustBefore() {
        TempHome home;
        auto dialog = std::make_unique<CLumenrookDlg>();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        WorkState& work = dialog->Work();
        work.busy = 1;
        // A write as the history makes it, on a thread of the window's live count; held until
        // the window has handled that close.
        std::promise<void> release;
        const std::shared_future<void> held = release.get_future().share();
        WorkerThreads write(work.liveWorkers);
        bool released = false;
        bool closedWhileHeld = false;
        connect(dialog.get(), &CLumenrookDlg::Closed, this, [&] { closedWhileHeld = !released; });
        // Released right after the window has handled the close the waiter posted.
        BeforeEvent releaseAfterClose(dialog.get(), QEvent::Close, [&] {
            if (work.closing.load() == 0 || released) {
                return;
            }
            QMetaObject::invokeMethod(
                dialog.get(),
                [&] {
                    released = true;
                    release.set_value();
                },
                Qt::QueuedConnection);
        });
        QTimer::singleShot(0, dialog.get(), [&] {
            dialog->close();
            QMetaObject::invokeMethod(
                dialog.get(), [&] { write.Start([held] { held.wait(); }); }, Qt::QueuedConnection);
            work.busy = 0;
            // This thread takes nothing from its queue until the waiter has seen the work end
            // and posted its close, so the write begins between the two.
            while (work.closing.load() == 0) {
                std::this_thread::yield();
            }
        });
        dialog->RunModal();
        if (!released) {
            release.set_value();
        }
        write.JoinAll();
        QVERIFY(!closedWhileHeld);
        QCOMPARE(work.liveWorkers.load(), 0);
    }

private:
    // Starts work against pages that trickle a byte every half second, which never trips the
    // stall time-out, then closes the window: only the stop ends the transfers.
    template <typename Start>
    void CloseWhileWorking(Start start) {
        TempHome home;
        Sandbox sandbox;
        QVERIFY(sandbox.Start(0) > 0);
        ServiceAddresses::Configure(sandbox.Root());
        sandbox.AddFault(
            {SandboxFaultMatch::PathPart, "/site/", {SandboxFaultKind::Trickle, 0, 500}});

        auto dialog = std::make_unique<CLumenrookDlg>();
        dialog->SettingsRecord().Update([](Settings& s) { s.apiKey = QStringLiteral("key"); });
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        start(*dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!sandbox.Requests().empty(), 5000);
        QTRY_VERIFY(dialog->Work().busy.load() != 0);

        CloseAtOnce(std::move(dialog), sandbox);
        QVERIFY(QFile::exists(home.FilePath(QStringLiteral("DATA/Lumenrook.ini"))));
        ServiceAddresses::Configure({});
    }

    // Closes the window and expects it gone long before any server could end a transfer.
    void CloseAtOnce(std::unique_ptr<CLumenrookDlg> dialog, Sandbox& sandbox) {
        bool hiddenAtOnce = false;
        bool givenUp = false;
        QTimer::singleShot(0, dialog.get(), [&] {
            dialog->close();
            hiddenAtOnce = !dialog->isVisible();
        });
        // Long before any page could end on its own.
        QTimer::singleShot(8000, dialog.get(), [&] {
            givenUp = true;
            emit dialog->Closed();
        });
        QElapsedTimer timer;
        timer.start();
        dialog->RunModal();
        const qint64 closing = timer.elapsed();
        if (givenUp) {
            sandbox.Stop();  // lets the workers end, so the failure ends too
        }
        QVERIFY(hiddenAtOnce);
        QVERIFY2(!givenUp, qPrintable(QStringLiteral("still open after %1 ms").arg(closing)));
        QCOMPARE(dialog->Work().liveWorkers.load(), 0);
    }
};

LUMENROOK_WIDGET_TEST(CloseProtocolTest)
#include "CloseProtocolTest.moc"
