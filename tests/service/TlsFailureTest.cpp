#include "service/CurlHttpClient.h"

#include "Sandbox.h"
#include "cli/ChildProcess.h"
#include "service/CurlPool.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "support/TestCertificates.h"

#include <QDir>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <map>
#include <memory>
#include <string>

namespace {

// Requests over TLS that fail for a reason the TLS library gives: a trusted bundle that cannot
// be loaded, or a certificate nobody trusts. The request fails as an unreachable server does,
// and the reason, with the bundle's file, is kept for the command line to print.
class TlsFailureTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(certificates_.Ok()) << certificates_.Error().toStdString();
        ASSERT_TRUE(QDir(home_.path()).mkpath(QStringLiteral("DATA")));
        QFile empty(Path("empty.pem"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }

    QString Path(const char* name) const { return home_.filePath(QString::fromUtf8(name)); }

    struct Case {
        const char* name;
        QString bundle;    // SSL_CERT_FILE
        const char* leaf;  // the sandbox's certificate
        QStringList words;
    };

    std::vector<Case> Cases() const {
        const QString authority = certificates_.Authority();
        return {
            {"missing bundle",
             Path("none.pem"),
             "server",
             {QStringLiteral("error setting certificate file: ") + Path("none.pem"),
              QStringLiteral("no such file")}},
            {"empty bundle",
             Path("empty.pem"),
             "server",
             {QStringLiteral("error setting certificate file: ") + Path("empty.pem"),
              QStringLiteral("the file is empty")}},
            {"a folder for a bundle",
             home_.path(),
             "server",
             {QStringLiteral("error setting certificate file: ") + home_.path(),
              QStringLiteral("a folder, not a file")}},
            {"untrusted certificate",
             authority,
             "strangers-server",
             {QStringLiteral("SSL certificate problem"), authority}},
        };
    }

    TestCertificates certificates_;
    QTemporaryDir home_;
};

TEST_F(TlsFailureTest, TheClientKeepsTheTlsLibrarysWordsAndTheBundle) {
    for (const Case& test : Cases()) {
        qputenv("SSL_CERT_FILE", test.bundle.toUtf8());
        Sandbox sandbox(certificates_.Serving(test.leaf));
        ASSERT_GT(sandbox.Start(0), 0) << sandbox.Error();
        // A pool of its own: nothing another request failed with shows.
        CurlHttpClient client(CurlPool::Create(CurlHttpClient::kConnectionsPerServer), {});
        EXPECT_EQ(client.TlsFailure(), QString());
        EXPECT_EQ(client.Open(sandbox.Root() + QStringLiteral("/notice"), nullptr), nullptr)
            << test.name;
        for (const QString& words : test.words) {
            EXPECT_TRUE(client.TlsFailure().contains(words))
                << test.name << ": " << client.TlsFailure().toStdString();
        }
    }
}

// The command line prints the reason on the line that says the service is unreachable, or on
// the detail's failure line; its exit statuses stay.
TEST_F(TlsFailureTest, TheCommandLineSaysWhyOnStandardError) {
    Settings settings;
    settings.apiKey = QStringLiteral("sandbox-key");
    ASSERT_TRUE(SettingsFile::Save(home_.filePath(QStringLiteral("DATA/Lumenrook.ini")), settings));
    // Every sandbox starts before the first child: ThreadSanitizer lets no thread start after a
    // process with threads has forked.
    std::map<std::string, std::unique_ptr<Sandbox>> sandboxes;
    for (const Case& test : Cases()) {
        auto& sandbox = sandboxes[test.leaf];
        if (sandbox == nullptr) {
            sandbox = std::make_unique<Sandbox>(certificates_.Serving(test.leaf));
            ASSERT_GT(sandbox->Start(0), 0) << sandbox->Error();
        }
    }
    for (const Case& test : Cases()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LUMENROOK_HOME"), home_.path());
        environment.insert(QStringLiteral("LUMENROOK_SERVICE_ROOT"), sandboxes[test.leaf]->Root());
        environment.insert(QStringLiteral("SSL_CERT_FILE"), test.bundle);
        for (const auto& [arguments, status, line] :
             {std::tuple{QStringList{QStringLiteral("search"), QStringLiteral("서리불꽃")}, 4,
                         QStringLiteral("lumenrook-cli: the service is unreachable: ")},
              std::tuple{QStringList{QStringLiteral("detail"), QStringLiteral("가로나"),
                                     QStringLiteral("서리불꽃")},
                         7, QStringLiteral("lumenrook-cli: OpenURL Exception Error!")}}) {
            const Finished run = RunChild(QStringLiteral(LUMENROOK_CLI), arguments, environment);
            EXPECT_EQ(run.status, status) << test.name;
            EXPECT_TRUE(run.err.startsWith(line)) << test.name << ": " << run.err.toStdString();
            EXPECT_EQ(run.err.count(u'\n'), 1) << "one line: " << run.err.toStdString();
            for (const QString& words : test.words) {
                EXPECT_TRUE(run.err.contains(words)) << test.name << ": " << run.err.toStdString();
            }
        }
    }
}

}  // namespace
