#include "app/CLumenrookDlg.h"

#include "Sandbox.h"
#include "app/MainWindowTemplate.h"
#include "lists/ListLines.h"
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

#include <memory>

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
