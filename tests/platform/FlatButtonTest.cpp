#include <QTest>

class FlatButtonTest : public QObject {
    Q_OBJECT
};

QTEST_MAIN(FlatButtonTest)
#include "FlatButtonTest.moc"
