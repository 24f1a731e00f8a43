#pragma once

#include "Sandbox.h"

#include <QString>
#include <QTemporaryDir>

#include <map>
#include <memory>

// A throw-away certificate authority, a stranger one and certificates they signed, made with
// OpenSSL as PEM files in a temporary folder that goes with the object. Clients trust the first
// authority through SSL_CERT_FILE; nothing reaches the machine's trust store and no key
// outlives the run.
class SandboxCertificates {
public:
    SandboxCertificates();
    ~SandboxCertificates();
    SandboxCertificates(const SandboxCertificates&) = delete;
    SandboxCertificates& operator=(const SandboxCertificates&) = delete;

    // False, with Error() saying why, when openssl could not make them.
    bool Ok() const { return error_.isEmpty(); }
    const QString& Error() const { return error_; }

    // The bundle to trust: the first authority's certificate.
    QString Authority() const { return File(QStringLiteral("ca.pem")); }

    // Sandbox options that serve HTTPS with one of the certificates: "server" (the trusted
    // authority's, for 127.0.0.1), "elsewhere" (the trusted authority's, for another name) or
    // "strangers-server" (for 127.0.0.1, by an authority nobody trusts).
    SandboxOptions Serving(const char* leaf, bool upTo12 = false) const;

private:
    QString File(const QString& name) const { return dir_.filePath(name); }
    // Writes name.key and name.pem: an authority of its own when signer is empty, otherwise a
    // server's certificate for altName that the named authority signed.
    bool Make(const QString& name, const QString& altName, const QString& signer);

    struct Signer;
    QTemporaryDir dir_;
    QString error_;
    std::map<QString, std::unique_ptr<Signer>> authorities_;
};
