/*
 * Tests the flat button by rendering it and reading the pixels back. Each test gets a fresh window
 * with the button and a second widget that takes the focus away from it, so the button starts in
 * its normal state. The helpers reduce a rendered image to face, frame and caption colours, which
 * a table then compares for each state. Further tests check which state wins when several apply
 * and how a long caption is clipped.
 */
#include "platform/ButtonColours.h"
#include "platform/FlatButton.h"
#include "support/WidgetTestMain.h"

#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

// What a rendered button shows: its face just inside the edge, its edge at the corners and the
// middle of the top and bottom, and its caption as the pixel that differs most from the face.
struct Looks {
    QRgb fill = 0;
    QList<QRgb> frame;
    QRgb text = 0;
};

// Adds up the differences of the three channels, so black and white are 765 apart; alpha is left
// out.
int Distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

Looks LooksOf(QWidget* button) {
    const QImage image = button->grab().toImage();
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    Looks looks;
    // Relies on a frame one pixel wide and on a caption that stays clear of the corner.
    looks.fill = image.pixel(1, 1);
    for (const QPoint at :
         {QPoint(0, 0), QPoint(right, bottom), QPoint(right / 2, 0), QPoint(right / 2, bottom)}) {
        looks.frame << image.pixel(at);
    }
    // Starting from the face colour means that a button without a visible caption reports its face
    // as the text colour.
    looks.text = looks.fill;
    // The outermost pixels are left out, or a red or black frame could be taken for the caption.
    for (int y = 1; y < bottom; ++y) {
        for (int x = 1; x < right; ++x) {
            if (Distance(image.pixel(x, y), looks.fill) > Distance(looks.text, looks.fill)) {
                looks.text = image.pixel(x, y);
            }
        }
    }
    return looks;
}

}  // namespace

class FlatButtonTest : public QObject {
    Q_OBJECT

private:
    // Owns the two widgets below as their parent, so resetting it deletes them as well and leaves
    // both pointers dangling until the next init().
    std::unique_ptr<QWidget> window_;
    FlatButton* button_ = nullptr;
    QLineEdit* elsewhere_ = nullptr;

private slots:
    void init() {
        window_ = std::make_unique<QWidget>();
        window_->resize(300, 100);
        button_ = new FlatButton(QStringLiteral("찾기 [Enter]"), window_.get());
        button_->setGeometry(10, 10, 120, 24);
        // Whole pixels of the caption's colour, whatever the machine's font smoothing.
        QFont crisp = button_->font();
        crisp.setStyleStrategy(QFont::NoAntialias);
        button_->setFont(crisp);
        elsewhere_ = new QLineEdit(window_.get());
        elsewhere_->setGeometry(10, 50, 120, 24);
        window_->show();
        // A widget only gets the keyboard focus in an active window, so the focus must not be set
        // before this.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        elsewhere_->setFocus();
    }

    void cleanup() { window_.reset(); }

    void pressedBeatsDisabledBeatsFocus() {
        using ButtonColours::State;
        using ButtonColours::StateOf;
        // The arguments are pressed, enabled and focused, in that order.
        QCOMPARE(StateOf(true, false, true), State::Pressed);
        QCOMPARE(StateOf(true, true, true), State::Pressed);
        QCOMPARE(StateOf(false, false, true), State::Disabled);
        QCOMPARE(StateOf(false, true, true), State::Focus);
        QCOMPARE(StateOf(false, true, false), State::Normal);
    }

    void eachStateShowsItsColours_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QRgb>("fill");
        QTest::addColumn<QRgb>("frame");
        QTest::addColumn<QRgb>("text");
        QTest::newRow("pressed") << "pressed" << qRgb(157, 207, 255) << qRgb(0, 0, 0)
                                 << qRgb(0, 0, 0);
        QTest::newRow("pressed with the focus")
            << "pressed focus" << qRgb(157, 207, 255) << qRgb(0, 0, 0) << qRgb(0, 0, 0);
        QTest::newRow("disabled") << "disabled" << qRgb(200, 200, 200) << qRgb(200, 200, 200)
                                  << qRgb(100, 100, 100);
        QTest::newRow("focus") << "focus" << qRgb(255, 255, 255) << qRgb(255, 0, 0)
                               << qRgb(0, 0, 0);
        QTest::newRow("normal") << "normal" << qRgb(255, 255, 255) << qRgb(0, 0, 0)
                                << qRgb(0, 0, 0);
    }

    void eachStateShowsItsColours() {
        QFETCH(QString, state);
        QFETCH(QRgb, fill);
        QFETCH(QRgb, frame);
        QFETCH(QRgb, text);
        // The rows are told apart by words in the state: "pressed focus" both takes the focus and
        // holds the button down.
        if (state.contains(QStringLiteral("focus"))) {
            button_->setFocus();
            QVERIFY(button_->hasFocus());
        }
        button_->setDown(state.startsWith(QStringLiteral("pressed")));
        button_->setEnabled(state != QStringLiteral("disabled"));

        const Looks looks = LooksOf(button_);
        QCOMPARE(looks.fill, fill);
        QCOMPARE(looks.frame, QList<QRgb>(4, frame));
        QCOMPARE(looks.text, text);
    }

    // A line feed in the caption stays on the line, and what does not fit is cut at both ends
    // rather than shortened or wrapped.
    void longCaptionStaysOnOneLineClipped() {
        button_->setText(QStringLiteral("▼ 주시 대상 정보\n갱신 ▼ 주시 대상 정보 갱신"));
        // Narrow enough to cut the caption and tall enough that a wrapped second line would show
        // up in the image.
        button_->setGeometry(10, 10, 60, 80);
        const QImage image = button_->grab().toImage();
        const QRgb face = qRgb(255, 255, 255);
        // The extremes start inside out, so the first caption pixel sets both.
        int top = image.height();
        int bottom = -1;
        bool leftEnd = false;
        bool rightEnd = false;
        for (int y = 1; y < image.height() - 1; ++y) {
            for (int x = 1; x < image.width() - 1; ++x) {
                if (image.pixel(x, y) != face) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    // The caption must reach the first or last two columns inside the frame, at a
                    // width of 60 columns 1 to 2 and 57 to 58. Text shortened or aligned to one
                    // side would miss one of them.
                    leftEnd = leftEnd || x <= 2;
                    rightEnd = rightEnd || x >= image.width() - 3;
                }
            }
        }
        const int lineHeight = button_->fontMetrics().height();
        // All caption pixels must lie within the height of one line, which a second line would
        // exceed.
        QVERIFY2(bottom - top < lineHeight,
                 qPrintable(QStringLiteral("%1..%2").arg(top).arg(bottom)));
        QVERIFY(std::abs((top + bottom) / 2 - image.height() / 2) <= lineHeight / 2);
        QVERIFY(leftEnd);
        QVERIFY(rightEnd);
    }
};

LUMENROOK_WIDGET_TEST(FlatButtonTest)
#include "FlatButtonTest.moc"
