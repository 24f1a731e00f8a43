#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// OpenSSL's types, named without its headers, which a build without OpenSSL does not have.
struct x509_st;
struct X509_crl_st;
struct x509_store_st;

// The certificates of one trusted bundle file, read once per process on a thread of their own:
// parsing a system's bundle takes tens of milliseconds, which the first TLS connection would
// otherwise spend on the pool's thread while no transfer moves. Only where libcurl's TLS library
// is the OpenSSL this program is built with; elsewhere (no OpenSSL in the build, or another TLS
// library under libcurl) libcurl reads the bundle itself, at each pool's first TLS connection.
class TrustedBundle {
public:
    // The bundle TLS peers are verified against now: the one SSL_CERT_FILE names, else the one
    // libcurl uses by default; empty when there is neither.
    static std::string PathInForce();
    // Whether bundles are read here rather than by libcurl.
    static bool Available();
    // The bundle at path, its reading begun by the first call for it; a reading that failed is
    // begun again by the next call. Null where libcurl reads bundles itself.
    static std::shared_ptr<TrustedBundle> Prepare(const std::string& path);
    // Tests: told the path each time a reading begins; an empty function stops the telling.
    static void WatchReadings(std::function<void(const std::string& path)> watch);

    explicit TrustedBundle(std::string path);
    ~TrustedBundle();
    TrustedBundle(const TrustedBundle&) = delete;
    TrustedBundle& operator=(const TrustedBundle&) = delete;

    const std::string& Path() const { return path_; }
    // Waits for the reading to end; false when the bundle could not be loaded.
    bool Wait() const;
    // Without waiting: whether the reading has ended and failed.
    bool Failed() const;
    // Once Wait() has said true: what the bundle holds.
    const std::vector<x509_st*>& Certificates() const { return certificates_; }
    const std::vector<X509_crl_st*>& Revocations() const { return revocations_; }

private:
    void Read();

    const std::string path_;
    mutable std::mutex mutex_;
    mutable std::condition_variable ended_;
    bool reading_ = true;
    bool loaded_ = false;
    // Written by the reading alone, read once it has ended; each holds a reference.
    std::vector<x509_st*> certificates_;
    std::vector<X509_crl_st*> revocations_;
    std::thread reader_;
};

// The trusted stores one pool hands its TLS connections, one per bundle, shared by every
// connection of the pool. libcurl sets its verification flags on the store of each connection
// it opens, so a store is never shared across pools; the certificates in it are. Only the
// pool's thread uses it.
class TrustedStores {
public:
    TrustedStores() = default;
    ~TrustedStores();
    TrustedStores(const TrustedStores&) = delete;
    TrustedStores& operator=(const TrustedStores&) = delete;

    // Makes the bundle's store the trusted store of context (an SSL_CTX), waiting for the
    // bundle's reading if it has not ended; false when the bundle could not be loaded.
    bool HandTo(void* context, const std::shared_ptr<TrustedBundle>& bundle);

private:
    std::map<std::shared_ptr<TrustedBundle>, x509_store_st*> stores_;
};
