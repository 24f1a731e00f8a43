#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh program folder for one test: LUMENROOK_HOME points into a temporary folder for as
// long as the object lives.
class TempHome {
public:
    TempHome() : previous_(qgetenv("LUMENROOK_HOME")) {
        qputenv("LUMENROOK_HOME", dir_.path().toUtf8());
    }
    ~TempHome() {
        if (previous_.isEmpty()) {
            qunsetenv("LUMENROOK_HOME");
        } else {
            qputenv("LUMENROOK_HOME", previous_);
        }
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString Path() const { return dir_.path(); }
    QString FilePath(const QString& relative) const { return dir_.filePath(relative); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};
