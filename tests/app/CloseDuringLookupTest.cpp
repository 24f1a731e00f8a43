/*
 * Runs a main window against look-ups held open by HangingLookups, closes it from inside its own
 * modal loop and measures how long RunModal takes to return. The search starts as a user would
 * start it, with Return in the name field. The close comes after a look-up hangs and the window
 * counts as busy, since closing an idle window would show nothing.
 */
#include "app/CLumenrookDlg.h"

#include "app/MainWindowTemplate.h"
#include "service/ServiceAddresses.h"
#include "support/HangingLookups.h"
#include "support/TempHome.h"
#include "support/WidgetTestMain.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <memory>

// Closing the window during a search whose name look-ups never end, as on a machine that is
// offline or behind a captive network.
class CloseDuringLookupTest : public QObject {
    Q_OBJECT

private slots:
    void closeDuringASearchWhoseLookUpsHangEndsWithinThreeSeconds() {
        TempHome home;
        auto hanging = std::make_unique<HangingLookups>();
        ServiceAddresses::Configure(QStringLiteral("http://service.hang.test"));
        auto dialog = std::make_unique<CLumenrookDlg>();
        dialog->SettingsRecord().Update([](Settings& s) { s.apiKey = QStringLiteral("key"); });
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto* name = qobject_cast<QLineEdit*>(dialog->Control(MainWindowTemplate::kNameEdit));
        name->setText(QStringLiteral("서리불꽃"));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(hanging->Hanging() > 0, 10000);
        QTRY_VERIFY(dialog->Work().busy.load() != 0);

        bool givenUp = false;
        // Both timers are set before RunModal because its loop is what fires them. Should the
        // close hang, the second emits Closed by hand after 3000 ms, so that RunModal returns and
        // the test fails with the time taken.
        QTimer::singleShot(0, dialog.get(), [&] { dialog->close(); });
        QTimer::singleShot(3000, dialog.get(), [&] {
            givenUp = true;
            emit dialog->Closed();
        });
        QElapsedTimer timer;
        timer.start();
        dialog->RunModal();
        const qint64 closing = timer.elapsed();
        // Ends the look-ups, so that a failing close ends too.
        hanging.reset();
        QVERIFY2(!givenUp, qPrintable(QStringLiteral("still open after %1 ms").arg(closing)));
        QCOMPARE(dialog->Work().liveWorkers.load(), 0);
        ServiceAddresses::Configure({});
    }
};

LUMENROOK_WIDGET_TEST(CloseDuringLookupTest)
#include "CloseDuringLookupTest.moc"
