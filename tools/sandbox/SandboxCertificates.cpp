/*
 * Builds a small set of certificates as PEM files when the object is constructed, then hands out
 * sandbox options that point at them. For each name, Make generates a key, has Sign build and sign
 * the certificate, and writes both to the temporary folder. Self-signed results also stay in
 * authorities_ with their keys, so an authority has to be made before the servers it signs. The
 * first failure ends the sequence and leaves its reason in error_, which callers should check
 * before they use the paths from Serving.
 */
#include "SandboxCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

// Good for two days, and from an hour ago: long enough for any run, whatever the clocks say.
constexpr long kValidSeconds = 2L * 24 * 3600;
constexpr long kBackdateSeconds = 3600;

// OpenSSL objects must go back to their own free functions; these deleters let unique_ptr do that
// on every early return.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

// The value is in OpenSSL's configuration syntax, where a leading "critical," sets the critical
// flag. X509_add_ext stores a copy, so the extension is freed here whether or not it was added,
// and freeing null does nothing.
bool AddExtension(X509* certificate, X509V3_CTX& context, int nid, const char* value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    const bool added = extension != nullptr && X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for the key, signed by the issuer, or by itself when there is none.
Certificate Sign(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey,
                 const std::string& altName) {
    Certificate certificate(X509_new());
    // Eight random bytes, read as one non-negative number, tell certificates of the same issuer
    // apart without a counter to keep.
    unsigned char serial[8];
    BIGNUM* number = nullptr;
    if (!certificate || RAND_bytes(serial, sizeof serial) != 1 ||
        (number = BN_bin2bn(serial, sizeof serial, nullptr)) == nullptr) {
        return nullptr;
    }
    // Writes into the certificate's own serial field, so the temporary number can be freed before
    // the checks below may return.
    const bool numbered = BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    X509_NAME* subject = X509_get_subject_name(certificate.get());
    // Versions count from zero: 2 means X.509 v3, which extensions need. The steps run from left
    // to right, and the common name must be in the subject before a self-signed certificate copies
    // that subject as its issuer.
    if (!numbered || X509_set_version(certificate.get(), 2) != 1 ||
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -kBackdateSeconds) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValidSeconds) == nullptr ||
        X509_set_pubkey(certificate.get(), key) != 1 ||
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                                   -1, 0) != 1 ||
        X509_set_issuer_name(certificate.get(),
                             issuer != nullptr ? X509_get_subject_name(issuer) : subject) != 1) {
        return nullptr;
    }
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer != nullptr ? issuer : certificate.get(), certificate.get(),
                   nullptr, nullptr, 0);
    const bool authority = issuer == nullptr;
    // The subject key identifier is a hash of the public key, so the key has to be set by now. A
    // server's authority key identifier is taken from its issuer's subject key identifier, which
    // every certificate signed here carries.
    const bool extended =
        AddExtension(certificate.get(), context, NID_basic_constraints,
                     authority ? "critical,CA:TRUE" : "critical,CA:FALSE") &&
        AddExtension(certificate.get(), context, NID_key_usage,
                     authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature") &&
        AddExtension(certificate.get(), context, NID_subject_key_identifier, "hash") &&
        (authority ||
         (AddExtension(certificate.get(), context, NID_authority_key_identifier, "keyid:always") &&
          AddExtension(certificate.get(), context, NID_ext_key_usage, "serverAuth") &&
          AddExtension(certificate.get(), context, NID_subject_alt_name, altName.c_str())));
    // Signing comes last because the signature covers the names, dates and extensions set above.
    // X509_sign returns the signature's size, and 0 on failure.
    if (!extended ||
        X509_sign(certificate.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) == 0) {
        return nullptr;
    }
    return certificate;
}

}  // namespace

// The certificate supplies the issuer name and key identifier for later certificates, the key
// their signature.
struct SandboxCertificates::Signer {
    Key key;
    Certificate certificate;
};

SandboxCertificates::SandboxCertificates() {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder for the certificates");
        return;
    }
    static_cast<void>(
        Make(QStringLiteral("ca"), QString(), QString()) &&
        Make(QStringLiteral("stranger"), QString(), QString()) &&
        Make(QStringLiteral("server"), QStringLiteral("IP:127.0.0.1"), QStringLiteral("ca")) &&
        Make(QStringLiteral("elsewhere"), QStringLiteral("DNS:elsewhere.invalid"),
             QStringLiteral("ca")) &&
        Make(QStringLiteral("strangers-server"), QStringLiteral("IP:127.0.0.1"),
             QStringLiteral("stranger")));
}

// Defaulted here rather than in the header because the map's unique_ptr needs the complete Signer
// to delete it.
SandboxCertificates::~SandboxCertificates() = default;

// Only puts paths together; leaf is not checked against the names made in the constructor.
SandboxOptions SandboxCertificates::Serving(const char* leaf, bool upTo12) const {
    SandboxOptions options;
    const QString name = QString::fromLatin1(leaf);
    options.tlsCertificate = File(name + QStringLiteral(".pem")).toStdString();
    options.tlsKey = File(name + QStringLiteral(".key")).toStdString();
    options.tlsUpTo12 = upTo12;
    return options;
}

bool SandboxCertificates::Make(const QString& name, const QString& altName, const QString& signer) {
    Key key(EVP_EC_gen("P-256"));
    // An empty signer finds nothing here and means self-signed. A signer that is named but was not
    // made before leaves the certificate null, which is reported below.
    const auto issuer = authorities_.find(signer);
    const bool selfSigned = signer.isEmpty();
    Certificate certificate;
    if (key && (selfSigned || issuer != authorities_.end())) {
        certificate = Sign(key.get(), "Lumenrook sandbox " + name.toStdString(),
                           selfSigned ? nullptr : issuer->second->certificate.get(),
                           selfSigned ? nullptr : issuer->second->key.get(), altName.toStdString());
    }
    const std::unique_ptr<BIO, BioFree> keyFile(
        BIO_new_file(File(name + QStringLiteral(".key")).toLocal8Bit().constData(), "w"));
    const std::unique_ptr<BIO, BioFree> certificateFile(
        BIO_new_file(File(name + QStringLiteral(".pem")).toLocal8Bit().constData(), "w"));
    if (!certificate || !keyFile || !certificateFile ||
        PEM_write_bio_PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) !=
            1 ||
        PEM_write_bio_X509(certificateFile.get(), certificate.get()) != 1) {
        error_ = QStringLiteral("cannot make the certificate ") + name;
        return false;
    }
    if (selfSigned) {
        authorities_[name] =
            std::make_unique<Signer>(Signer{std::move(key), std::move(certificate)});
    }
    return true;
}
