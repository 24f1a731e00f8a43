/*
 * Tests a download loop that collects a picture chunk by chunk and has to decide by itself when
 * the body has ended. The first tests script the HTTP client's reads and replace the pauses with a
 * counter, so a run is exact and needs no waiting; they fix how many reads and pauses happen, and
 * that a failed, overlong or cancelled body gives an empty array. The last group sends the real
 * client to a local sandbox server, which must be started before a request is made, and adds
 * faults to single pictures to see that a bad server is given up in time.
 */
#include "detail/PictureDownload.h"

#include "Sandbox.h"
#include "support/ScriptedHttpClient.h"

#include <QFile>

#include <gmock/gmock.h>

#include <future>

namespace {

using namespace std::chrono_literals;
using PictureDownload::Download;
using PictureDownload::kChunkSize;
using PictureDownload::kLongestPicture;
using Answer = ScriptedHttpClient::Answer;
using Step = ScriptedHttpClient::Step;
using testing::Each;
using testing::ElementsAre;

const QString kAddress = QStringLiteral("http://pictures.test/character/x/y-profilemain.jpg");

// Counts pauses instead of sleeping them; a hook sees each by its index.
struct CountedPauses {
    std::vector<std::chrono::milliseconds> pauses;
    std::function<void(int)> onPause;

    // The returned functions hold a pointer to this object, so it must stay in place for as long
    // as the download runs.
    RequestPacing Seam() {
        return {[this](std::chrono::milliseconds duration) {
                    if (onPause) {
                        // The hook runs before the pause is recorded, so the size is still the
                        // index of the current pause: 0 for the first.
                        onPause(static_cast<int>(pauses.size()));
                    }
                    pauses.push_back(duration);
                },
                [] { return 0ms; }};
    }
};

// Each step is one read of exactly its bytes (none is longer than a chunk).
std::vector<Step> Reads(std::initializer_list<QByteArray> chunks) {
    std::vector<Step> steps;
    for (const QByteArray& chunk : chunks) {
        // The flag says whether the read fails; here each one succeeds.
        steps.push_back({chunk, false});
    }
    return steps;
}

Answer Scripted(std::vector<Step> reads, bool opens = true) {
    Answer answer;
    answer.opens = opens;
    answer.reads = std::move(reads);
    return answer;
}

QByteArray Short(char fill) {
    return QByteArray(10, fill);
}

// Exactly one chunk, the length that makes a read count as full and not as short.
QByteArray Full(char fill) {
    return QByteArray(kChunkSize, fill);
}

TEST(PictureDownload, ShortReadsInARowEndTheDownload) {
    struct Case {
        const char* name;
        std::vector<Step> reads;
        QByteArray picture;
        int readsDone;
        int pauses;
    };
    // A short or empty read is followed by a pause, except the sixth in a row, which ends the
    // download; hence five pauses for six such reads. In the last case five short reads, one full
    // read, five short reads and one empty read make 12 reads and 5 + 5 pauses. Once the script is
    // used up, the client answers with empty reads.
    const Case cases[] = {
        // The last short read and five empty ones after it.
        {"full reads, then the end", Reads({Full('a'), Full('b'), Short('c')}),
         Full('a') + Full('b') + Short('c'), 8, 5},
        {"nothing at all", {}, {}, 6, 5},
        {"six short reads end it while more would come",
         Reads({Short('a'), Short('b'), Short('c'), Short('d'), Short('e'), Short('f'), Short('g'),
                Short('h')}),
         Short('a') + Short('b') + Short('c') + Short('d') + Short('e') + Short('f'), 6, 5},
        {"a full read starts the count again",
         Reads({Short('a'), Short('b'), Short('c'), Short('d'), Short('e'), Full('f'), Short('g'),
                Short('h'), Short('i'), Short('j'), Short('k')}),
         Short('a') + Short('b') + Short('c') + Short('d') + Short('e') + Full('f') + Short('g') +
             Short('h') + Short('i') + Short('j') + Short('k'),
         12, 10},
    };
    for (const Case& c : cases) {
        ScriptedHttpClient client;
        client.Script({Scripted(c.reads)});
        int reads = 0;
        client.OnRead([&reads](int) { ++reads; });
        CountedPauses pacing;
        EXPECT_EQ(Download(client, kAddress, nullptr, pacing.Seam()), c.picture) << c.name;
        EXPECT_EQ(reads, c.readsDone) << c.name;
        EXPECT_EQ(pacing.pauses.size(), static_cast<size_t>(c.pauses)) << c.name;
        EXPECT_THAT(pacing.pauses, Each(PictureDownload::kShortReadPause)) << c.name;
        // One request serves the whole download: a short read is waited out on the same connection
        // and never asked for anew.
        EXPECT_THAT(client.Opened(), ElementsAre(kAddress)) << c.name;
    }
}

// A body that broke off or runs on past any picture's length is useless to the decoder; the
// status is no reason to refuse one.
TEST(PictureDownload, OnlyWholeBodiesWithinTheBoundComeBack) {
    // The bound itself is still allowed, so the cases below try this length and one byte more.
    const QByteArray longest(kLongestPicture, 'p');
    struct Case {
        const char* name;
        Answer answer;
        QByteArray picture;
    };
    const Case cases[] = {
        {"no answer", Scripted({}, false), {}},
        {"the first read fails", Scripted({{{}, true}}), {}},
        {"fails after full reads", Scripted({{Full('a') + Full('b'), false}, {{}, true}}), {}},
        {"fails after a short read", Scripted({{Short('a'), false}, {{}, true}}), {}},
        {"an error status with a body", ScriptedHttpClient::Body("<html>", 404), "<html>"},
        {"exactly the longest picture", ScriptedHttpClient::Body(longest), longest},
        {"one byte beyond it", ScriptedHttpClient::Body(longest + 'x'), {}},
    };
    for (const Case& c : cases) {
        ScriptedHttpClient client;
        client.Script({c.answer});
        CountedPauses pacing;
        EXPECT_EQ(Download(client, kAddress, nullptr, pacing.Seam()), c.picture) << c.name;
    }
}

TEST(PictureDownload, OverlongBodyIsNotReadOnPastTheBound) {
    ScriptedHttpClient client;
    client.Script({ScriptedHttpClient::Body(QByteArray(3 * kLongestPicture, 'p'))});
    int reads = 0;
    client.OnRead([&reads](int) { ++reads; });
    CountedPauses pacing;
    EXPECT_TRUE(Download(client, kAddress, nullptr, pacing.Seam()).isEmpty());
    // The reads that fit within the bound, then the one that goes past it. The body is three times
    // as long, so a loop that checked the length only at the end would read on and fail here.
    EXPECT_EQ(reads, kLongestPicture / kChunkSize + 1);
}

TEST(PictureDownload, CancelledDownloadGivesNothing) {
    const QByteArray body = Full('a') + Full('b') + Short('c');
    {
        // Cancelled while a read waits: the client fails it.
        ScriptedHttpClient client;
        client.Script({ScriptedHttpClient::Body(body)});
        CancelFlag cancel{0};
        // The flag changes when the hook is passed 2, with data already collected, and that data
        // must not be returned. In the other calls the flag is written back as it was.
        client.OnRead([&cancel](int done) { cancel = done == 2 ? 1 : cancel.load(); });
        CountedPauses pacing;
        EXPECT_TRUE(Download(client, kAddress, &cancel, pacing.Seam()).isEmpty());
    }
    {
        // Cancelled during a pause: no further read is made.
        ScriptedHttpClient client;
        client.Script({ScriptedHttpClient::Body(body)});
        int reads = 0;
        client.OnRead([&reads](int) { ++reads; });
        CancelFlag cancel{0};
        CountedPauses pacing;
        // The first pause comes after the short third read, as full reads are not paused after.
        // That is why exactly three reads are expected.
        pacing.onPause = [&cancel](int) { cancel = 1; };
        EXPECT_TRUE(Download(client, kAddress, &cancel, pacing.Seam()).isEmpty());
        EXPECT_EQ(reads, 3);
    }
    {
        // Cancelled before it began: nothing is asked for.
        ScriptedHttpClient client;
        client.Script({ScriptedHttpClient::Body(body)});
        CancelFlag cancel{1};
        CountedPauses pacing;
        EXPECT_TRUE(Download(client, kAddress, &cancel, pacing.Seam()).isEmpty());
    }
}

// The real road: the picture client against the sandbox's picture server.
class PictureSandboxTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test asks a server that did
    // not start.
    void SetUp() override { ASSERT_GT(sandbox_.Start(0), 0) << sandbox_.Error(); }

    // The picture beside a profile document's thumbnail.
    QString Address(const QString& thumbnail) const {
        QString path = thumbnail;
        path.replace(QStringLiteral("avatar.jpg"), QStringLiteral("profilemain.jpg"));
        return sandbox_.Root() + QStringLiteral("/render/kr/character/") + path;
    }

    static QByteArray TestFile(const QString& name) {
        QFile file(QStringLiteral(LUMENROOK_TEST_DATA "/sandbox/") + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }

    // Declared before the client, so it is destroyed after it and the server outlives the
    // connections to it.
    Sandbox sandbox_;
    CurlHttpClient client_{PictureDownload::kTimeouts, PictureDownload::kProtocol};
};

TEST_F(PictureSandboxTest, PicturesArriveByteForByte) {
    for (const auto& [thumbnail, file] : {
             std::pair{"garona/145/150000017-avatar.jpg", "pictures/portrait-b.jpg"},
             std::pair{"hellscream/43/150047531-avatar.jpg", "pictures/portrait-c.jpg"},
             std::pair{"deathwing/128/150007936-avatar.jpg", "pictures/portrait-a.jpg"},
         }) {
        const QByteArray picture = Download(client_, Address(thumbnail), nullptr);
        // Checked apart from the comparison, because an empty picture would equal the contents of
        // a test file that could not be read.
        EXPECT_FALSE(picture.isEmpty()) << thumbnail;
        // Compared inside EXPECT_TRUE, so a mismatch prints the picture's size and not all its
        // bytes.
        EXPECT_TRUE(picture == TestFile(file)) << thumbnail << ": " << picture.size();
    }
}

TEST_F(PictureSandboxTest, NotFoundPageComesBackAsItsBytes) {
    // An error page is returned like a picture, so the caller can't take a non-empty result as
    // proof of one.
    EXPECT_EQ(Download(client_, Address("garona/1/1-avatar.jpg"), nullptr),
              TestFile("not-found.html"));
}

// Each on a picture of its own, all at once, so the test waits for the slowest alone.
TEST_F(PictureSandboxTest, FaultyServersGiveNothingInTime) {
    using Kind = SandboxFaultKind;
    struct Case {
        const char* thumbnail;
        SandboxFault fault;
    };
    const Case cases[] = {
        {"garona/145/150000017-avatar.jpg", {Kind::Latency, 0, 60000}},   // never answers
        {"hellscream/43/150047531-avatar.jpg", {Kind::Stall, 0, 60000}},  // silent halfway
        {"deathwing/128/150007936-avatar.jpg", {Kind::Drop, 0, 0}},
        {"burning-legion/111/150015855-avatar.jpg", {Kind::Endless, 0, 0}},
    };
    std::vector<std::future<QByteArray>> downloads;
    for (const Case& c : cases) {
        const QString address = Address(c.thumbnail);
        // The last three parts of the path, such as "garona/145/150000017-profilemain.jpg", are
        // found in one address only, so each fault hits its own download. It has to be added
        // before that download starts.
        sandbox_.AddFault(
            {SandboxFaultMatch::PathPart, address.section(u'/', -3).toStdString(), c.fault});
        downloads.push_back(std::async(
            std::launch::async, [this, address] { return Download(client_, address, nullptr); }));
    }
    // Generous: the silent servers are given up after the stall time.
    const auto deadline = std::chrono::steady_clock::now() + 2 * PictureDownload::kTimeouts.stall;
    for (size_t i = 0; i < downloads.size(); ++i) {
        const bool ended = downloads[i].wait_until(deadline) == std::future_status::ready;
        EXPECT_TRUE(ended) << cases[i].thumbnail;
        // Calling get() on a download that has not ended would block past the deadline. The
        // futures still wait for their threads when the vector is destroyed, so no thread outlives
        // the fixture's client.
        if (ended) {
            EXPECT_TRUE(downloads[i].get().isEmpty()) << cases[i].thumbnail;
        }
    }
}

}  // namespace
