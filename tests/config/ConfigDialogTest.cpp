#include <QTest>

class ConfigDialogTest : public QObject {
    Q_OBJECT
};

QTEST_MAIN(ConfigDialogTest)
#include "ConfigDialogTest.moc"
