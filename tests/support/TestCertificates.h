#pragma once

#include "SandboxCertificates.h"

#include <QByteArray>

// The sandbox's throw-away certificates, trusted through SSL_CERT_FILE for as long as the
// object lives.
class TestCertificates : public SandboxCertificates {
public:
    TestCertificates() : previous_(qgetenv("SSL_CERT_FILE")) {
        qputenv("SSL_CERT_FILE", Authority().toUtf8());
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

private:
    QByteArray previous_;
};
