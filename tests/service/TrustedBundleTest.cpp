#include "service/TrustedBundle.h"

#include "CurlTestServers.h"
#include "Sandbox.h"
#include "service/CurlHttpClient.h"
#include "service/CurlPool.h"
#include "support/TestCertificates.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing::ElementsAre;

// The trusted bundle read ahead, once per process, and handed to every TLS connection: where
// libcurl's TLS library is the OpenSSL the program is built with.
class TrustedBundleTest : public testing::Test {
protected:
    void SetUp() override {
        if (!TrustedBundle::Available()) {
            GTEST_SKIP() << "libcurl reads the bundles itself here";
        }
        ASSERT_TRUE(certificates_.Ok()) << certificates_.Error().toStdString();
        TrustedBundle::WatchReadings(
            [this](const std::string& path) { readings_.push_back(path); });
    }
    void TearDown() override { TrustedBundle::WatchReadings({}); }

    // Requests from threads of their own, all at once, so that each opens a connection.
    static void FetchAtOnce(const std::shared_ptr<CurlPool>& pool, int threads,
                            const QString& address) {
        std::latch ready(threads);
        std::vector<std::thread> running;
        for (int i = 0; i < threads; ++i) {
            running.emplace_back([&] {
                CurlHttpClient client(pool, {});
                ready.arrive_and_wait();
                EXPECT_TRUE(Fetch(client, address));
            });
        }
        for (std::thread& thread : running) {
            thread.join();
        }
    }

    TestCertificates certificates_;
    QTemporaryDir dir_;
    // Told by the bundles' readings as they begin; the threads that begin them end before the
    // test reads it.
    std::vector<std::string> readings_;
};

// The request trusts the bundle SSL_CERT_FILE names, else libcurl's default (which does not hold
// the sandbox's authority), and only that: a connection or a TLS session made trusting one
// bundle is never taken for a request that trusts another.
TEST_F(TrustedBundleTest, ARequestIsVerifiedAgainstTheBundleItTrusts) {
    for (const bool upTo12 : {false, true}) {
        Sandbox sandbox(certificates_.Serving("server", upTo12));
        ASSERT_GT(sandbox.Start(0), 0) << sandbox.Error();
        CurlHttpClient client(CurlPool::Create(CurlHttpClient::kConnectionsPerServer), {});
        const QString notice = sandbox.Root() + QStringLiteral("/notice");
        struct Step {
            const char* name;
            std::optional<QString> bundle;  // SSL_CERT_FILE
            bool answered;
        };
        for (const Step& step : {Step{"the authority", certificates_.Authority(), true},
                                 Step{"the default bundle", std::nullopt, false},
                                 Step{"the authority again", certificates_.Authority(), true}}) {
            if (step.bundle) {
                qputenv("SSL_CERT_FILE", step.bundle->toUtf8());
            } else {
                qunsetenv("SSL_CERT_FILE");
            }
            EXPECT_EQ(Fetch(client, notice), step.answered)
                << step.name << ", up to TLS 1.2: " << upTo12;
            if (!step.answered) {
                EXPECT_TRUE(client.TlsFailure().contains(QStringLiteral("SSL certificate problem")))
                    << client.TlsFailure().toStdString();
            }
        }
    }
}

// However many pools and connections trust a bundle, it is read once, from the moment the first
// pool starts.
TEST_F(TrustedBundleTest, ABundleIsReadOncePerProcess) {
    const QString bundle = dir_.filePath(QStringLiteral("trusted.pem"));
    ASSERT_TRUE(QFile::copy(certificates_.Authority(), bundle));
    qputenv("SSL_CERT_FILE", bundle.toUtf8());
    const std::shared_ptr<CurlPool> first = CurlPool::Create(CurlHttpClient::kConnectionsPerServer);
    EXPECT_THAT(readings_, ElementsAre(bundle.toStdString())) << "begun as the pool starts";
    const std::shared_ptr<CurlPool> second =
        CurlPool::Create(CurlHttpClient::kConnectionsPerServer);
    Sandbox sandbox(certificates_.Serving("server"));
    ASSERT_GT(sandbox.Start(0), 0) << sandbox.Error();
    const QString notice = sandbox.Root() + QStringLiteral("/notice");
    FetchAtOnce(first, 6, notice);
    FetchAtOnce(second, 6, notice);
    FetchInThreads(6, 2, notice);
    EXPECT_GE(sandbox.Connections(), 6);
    EXPECT_THAT(readings_, ElementsAre(bundle.toStdString()));
}

// A bundle that could not be loaded is read again by the next request: once it is there, the
// request is answered.
TEST_F(TrustedBundleTest, ABundleThatFailedIsReadAgain) {
    const QString bundle = dir_.filePath(QStringLiteral("later.pem"));
    qputenv("SSL_CERT_FILE", bundle.toUtf8());
    Sandbox sandbox(certificates_.Serving("server"));
    ASSERT_GT(sandbox.Start(0), 0) << sandbox.Error();
    const QString notice = sandbox.Root() + QStringLiteral("/notice");
    CurlHttpClient client(CurlPool::Create(CurlHttpClient::kConnectionsPerServer), {});
    EXPECT_FALSE(Fetch(client, notice));
    EXPECT_TRUE(client.TlsFailure().contains(QStringLiteral("no such file")))
        << client.TlsFailure().toStdString();
    ASSERT_TRUE(QFile::copy(certificates_.Authority(), bundle));
    EXPECT_TRUE(Fetch(client, notice));
    EXPECT_GE(readings_.size(), 2U);
    EXPECT_THAT(readings_, testing::Each(bundle.toStdString()));
}

}  // namespace
