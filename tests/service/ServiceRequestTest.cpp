/*
 * Checks how profile and realm list requests build their addresses, read the answer in paced
 * chunks, judge it and report progress or failure, with no network and no real sleeping. A
 * scripted client supplies the responses, while a fake clock moves by the length of each pause, so
 * expected durations are exact sums. The same request core is driven from two sides: a list row,
 * which reports through its artifactLevel field and a line of the list model, and a window, which
 * reports through label, message box and marker callbacks. The fixture holds the settings, stop
 * flag, pacing and client that a test's requests share, so tests that loop over cases reset what
 * the previous case left behind.
 */
#include "service/ServiceRequest.h"

#include "lists/ListColumns.h"
#include "lists/ListLines.h"
#include "service/ReferenceTables.h"
#include "support/ScriptedHttpClient.h"

#include <gmock/gmock.h>

namespace {

using namespace std::chrono_literals;
using Answer = ScriptedHttpClient::Answer;
using testing::ElementsAre;
using testing::IsEmpty;

// Pauses advance a clock instead of sleeping; a hook sees each pause by its index.
struct FakePacing {
    std::vector<std::chrono::milliseconds> pauses;
    // Starts away from zero, so code that reported a clock reading instead of a difference would
    // show 5100ms, not 100ms, after two 50ms pauses.
    std::chrono::milliseconds clock{5000};
    // May be empty. It runs before the pause is recorded, so the first pause has index 0.
    std::function<void(int)> onPause;

    // Both functions capture this object, so it must stay in place and outlive the request that
    // uses them.
    RequestPacing Seam() {
        return {[this](std::chrono::milliseconds duration) {
                    if (onPause) {
                        onPause(static_cast<int>(pauses.size()));
                    }
                    pauses.push_back(duration);
                    clock += duration;
                },
                [this] { return clock; }};
    }
};

// Hands every response through and notes the max of each Read.
class ReadSizeRecorder : public HttpClient {
public:
    // Keeps a reference, so the inner client must outlive the recorder.
    explicit ReadSizeRecorder(HttpClient& inner) : inner_(inner) {}

    std::unique_ptr<HttpResponse> Open(const QString& address, const CancelFlag* cancel) override {
        std::unique_ptr<HttpResponse> response = inner_.Open(address, cancel);
        // A null response means the connection failed. It is passed on as null, since wrapping it
        // would make the failure look like an open response.
        if (!response) {
            return response;
        }
        return std::make_unique<Recorded>(std::move(response), maxes);
    }

    // Shared by the responses opened through this recorder, so a test that wants the reads of one
    // request needs a fresh recorder.
    std::vector<int64_t> maxes;

private:
    // Writes into the recorder's own vector, so a response must not outlive the recorder that
    // opened it.
    class Recorded : public HttpResponse {
    public:
        Recorded(std::unique_ptr<HttpResponse> inner, std::vector<int64_t>& maxes)
            : inner_(std::move(inner)), maxes_(maxes) {}
        uint32_t Status() const override { return inner_->Status(); }
        int64_t Read(char* buffer, int64_t max) override {
            // Noted before the read, so a read that fails or returns 0 is counted as well.
            maxes_.push_back(max);
            return inner_->Read(buffer, max);
        }

    private:
        std::unique_ptr<HttpResponse> inner_;
        std::vector<int64_t>& maxes_;
    };

    HttpClient& inner_;
};

// Collects what a request tells its window, in order and separated by channel. The callbacks
// capture this object, so it must outlive the request.
struct WindowRecorder {
    QStringList labels;
    QStringList boxes;
    QStringList markers;

    RequestWindowTexts Texts(bool withMarker = true) {
        RequestWindowTexts texts;
        texts.showLabel = [this](const QString& text) { labels << text; };
        texts.showMessageBox = [this](const QString& text) { boxes << text; };
        // Without a marker the callback stays empty, which is how the realm list tests call the
        // request.
        if (withMarker) {
            texts.setMarker = [this](const QString& text) { markers << text; };
        }
        return texts;
    }

    QString LastLabel() const { return labels.isEmpty() ? QString() : labels.last(); }
};

// Builds a valid JSON object of exactly the given number of bytes. The frame takes 8 + 2 bytes, so
// size must be at least 10; a size of 30 gives 20 filler characters.
QByteArray JsonOfSize(int64_t size) {
    const QByteArray head = "{\"pad\":\"";
    const QByteArray tail = "\"}";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// A body handed out in pieces, one piece per read.
Answer InPieces(const std::vector<QByteArray>& pieces, uint32_t status = 200) {
    Answer answer;
    answer.status = status;
    for (const QByteArray& piece : pieces) {
        // The flag marks a failing read, so these pieces all succeed. The end of the body needs no
        // entry: three pieces take four reads, the last returning 0.
        answer.reads.push_back({piece, false});
    }
    return answer;
}

// The values are picked to reveal mistakes: the slug and the name of the realm differ, the
// character name holds a space and a slash, and the artifact level of 54 shows whether a request
// replaced it with a marker.
CharacterRow Row() {
    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.realmSlug = QStringLiteral("불타는-군단");
    row.realmName = QStringLiteral("불타는 군단");
    row.characterName = QStringLiteral("가 나/다");
    row.specName = QStringLiteral("신성");
    row.className = QStringLiteral("사제");
    row.artifactLevel = QStringLiteral("54");
    return row;
}

class ServiceRequestTest : public testing::Test {
protected:
    // The ampersand would end the query parameter if the key were put into an address unencoded.
    void SetUp() override { SetKey(QStringLiteral("K&Y")); }

    void SetKey(const QString& key) {
        settings_.Update([&key](Settings& settings) { settings.apiKey = key; });
    }

    bool RowRequest(HttpClient& client, CharacterRow& row, std::string& answer,
                    ListLineModel* lines = nullptr) {
        std::function<void(const QString&)> progress;
        if (lines != nullptr) {
            progress = [line = LineRef{lines, 0, lines->Epoch()}, &row](const QString& text) {
                ShowLineProgress(line, row, text);
            };
        }
        return RequestListRowProfile(client, settings_, stop_, row, progress, answer,
                                     pacing_.Seam());
    }

    // Passes neither the stop flag nor a cancel flag, so a test that needs to cancel has to call
    // RequestDetailProfile itself.
    bool DetailRequest(HttpClient& client, WindowRecorder& window, std::string& answer) {
        return RequestDetailProfile(client, settings_, QStringLiteral("ko_KR"),
                                    QStringLiteral("아즈샤라"), QStringLiteral("가나다"),
                                    window.Texts(), answer, pacing_.Seam());
    }

    SettingsStore settings_;
    std::atomic<int32_t> stop_{0};
    FakePacing pacing_;
    ScriptedHttpClient client_;
};

// The text is built from the number, the name of its range and, for some codes, a detail. 404 has
// all three, 418 and 599 have no detail, and 0, 200 and 600 have no range name but keep the
// trailing comma and space.
TEST(ServiceRequestStatusText, RangesAndDetails) {
    const std::vector<std::pair<uint32_t, const char*>> cases{
        {0, "응답 : 0, "},
        {200, "응답 : 200, "},
        {204, "응답 : 204, 성공"},
        {301, "응답 : 301, 정보"},
        {400, "응답 : 400, 요청 오류, 인식할 수 없는 요청."},
        {404, "응답 : 404, 요청 오류, 요청한 URL을 찾을 수 없습니다."},
        {405, "응답 : 405, 요청 오류, 서버는 요청 된 메서드를 지원 하지 않습니다."},
        {418, "응답 : 418, 요청 오류"},
        {500, "응답 : 500, 서버 오류, 알 수 없는 서버 오류."},
        {503, "응답 : 503, 서버 오류, 서버 용량에 도달."},
        {599, "응답 : 599, 서버 오류"},
        {600, "응답 : 600, "},
    };
    for (const auto& [status, text] : cases) {
        EXPECT_EQ(StatusText(status), QString::fromUtf8(text)) << status;
    }
}

TEST_F(ServiceRequestTest, AddressesEncodeEveryValue) {
    const QString kr = ReferenceTables::ApiBaseForLocale(u"ko_KR");
    // The path carries the realm's name, with its space as %20, and not the hyphenated slug. The
    // slash in the character name becomes %2F, as a plain one would split the path into another
    // segment.
    const QString path = QStringLiteral(
        "wow/character/%EB%B6%88%ED%83%80%EB%8A%94%20%EA%B5%B0%EB%8B%A8/"
        "%EA%B0%80%20%EB%82%98%2F%EB%8B%A4");
    const QString tail = QStringLiteral("&locale=ko_KR&apikey=K%26Y");
    // Each tuple is checkKeystone, only1Realm and the expected field list. The first adds
    // achievements, the second adds talents and progression, and with both set achievements still
    // comes first.
    const std::vector<std::tuple<int, int, const char*>> fieldCases{
        {0, 0, "?fields=items"},
        {1, 0, "?fields=items,achievements"},
        {0, 1, "?fields=items,talents,progression"},
        {1, 1, "?fields=items,achievements,talents,progression"},
    };
    for (const auto& [keystone, oneRealm, fields] : fieldCases) {
        Settings settings;
        settings.apiKey = QStringLiteral("K&Y");
        settings.checkKeystone = keystone;
        settings.only1Realm = oneRealm;
        EXPECT_EQ(ListRowProfileAddress(Row(), settings),
                  kr + path + QLatin1StringView(fields) + tail);
    }
    EXPECT_EQ(DetailProfileAddress(QStringLiteral("en_US"), QStringLiteral("Argent Dawn"),
                                   QStringLiteral("Äb"), QStringLiteral("key")),
              ReferenceTables::ApiBaseForLocale(u"en_US") +
                  QStringLiteral("wow/character/Argent%20Dawn/%C3%84b"
                                 "?fields=items,talents,stats,progression,achievements"
                                 "&locale=en_US&apikey=key"));
    // The base is used as given and must end in a slash, because the path is appended without one.
    EXPECT_EQ(RealmStatusAddress(QStringLiteral("https://eu.example/"), QStringLiteral("de_DE"),
                                 QStringLiteral("a b")),
              QStringLiteral("https://eu.example/wow/realm/status?locale=de_DE&apikey=a%20b"));
}

TEST_F(ServiceRequestTest, EmptyKeySendsNothing) {
    SetKey(QString());
    client_.Script({ScriptedHttpClient::Body("{}")});
    const QString needKey = QStringLiteral("유효한 API KEY가 필요합니다.");
    // A value a request would not produce, so the check at the end proves that a refused request
    // leaves the caller's answer untouched.
    std::string answer = "before";

    CharacterRow row = Row();
    EXPECT_FALSE(RowRequest(client_, row, answer));
    EXPECT_EQ(row.artifactLevel, QStringLiteral("! KEY"));

    WindowRecorder detail;
    EXPECT_FALSE(DetailRequest(client_, detail, answer));
    EXPECT_THAT(detail.labels, ElementsAre(needKey));
    EXPECT_THAT(detail.markers, ElementsAre(QStringLiteral("! KEY")));

    WindowRecorder realm;
    // The locale is unknown as well, so this call has two reasons to fail. The label without a
    // message box shows which one is reported.
    EXPECT_FALSE(RequestRealmStatus(client_, settings_, QStringLiteral("xx_XX"), realm.Texts(false),
                                    answer, pacing_.Seam()));
    EXPECT_THAT(realm.labels, ElementsAre(needKey)) << "the key is checked first";
    EXPECT_THAT(realm.boxes, IsEmpty());

    EXPECT_THAT(client_.Opened(), IsEmpty());
    EXPECT_THAT(pacing_.pauses, IsEmpty());
    EXPECT_EQ(answer, "before");
}

TEST_F(ServiceRequestTest, RealmListAsksTheLocalesBaseOrFailsForAnUnknownLocale) {
    client_.Script({ScriptedHttpClient::Body("{\"realms\":[]}")});
    WindowRecorder unknown;
    std::string answer;
    // An unknown locale has no base address, so the request ends with a message box before
    // anything is opened, and the scripted answer is still there for the second call.
    EXPECT_FALSE(RequestRealmStatus(client_, settings_, QStringLiteral("xx_XX"),
                                    unknown.Texts(false), answer, pacing_.Seam()));
    EXPECT_THAT(unknown.boxes, ElementsAre(QStringLiteral("URL 획득 실패")));
    EXPECT_THAT(unknown.labels, IsEmpty());
    EXPECT_THAT(client_.Opened(), IsEmpty());

    WindowRecorder known;
    EXPECT_TRUE(RequestRealmStatus(client_, settings_, QStringLiteral("de_DE"), known.Texts(false),
                                   answer, pacing_.Seam()));
    EXPECT_THAT(client_.Opened(),
                ElementsAre(ReferenceTables::ApiBaseForLocale(u"de_DE") +
                            QStringLiteral("wow/realm/status?locale=de_DE&apikey=K%26Y")));
    // The body is 13 bytes and arrives in one read. The second read returns 0 and adds no progress
    // label but does cost a pause, so the time is 2 × 50ms.
    EXPECT_THAT(known.labels, ElementsAre(QStringLiteral("Realm 정보 다운로드중 : 0 Bytes"),
                                          QStringLiteral("Realm 정보 다운로드중 : 13 Bytes"),
                                          QStringLiteral("다운로드 완료 (응답: 100ms): 13 Bytes")));
    EXPECT_EQ(answer, "{\"realms\":[]}");
}

// Each case runs through the detail window and the list row: the window judges the status
// before the body, the row judges only the body.
TEST_F(ServiceRequestTest, Verdicts) {
    const QByteArray ok = "{\"status\":\"ok\"}";
    const QByteArray nok = "{\"status\":\"nok\"}";
    const QByteArray html = "<html><body>Not Found</body></html>";
    Answer noResponse;
    noResponse.opens = false;
    Answer readFails;
    // The flag makes the read itself fail after a successful open. The window has therefore
    // already shown its 0 Bytes label, unlike in the case with no response.
    readFails.reads.push_back({QByteArray(), true});

    struct Case {
        const char* name;
        Answer answer;
        const char* windowLabel;  // the last label; "" for none
        const char* windowMarker;
        const char* windowBox;
        const char* rowMarker;  // "" leaves the row's own value
        bool windowOk;
        bool rowOk;
    };
    // Some pairs fix an order of checks. An inactive account is reported ahead of nok, and text
    // after the first JSON value does not hide a nok. A 503 with a good document fails for the
    // window but succeeds for the row. Failed transfers give the window a message box and leave
    // the row's value as it was.
    const std::vector<Case> cases{
        {"object", ScriptedHttpClient::Body(ok), "다운로드 완료 (응답: 100ms): 15 Bytes", "", "",
         "", true, true},
        {"array root", ScriptedHttpClient::Body("[\"nok\"]"),
         "다운로드 완료 (응답: 100ms): 7 Bytes", "", "", "", true, true},
        {"verdict members of other types",
         ScriptedHttpClient::Body("{\"detail\":1,\"status\":[\"nok\"]}"),
         "다운로드 완료 (응답: 100ms): 29 Bytes", "", "", "", true, true},
        {"empty body", ScriptedHttpClient::Body(""), "json 분석 실패", "! ERR1", "", "! ERR1",
         false, false},
        {"html", ScriptedHttpClient::Body(html), "json 분석 실패", "! ERR1", "", "! ERR1", false,
         false},
        {"inactive wins over nok",
         ScriptedHttpClient::Body("{\"status\":\"nok\",\"detail\":\"Account Inactive\"}"),
         "Account Inactivate", "! ERR2", "", "! ERR2", false, false},
        {"nok", ScriptedHttpClient::Body(nok), "서버로 부터 NOT OK 응답을 수신했습니다.", "! NOK",
         "", "! NOK", false, false},
        {"404 with nok", ScriptedHttpClient::Body(nok, 404),
         "응답 : 404, 요청 오류, 요청한 URL을 찾을 수 없습니다.", "", "", "! NOK", false, false},
        {"404 with html", ScriptedHttpClient::Body(html, 404),
         "응답 : 404, 요청 오류, 요청한 URL을 찾을 수 없습니다.", "", "", "! ERR1", false, false},
        {"503 with a document", ScriptedHttpClient::Body(ok, 503),
         "응답 : 503, 서버 오류, 서버 용량에 도달.", "", "", "", false, true},
        {"nok followed by other text", ScriptedHttpClient::Body(nok + " x"),
         "서버로 부터 NOT OK 응답을 수신했습니다.", "! NOK", "", "! NOK", false, false},
        {"nested beyond the reader's limit",
         ScriptedHttpClient::Body(QByteArray(1001, '[') + QByteArray(1001, ']')), "json 분석 실패",
         "! ERR1", "", "! ERR1", false, false},
        // A connection that cannot be made fails like any transfer.
        {"no response", noResponse, "", "", "OpenURL Exception Error!", "", false, false},
        {"failed read", readFails, "캐릭터 정보 다운로드중 : 0 Bytes", "",
         "OpenURL Exception Error!", "", false, false},
    };
    // Turns an empty expectation into an empty list, so a callback invoked with an empty text
    // would still fail the comparison.
    const auto texts = [](const char* text) {
        return *text == 0 ? QStringList() : QStringList{QString::fromUtf8(text)};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One scripted answer serves both requests below, the window's and then the row's.
        client_.Script({c.answer});

        WindowRecorder window;
        std::string windowAnswer = "before";
        EXPECT_EQ(DetailRequest(client_, window, windowAnswer), c.windowOk);
        EXPECT_EQ(window.LastLabel(), QString::fromUtf8(c.windowLabel));
        EXPECT_EQ(window.markers, texts(c.windowMarker));
        EXPECT_EQ(window.boxes, texts(c.windowBox));
        // The first read is looked up only for a successful case, because the answer that does not
        // open has no reads to index.
        EXPECT_EQ(windowAnswer, c.windowOk ? c.answer.reads[0].bytes.toStdString() : "before");
        // The key must not reach the user's screen, neither as typed nor in the encoded form it
        // has inside an address.
        for (const QString& text : window.labels + window.boxes) {
            EXPECT_FALSE(text.contains(QStringLiteral("K&Y")) || text.contains(u"K%26Y"));
        }

        CharacterRow row = Row();
        std::string rowAnswer = "before";
        EXPECT_EQ(RowRequest(client_, row, rowAnswer), c.rowOk);
        EXPECT_EQ(row.artifactLevel,
                  *c.rowMarker == 0 ? Row().artifactLevel : QString::fromUtf8(c.rowMarker));
        EXPECT_EQ(rowAnswer, c.rowOk ? c.answer.reads[0].bytes.toStdString() : "before");
    }
}

TEST_F(ServiceRequestTest, WindowReportsProgressAndTimesTheWholeRead) {
    client_.Script({InPieces({"{\"a\"", ":1", "}"})});
    // Time spent inside the reads counts as well as the pauses.
    client_.OnRead([this](int) { pacing_.clock += 7ms; });
    WindowRecorder window;
    std::string answer;
    EXPECT_TRUE(DetailRequest(client_, window, answer));
    EXPECT_EQ(answer, "{\"a\":1}");
    // The pieces are 4, 2 and 1 bytes long, and the labels show the running total. Four reads,
    // including the one that finds the end, cost 4 × 50ms of pauses and 4 × 7ms inside the reads,
    // which makes 228ms.
    EXPECT_THAT(window.labels, ElementsAre(QStringLiteral("캐릭터 정보 다운로드중 : 0 Bytes"),
                                           QStringLiteral("캐릭터 정보 다운로드중 : 4 Bytes"),
                                           QStringLiteral("캐릭터 정보 다운로드중 : 6 Bytes"),
                                           QStringLiteral("캐릭터 정보 다운로드중 : 7 Bytes"),
                                           QStringLiteral("다운로드 완료 (응답: 228ms): 7 Bytes")));
    EXPECT_EQ(pacing_.pauses.size(), 4u);
}

TEST_F(ServiceRequestTest, RowShowsProgressInItsLine) {
    ListLineModel lines;
    lines.InsertLine(0, LineCellsFor(Row()));
    QStringList shown;
    // Reads the cell at each change, so intermediate texts are caught and not just the final one.
    QObject::connect(&lines, &ListLineModel::dataChanged,
                     [&] { shown << lines.Cell(0, ListColumns::kDescription); });
    // The status of 500 is deliberate: a row does not look at it, so a readable document still
    // counts as success.
    client_.Script({InPieces({"{\"a\"", ":1", "}"}, 500)});
    CharacterRow row = Row();
    std::string answer;
    EXPECT_TRUE(RowRequest(client_, row, answer, &lines));
    EXPECT_EQ(answer, "{\"a\":1}");
    EXPECT_EQ(row.artifactLevel, QStringLiteral("54"));
    EXPECT_THAT(shown, ElementsAre(QStringLiteral("신성 사제 다운로드 요청 전송"),
                                   QStringLiteral("신성 사제  >> 4 bytes"),
                                   QStringLiteral("신성 사제  >> 6 bytes"),
                                   QStringLiteral("신성 사제  >> 7 bytes")));
    EXPECT_EQ(pacing_.pauses.size(), 4u);
}

TEST_F(ServiceRequestTest, ChunkBoundaries) {
    constexpr int64_t kChunk = ServiceRequest::kChunkSize;
    // The sizes asked for when the answer fills the buffer. Seven full chunks and one of kChunk -
    // 1 hold the longest accepted answer, 8 × kChunk - 1 bytes. The last read asks for a single
    // byte, just to learn whether more follows: 0 means the answer fits, 1 means it is too long.
    const std::vector<int64_t> fullBuffer{kChunk, kChunk, kChunk,     kChunk, kChunk,
                                          kChunk, kChunk, kChunk - 1, 1};
    struct Case {
        int64_t size;
        std::vector<int64_t> maxes;  // the last read returns 0, or finds the answer too long
        bool ok;
    };
    const std::vector<Case> cases{
        {kChunk, {kChunk, kChunk}, true},
        {kChunk + 1, {kChunk, kChunk, kChunk}, true},
        {ServiceRequest::kAnswerBufferSize - 1, fullBuffer, true},
        {ServiceRequest::kAnswerBufferSize, fullBuffer, false},
        {1000000, fullBuffer, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray body = JsonOfSize(c.size);
        client_.Script({ScriptedHttpClient::Body(body)});
        ReadSizeRecorder recorder(client_);
        // The pacing belongs to the fixture, so pauses of the previous case would otherwise be
        // counted in this one.
        pacing_.pauses.clear();
        CharacterRow row = Row();
        std::string answer;
        EXPECT_EQ(RowRequest(recorder, row, answer), c.ok);
        EXPECT_EQ(recorder.maxes, c.maxes);
        // One pause of 50ms for each read, including the read that finds the end or the excess.
        EXPECT_EQ(pacing_.pauses, std::vector<std::chrono::milliseconds>(c.maxes.size(), 50ms));
        if (c.ok) {
            EXPECT_EQ(answer, body.toStdString());
        } else {
            EXPECT_EQ(row.artifactLevel, QStringLiteral("! ERR1"));
        }
    }
}

TEST_F(ServiceRequestTest, AnswerEndsAtItsFirstZeroByte) {
    // The length is given because the literal would otherwise be cut at its zero byte, and the
    // bytes after it would never be sent.
    client_.Script({ScriptedHttpClient::Body(QByteArray("{}\0garbage", 10))});
    CharacterRow row = Row();
    std::string answer;
    EXPECT_TRUE(RowRequest(client_, row, answer));
    EXPECT_EQ(answer, "{}");
}

TEST_F(ServiceRequestTest, StopFlag) {
    struct Case {
        const char* name;
        int stopAtPause;  // -1: never, -2: already set
        int stopAtRead;   // -1: never; set while that read runs
        int reads;
        const char* lastProgress;
    };
    // The flag is looked at after each pause and again after each read. Set in pause 2, it
    // prevents the third read, leaving two. Set during the second read, it discards those bytes,
    // so progress stays at 10. Set during the final read, it still turns a complete answer into a
    // stop.
    const std::vector<Case> cases{
        {"before sending", -2, -1, 0, nullptr},
        {"before the first read", 0, -1, 0, "신성 사제 다운로드 요청 전송"},
        {"before the third read", 2, -1, 2, "신성 사제  >> 20 bytes"},
        {"during the second read", -1, 1, 2, "신성 사제  >> 10 bytes"},
        {"during the final read", -1, 3, 4, "신성 사제  >> 30 bytes"},
    };
    const QByteArray body = JsonOfSize(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set afresh for each case, since the previous one left the flag at 1.
        stop_ = c.stopAtPause == -2 ? 1 : 0;
        pacing_.pauses.clear();
        pacing_.onPause = [&](int pause) {
            if (pause == c.stopAtPause) {
                stop_ = 1;
            }
        };
        int reads = 0;
        client_.OnRead([&](int read) {
            ++reads;
            if (read == c.stopAtRead) {
                stop_ = 1;
            }
        });
        // Three pieces of 10 bytes, so the progress texts can show 10, 20 and 30.
        client_.Script({InPieces({body.left(10), body.mid(10, 10), body.mid(20)})});
        ListLineModel lines;
        lines.InsertLine(0, LineCellsFor(Row()));
        CharacterRow row = Row();
        std::string answer = "before";

        EXPECT_FALSE(RowRequest(client_, row, answer, &lines));
        EXPECT_EQ(row.artifactLevel, QStringLiteral("Stop"));
        EXPECT_EQ(answer, "before");
        EXPECT_EQ(reads, c.reads);
        if (c.lastProgress == nullptr) {
            // A request stopped before sending reports no progress, so the line keeps the
            // description it was inserted with.
            EXPECT_EQ(lines.Cell(0, ListColumns::kDescription), DescriptionCell(Row()));
        } else {
            EXPECT_EQ(lines.Cell(0, ListColumns::kDescription), QString::fromUtf8(c.lastProgress));
        }
    }
    // Both hooks refer to variables of the loop that no longer exist, so they are removed before
    // the next request could call them.
    pacing_.onPause = nullptr;
    client_.OnRead(nullptr);
    // The stop flag is looked at before the key.
    SetKey(QString());
    stop_ = 1;
    CharacterRow row = Row();
    std::string answer;
    EXPECT_FALSE(RowRequest(client_, row, answer));
    EXPECT_EQ(row.artifactLevel, QStringLiteral("Stop"));
}

// The request for a window succeeds although the list's stop flag is set. A window request is
// ended through the cancel flag passed to it, as the next test does.
TEST_F(ServiceRequestTest, WindowsIgnoreTheStopFlag) {
    stop_ = 1;
    client_.Script({ScriptedHttpClient::Body("{}")});
    WindowRecorder window;
    std::string answer;
    EXPECT_TRUE(DetailRequest(client_, window, answer));
    EXPECT_EQ(answer, "{}");
}

// A detail window that closes abandons its request; nothing is said about it any more.
TEST_F(ServiceRequestTest, ACancelledDetailRequestEndsWithoutAWord) {
    CancelFlag cancel{0};
    client_.Script({InPieces({"{\"a\"", ":1", "}"})});
    // Sets the flag during the second read and otherwise keeps its value, so later reads would not
    // clear it.
    client_.OnRead([&cancel](int read) { cancel = read == 1 ? 1 : cancel.load(); });
    WindowRecorder window;
    std::string answer = "before";
    EXPECT_FALSE(RequestDetailProfile(client_, settings_, QStringLiteral("ko_KR"),
                                      QStringLiteral("아즈샤라"), QStringLiteral("가나다"),
                                      window.Texts(), answer, pacing_.Seam(), &cancel));
    // Labels are not checked, because progress may be shown before the cancellation. What must not
    // follow is an answer, a message box or a marker.
    EXPECT_EQ(answer, "before");
    EXPECT_THAT(window.boxes, IsEmpty());
    EXPECT_THAT(window.markers, IsEmpty());
}

}  // namespace
