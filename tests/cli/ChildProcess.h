#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// How a child program ended and what it printed.
struct Finished {
    int status = -1;  // -1: crashed, or killed as hung
    QString out;
    QString err;
};

// Standard output goes to the file given (a device such as /dev/full too), else to out.
inline Finished RunChild(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment, const QString& outputFile = {}) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!outputFile.isEmpty()) {
        process.setStandardOutputFile(outputFile, QIODevice::Append);
    }
    process.start(program, arguments);
    // Far beyond a normal run, even under sanitizers on a busy machine; only a hang reaches it.
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}
