#include "SandboxCertificates.h"

#include <QProcess>
#include <QStringList>

namespace {

// Each key is new, small and good for two days: long enough for any run.
QStringList NewKey(const QString& keyFile) {
    return {QStringLiteral("-newkey"),
            QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"),
            QStringLiteral("-nodes"),
            QStringLiteral("-keyout"),
            keyFile,
            QStringLiteral("-days"),
            QStringLiteral("2")};
}

}  // namespace

SandboxCertificates::SandboxCertificates() {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder for the certificates");
        return;
    }
    const QString ca = QStringLiteral("ca");
    const QString stranger = QStringLiteral("stranger");
    static_cast<void>(
        MakeAuthority(ca) && MakeAuthority(stranger) &&
        MakeLeaf(QStringLiteral("server"), ca, QStringLiteral("IP:127.0.0.1")) &&
        MakeLeaf(QStringLiteral("elsewhere"), ca, QStringLiteral("DNS:elsewhere.invalid")) &&
        MakeLeaf(QStringLiteral("strangers-server"), stranger, QStringLiteral("IP:127.0.0.1")));
}

SandboxOptions SandboxCertificates::Serving(const char* leaf, bool upTo12) const {
    SandboxOptions options;
    const QString name = QString::fromLatin1(leaf);
    options.tlsCertificate = File(name + QStringLiteral(".pem")).toStdString();
    options.tlsKey = File(name + QStringLiteral(".key")).toStdString();
    options.tlsUpTo12 = upTo12;
    return options;
}

bool SandboxCertificates::MakeAuthority(const QString& name) {
    return Run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} +
               NewKey(File(name + QStringLiteral(".key"))) +
               QStringList{QStringLiteral("-subj"), QStringLiteral("/CN=Lumenrook sandbox ") + name,
                           QStringLiteral("-out"), File(name + QStringLiteral(".pem"))});
}

bool SandboxCertificates::MakeLeaf(const QString& name, const QString& authority,
                                   const QString& altName) {
    return Run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} +
               NewKey(File(name + QStringLiteral(".key"))) +
               QStringList{QStringLiteral("-subj"), QStringLiteral("/CN=") + name,
                           QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + altName,
                           QStringLiteral("-addext"),
                           QStringLiteral("basicConstraints=critical,CA:FALSE"),
                           QStringLiteral("-CA"), File(authority + QStringLiteral(".pem")),
                           QStringLiteral("-CAkey"), File(authority + QStringLiteral(".key")),
                           QStringLiteral("-out"), File(name + QStringLiteral(".pem"))});
}

bool SandboxCertificates::Run(const QStringList& arguments) {
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        error_ = QStringLiteral("openssl %1 failed: %2")
                     .arg(arguments.join(u' '), QString::fromLocal8Bit(openssl.readAll()));
        return false;
    }
    return true;
}
