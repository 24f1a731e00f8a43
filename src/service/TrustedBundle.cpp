/*
 * Reads trusted bundle files on background threads and gives their certificates to TLS
 * connections. A caller takes the path from PathInForce and the shared bundle from Prepare, which
 * starts the reading without waiting for it; HandTo later waits for the end and builds one store
 * per bundle for its pool. The process-wide registry keeps the bundles under its own mutex, and
 * each bundle's mutex and condition variable carry the result from the reading thread to those
 * that wait.
 */
#include "service/TrustedBundle.h"

#include <curl/curl.h>

#ifdef LUMENROOK_OPENSSL
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#endif

#include <cstdlib>
#include <sstream>
#include <string_view>
#include <utility>

namespace {

// Every bundle the process has begun to read, by path.
struct Readings {
    Readings() {
#ifdef LUMENROOK_OPENSSL
        // OpenSSL's own clean-up at exit then comes after this registry's.
        OPENSSL_init_crypto(0, nullptr);
#endif
    }

    std::mutex mutex;
    std::map<std::string, std::shared_ptr<TrustedBundle>> bundles;
    std::function<void(const std::string&)> watch;
};

// Built by the first call, which the language makes safe between threads. Its destruction at exit
// releases the bundles, and a bundle whose last reference goes there joins its reading thread
// first.
Readings& Registry() {
    static Readings readings;
    return readings;
}

#ifdef LUMENROOK_OPENSSL
// Whether libcurl's TLS library, as libcurl names it ("OpenSSL/3.0.19", a library it does not
// use in parentheses), is the OpenSSL linked here: only then is the SSL_CTX it hands over one
// this program's OpenSSL may touch.
bool CurlUsesThisOpenSsl() {
    const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    if (curl == nullptr || curl->ssl_version == nullptr) {
        return false;
    }
    // "OpenSSL 3.0.19 27 Jan 2026"
    std::istringstream ours(OpenSSL_version(OPENSSL_VERSION));
    std::string name;
    std::string number;
    // Only the first two words count: "OpenSSL 3.0.19" followed by more text makes the word to
    // look for "OpenSSL/3.0.19".
    ours >> name >> number;
    if (name != "OpenSSL") {
        return false;
    }
    std::istringstream theirs(curl->ssl_version);
    for (std::string word; theirs >> word;) {
        // Whole words are compared, so "(OpenSSL/3.0.19)", still in its parentheses, does not
        // match.
        if (word == name + '/' + number) {
            return true;
        }
    }
    return false;
}
#endif

}  // namespace

// The environment is read at each call, so a change there shows at the next one, while libcurl's
// default is asked for once and kept. An empty variable counts as unset.
std::string TrustedBundle::PathInForce() {
    if (const char* named = std::getenv("SSL_CERT_FILE"); named != nullptr && *named != 0) {
        return named;
    }
    static const std::string builtIn = [] {
        std::string path;
        CURL* easy = curl_easy_init();
        const char* cainfo = nullptr;
        if (easy != nullptr && curl_easy_getinfo(easy, CURLINFO_CAINFO, &cainfo) == CURLE_OK &&
            cainfo != nullptr) {
            path = cainfo;
        }
        curl_easy_cleanup(easy);
        return path;
    }();
    return builtIn;
}

bool TrustedBundle::Available() {
#ifdef LUMENROOK_OPENSSL
    static const bool same = CurlUsesThisOpenSsl();
    return same;
#else
    return false;
#endif
}

std::shared_ptr<TrustedBundle> TrustedBundle::Prepare(const std::string& path) {
    Readings& readings = Registry();
    if (path.empty() || !Available()) {
        return nullptr;
    }
    const std::lock_guard lock(readings.mutex);
    // The subscript makes an empty entry for a new path, so a first call and a call after a
    // failure take the same branch. A reading still under way has not failed and is shared.
    std::shared_ptr<TrustedBundle>& bundle = readings.bundles[path];
    if (bundle == nullptr || bundle->Failed()) {
        bundle = std::make_shared<TrustedBundle>(path);
        if (readings.watch) {
            // Called with the registry's mutex held: a watcher that called Prepare or
            // WatchReadings would lock it a second time.
            readings.watch(path);
        }
    }
    return bundle;
}

void TrustedBundle::WatchReadings(std::function<void(const std::string& path)> watch) {
    Readings& readings = Registry();
    const std::lock_guard lock(readings.mutex);
    readings.watch = std::move(watch);
}

// The thread can run before the constructor returns. It is the last member declared, so all that
// Read uses is built by the time it starts.
TrustedBundle::TrustedBundle(std::string path) : path_(std::move(path)) {
    reader_ = std::thread([this] { Read(); });
}

TrustedBundle::~TrustedBundle() {
    // The reading writes the vectors until it ends, so the join has to come before the references
    // are released.
    reader_.join();
#ifdef LUMENROOK_OPENSSL
    for (X509* certificate : certificates_) {
        X509_free(certificate);
    }
    for (X509_CRL* revocation : revocations_) {
        X509_CRL_free(revocation);
    }
#endif
}

bool TrustedBundle::Wait() const {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping, so a call after the end returns at once, and a
    // spurious wake goes back to waiting.
    ended_.wait(lock, [this] { return !reading_; });
    return loaded_;
}

bool TrustedBundle::Failed() const {
    const std::lock_guard lock(mutex_);
    return !reading_ && !loaded_;
}

void TrustedBundle::Read() {
    decltype(certificates_) certificates;
    decltype(revocations_) revocations;
    bool loaded = false;
#ifdef LUMENROOK_OPENSSL
    // Loaded as libcurl loads a bundle file, so that the same files load and fail.
    X509_STORE* store = X509_STORE_new();
    if (store != nullptr && X509_STORE_load_locations(store, path_.c_str(), nullptr) == 1) {
        loaded = true;
        STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
        for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
            X509_OBJECT* object = sk_X509_OBJECT_value(objects, i);
            if (X509* certificate = X509_OBJECT_get0_X509(object); certificate != nullptr) {
                // The store lends its objects. The reference taken here keeps the certificate
                // alive once the store is freed below.
                if (X509_up_ref(certificate) == 1) {
                    certificates.push_back(certificate);
                } else {
                    // One certificate that cannot be kept fails the whole bundle; those already
                    // collected still move into the members, where the destructor releases them.
                    loaded = false;
                }
            } else if (X509_CRL* revocation = X509_OBJECT_get0_X509_CRL(object);
                       revocation != nullptr) {
                if (X509_CRL_up_ref(revocation) == 1) {
                    revocations.push_back(revocation);
                } else {
                    loaded = false;
                }
            }
        }
    }
    X509_STORE_free(store);
    // The TLS library's reasons would stay with this thread until it ends.
    ERR_clear_error();
#endif
    {
        const std::lock_guard lock(mutex_);
        certificates_ = std::move(certificates);
        revocations_ = std::move(revocations);
        loaded_ = loaded;
        reading_ = false;
    }
    ended_.notify_all();
}

TrustedStores::~TrustedStores() {
#ifdef LUMENROOK_OPENSSL
    // Drops the pool's references only; a context that was handed a store still holds its own.
    for (const auto& [bundle, store] : stores_) {
        X509_STORE_free(store);
    }
#endif
}

bool TrustedStores::HandTo(void* context, const std::shared_ptr<TrustedBundle>& bundle) {
#ifdef LUMENROOK_OPENSSL
    // Bundles are told apart by address. The key keeps its bundle alive, so no later bundle can
    // take that address while the entry stands.
    auto found = stores_.find(bundle);
    if (found == stores_.end()) {
        if (!bundle->Wait()) {
            return false;
        }
        X509_STORE* store = X509_STORE_new();
        bool filled = store != nullptr;
        for (X509* certificate : bundle->Certificates()) {
            // Once filled is false nothing more is added, which also keeps a null store from being
            // used.
            filled = filled && X509_STORE_add_cert(store, certificate) == 1;
        }
        for (X509_CRL* revocation : bundle->Revocations()) {
            filled = filled && X509_STORE_add_crl(store, revocation) == 1;
        }
        if (!filled) {
            X509_STORE_free(store);
            return false;
        }
        found = stores_.emplace(bundle, store).first;
    }
    // The context takes a reference of its own.
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(context), found->second);
    return true;
#else
    (void)context;
    (void)bundle;
    return false;
#endif
}
