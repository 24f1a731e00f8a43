#pragma once

#include "Sandbox.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away certificate authority, a stranger one and certificates they signed, made with
// the openssl program in a temporary folder. SSL_CERT_FILE names the first authority for as
// long as the object lives; nothing reaches the machine's trust store.
class TestCertificates {
public:
    TestCertificates() : previous_(qgetenv("SSL_CERT_FILE")) {
        ok_ = MakeAuthority("ca") && MakeAuthority("stranger") &&
              MakeLeaf("server", "ca", "IP:127.0.0.1") &&
              MakeLeaf("elsewhere", "ca", "DNS:elsewhere.invalid") &&
              MakeLeaf("strangers-server", "stranger", "IP:127.0.0.1");
        qputenv("SSL_CERT_FILE", File("ca.pem").toUtf8());
    }
    ~TestCertificates() {
        if (previous_.isEmpty()) {
            qunsetenv("SSL_CERT_FILE");
        } else {
            qputenv("SSL_CERT_FILE", previous_);
        }
    }
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    bool Ok() const { return ok_; }

    // Sandbox options that serve HTTPS with one of the certificates: "server" (the trusted
    // authority's, for 127.0.0.1), "elsewhere" (the trusted authority's, for another name) or
    // "strangers-server" (for 127.0.0.1, by an authority nobody trusts).
    SandboxOptions Serving(const char* leaf, bool upTo12 = false) const {
        SandboxOptions options;
        options.tlsCertificate = File(QStringLiteral("%1.pem").arg(leaf)).toStdString();
        options.tlsKey = File(QStringLiteral("%1.key").arg(leaf)).toStdString();
        options.tlsUpTo12 = upTo12;
        return options;
    }

private:
    QString File(const QString& name) const { return dir_.filePath(name); }

    bool Run(QStringList arguments) const {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"), arguments);
        return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit &&
               openssl.exitCode() == 0;
    }

    static QStringList NewKey(const QString& keyFile) {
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

    bool MakeAuthority(const char* name) const {
        const QString base = QString::fromLatin1(name);
        return Run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} +
                   NewKey(File(base + QStringLiteral(".key"))) +
                   QStringList{QStringLiteral("-subj"),
                               QStringLiteral("/CN=Lumenrook test ") + base, QStringLiteral("-out"),
                               File(base + QStringLiteral(".pem"))});
    }

    bool MakeLeaf(const char* name, const char* authority, const char* altName) const {
        const QString base = QString::fromLatin1(name);
        const QString signer = QString::fromLatin1(authority);
        return Run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} +
                   NewKey(File(base + QStringLiteral(".key"))) +
                   QStringList{QStringLiteral("-subj"), QStringLiteral("/CN=") + base,
                               QStringLiteral("-addext"),
                               QStringLiteral("subjectAltName=") + QString::fromLatin1(altName),
                               QStringLiteral("-addext"),
                               QStringLiteral("basicConstraints=critical,CA:FALSE"),
                               QStringLiteral("-CA"), File(signer + QStringLiteral(".pem")),
                               QStringLiteral("-CAkey"), File(signer + QStringLiteral(".key")),
                               QStringLiteral("-out"), File(base + QStringLiteral(".pem"))});
    }

    QTemporaryDir dir_;
    QByteArray previous_;
    bool ok_ = false;
};
