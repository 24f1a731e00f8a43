#include <QTest>

class LayoutTest : public QObject {
    Q_OBJECT
};

QTEST_MAIN(LayoutTest)
#include "LayoutTest.moc"
