#include "Sandbox.h"

#include <QByteArray>

#include <httplib.h>
#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <string_view>

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kJson = "application/json;charset=UTF-8";

constexpr const char* kAccountInactive =
    R"({"code":403,"type":"Forbidden","detail":"Account Inactive"})";

// The program opens up to 36 connections at once, and stalled or delayed answers hold their
// thread for a while; the library's default of eight would queue the rest behind them.
constexpr size_t kServerThreads = 48;

constexpr size_t kRequestsPerConnection = 1000;

// The library listens with a backlog of five; a burst of connections beyond that loses SYNs,
// and each lost one costs its client a second before the resend.
constexpr int kListenBacklog = 128;

// Sites that the program only opens in the browser.
constexpr std::array<std::string_view, 6> kLinkSites{"progress", "gear", "logs",
                                                     "talents",  "dev",  "release"};

std::string Nok(std::string_view reason) {
    return R"({"status":"nok","reason":")" + std::string(reason) + R"("})";
}

// Path segments, each percent-decoded on its own, so that an encoded "/" inside a realm or
// character name stays inside its segment.
std::vector<std::string> DecodedSegments(std::string_view path) {
    if (path.starts_with('/')) {
        path.remove_prefix(1);
    }
    std::vector<std::string> segments;
    while (true) {
        const size_t slash = path.find('/');
        const std::string_view piece = path.substr(0, slash);
        segments.push_back(QByteArray::fromPercentEncoding(
                               QByteArray(piece.data(), static_cast<qsizetype>(piece.size())))
                               .toStdString());
        if (slash == std::string_view::npos) {
            return segments;
        }
        path.remove_prefix(slash + 1);
    }
}

std::string Joined(std::vector<std::string>::const_iterator from,
                   std::vector<std::string>::const_iterator to) {
    std::string joined;
    for (auto segment = from; segment != to; ++segment) {
        if (segment != from) {
            joined += '/';
        }
        joined += *segment;
    }
    return joined;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t end = std::min(text.find(separator, from), text.size());
        pieces.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return pieces;
}

// Grows a body beyond the given size while keeping it what it was: a JSON object stays a
// valid object (so that only a reader that stops at its buffer's end rejects it), a page
// stays a page.
std::string Oversized(std::string body, bool json, int64_t size) {
    const size_t target = static_cast<size_t>(std::max<int64_t>(size, 0));
    const std::string padding(target > body.size() ? target - body.size() : 0, 'x');
    if (json && body.size() > 2 && body.front() == '{') {
        return R"({"padding":")" + padding + "\"," + body.substr(1);
    }
    return body + "\n<!-- " + padding + " -->\n";
}

// Every member of another type, all the way down, so that a reader that takes a member's type
// on trust meets it wherever it looks.
Json::Value OfAnotherType(const Json::Value& value) {
    switch (value.type()) {
        case Json::nullValue:
            return Json::Value(Json::objectValue);
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
            return Json::Value(value.asString());
        case Json::stringValue:
            return Json::Value(static_cast<Json::UInt>(value.asString().size()));
        case Json::booleanValue:
            return Json::Value(value.asBool() ? "true" : "false");
        case Json::arrayValue: {
            Json::Value object(Json::objectValue);
            for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
                object[std::to_string(i)] = OfAnotherType(value[i]);
            }
            return object;
        }
        case Json::objectValue: {
            Json::Value array(Json::arrayValue);
            for (const Json::Value& member : value) {
                array.append(OfAnotherType(member));
            }
            return array;
        }
    }
    return value;
}

// The root stays an object: only its members change, or a reader would stop at the root.
std::string WithWrongTypes(const std::string& body) {
    Json::CharReaderBuilder reading;
    const std::unique_ptr<Json::CharReader> reader(reading.newCharReader());
    Json::Value root;
    if (!reader->parse(body.data(), body.data() + body.size(), &root, nullptr) ||
        !root.isObject()) {
        return body;
    }
    Json::Value swapped(Json::objectValue);
    for (const std::string& name : root.getMemberNames()) {
        swapped[name] = OfAnotherType(root[name]);
    }
    Json::StreamWriterBuilder writing;
    writing["indentation"] = "";
    return Json::writeString(writing, swapped);
}

// How a body leaves: all at once, over time for the kinds that play with the connection, or
// not at all.
enum class Delivery { Whole, Halfway, Trickle, Endless, Never };

// An endless body goes out in blocks of these lines, the same block again and again.
constexpr size_t kPaddingLineChars = 100;
constexpr size_t kPaddingBlockLines = 160;

std::string PaddingBlock(char fill) {
    std::string line(kPaddingLineChars - 1, fill);
    line += '\n';
    std::string block;
    block.reserve(line.size() * kPaddingBlockLines);
    for (size_t i = 0; i < kPaddingBlockLines; ++i) {
        block += line;
    }
    return block;
}

// The server hands every accepted connection to its pool as one task.
class CountingPool : public httplib::ThreadPool {
public:
    CountingPool(size_t threads, std::function<void()> accepted)
        : ThreadPool(threads), accepted_(std::move(accepted)) {}
    void enqueue(std::function<void()> task) override {
        accepted_();
        ThreadPool::enqueue(std::move(task));
    }

private:
    std::function<void()> accepted_;
};

std::unique_ptr<httplib::Server> NewServer(const SandboxOptions& options, std::string& error) {
    if (options.tlsCertificate.empty()) {
        return std::make_unique<httplib::Server>();
    }
    auto server = std::make_unique<httplib::SSLServer>(options.tlsCertificate.c_str(),
                                                       options.tlsKey.c_str());
    if (!server->is_valid()) {
        error = "cannot use the certificate " + options.tlsCertificate + " with the key " +
                options.tlsKey;
        return nullptr;
    }
    SSL_CTX* context = server->ssl_context();
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(context, options.tlsUpTo12 ? TLS1_2_VERSION : TLS1_3_VERSION);
    return server;
}

}  // namespace

QString Sandbox::BuiltInDataDir() {
    return QStringLiteral(LUMENROOK_SANDBOX_DATA);
}

Sandbox::Sandbox() : Sandbox(SandboxOptions{}) {}

Sandbox::Sandbox(SandboxOptions options)
    : options_(std::move(options)),
      latencyMs_(options_.latencyMs),
      noticeStamp_(options_.noticeStamp),
      faults_(options_.faults) {
    if (options_.dataDir.isEmpty()) {
        options_.dataDir = BuiltInDataDir();
    }
}

Sandbox::~Sandbox() {
    Stop();
}

int Sandbox::Start(int port) {
    if (server_) {
        error_ = "already listening on port " + std::to_string(port_);
        return -1;
    }
    if (!loaded_) {
        loaded_ =
            data_.Load(options_.dataDir, error_) && guilds_.Load(options_.dataDir, data_, error_);
        if (!loaded_) {
            return -1;
        }
        data_.RaiseItemLevels(options_.itemLevelGain);
        data_.MoveOn(options_.weeks);
    }
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = false;
    }
    std::unique_ptr<httplib::Server> server = NewServer(options_, error_);
    if (!server) {
        return -1;
    }
    server->set_keep_alive_timeout(options_.idleCloseSeconds);
    // As common web servers do; the library's default of five would close a client's
    // kept-alive connections after a handful of requests.
    server->set_keep_alive_max_count(kRequestsPerConnection);
    // The first half of a stalled body must leave at once, not wait for an acknowledgement.
    server->set_tcp_nodelay(true);
    server->set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            Handle(request, response);
            return httplib::Server::HandlerResponse::Handled;
        });
    // In place of the library's options, whose SO_REUSEPORT lets a second sandbox share a
    // fixed port without a word. SO_REUSEADDR still takes a port left in TIME_WAIT. Only the
    // bind below calls this.
    socket_t listening = INVALID_SOCKET;
    server->set_socket_options([&listening](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = sock;
    });
    const std::string host = "127.0.0.1";
    errno = 0;
    // Behind a relay, the server itself takes any free port.
    const int own = options_.roundTripMs > 0 ? 0 : port;
    const int bound =
        own == 0 ? server->bind_to_any_port(host) : (server->bind_to_port(host, own) ? own : -1);
    if (bound <= 0) {
        error_ = errno == EADDRINUSE
                     ? "port " + std::to_string(port) + " is in use by another listener"
                     : "cannot listen on " + host + ":" + std::to_string(port);
        return -1;
    }
    // Linux takes a second listen() on a listening socket as its new backlog.
    if (::listen(listening, kListenBacklog) != 0) {
        error_ = "cannot widen the backlog of " + host + ":" + std::to_string(bound);
        ::close(listening);
        return -1;
    }
    // The accept loop would start the pool's threads itself, after it already counts as
    // running; under a sanitizer that takes a second or more, and the first requests would
    // wait for it. Started here, the sandbox answers at once when Start returns. The loop
    // takes the pool over.
    auto* pool = new CountingPool(kServerThreads, [this] {
        const std::lock_guard lock(acceptedMutex_);
        accepted_.push_back(std::chrono::steady_clock::now());
    });
    server->new_task_queue = [pool] { return pool; };
    int published = bound;
    if (options_.roundTripMs > 0) {
        // Clients reach the server only through the relay, on the port they asked for.
        auto relay = std::make_unique<RoundTripRelay>(
            bound, std::chrono::milliseconds(options_.roundTripMs));
        published = relay->Start(port);
        if (published < 0) {
            error_ = relay->Error();
            ::close(listening);
            return -1;
        }
        relay_ = std::move(relay);
    }
    server_ = std::move(server);
    port_ = published;
    listenerEnded_ = false;
    listener_ = std::thread([this] {
        server_->listen_after_bind();
        listenerEnded_ = true;
    });
    // A stop request before the accept loop runs would be lost, and Stop would wait forever.
    while (!server_->is_running() && !listenerEnded_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return port_;
}

void Sandbox::Stop() {
    if (!server_) {
        return;
    }
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    // Cutting the relay's links ends the server's kept-alive connections at once.
    relay_.reset();
    server_->stop();
    listener_.join();
    server_.reset();
    port_ = -1;
}

QString Sandbox::Root() const {
    return (options_.tlsCertificate.empty() ? QStringLiteral("http://127.0.0.1:%1")
                                            : QStringLiteral("https://127.0.0.1:%1"))
        .arg(port_);
}

int64_t Sandbox::Connections() const {
    const std::lock_guard lock(acceptedMutex_);
    return static_cast<int64_t>(accepted_.size());
}

int64_t Sandbox::ConnectionsSince(std::chrono::steady_clock::time_point moment) const {
    const std::lock_guard lock(acceptedMutex_);
    return std::count_if(accepted_.begin(), accepted_.end(),
                         [moment](const auto& accepted) { return accepted >= moment; });
}

SandboxHandshakes Sandbox::Handshakes() const {
    const auto* tls = dynamic_cast<const httplib::SSLServer*>(server_.get());
    if (tls == nullptr) {
        return {};
    }
    SSL_CTX* context = tls->ssl_context();
    const int64_t resumed = SSL_CTX_sess_hits(context);
    return {.full = SSL_CTX_sess_accept_good(context) - resumed, .resumed = resumed};
}

void Sandbox::SetLatency(int ms) {
    latencyMs_ = ms;
}

void Sandbox::AddFault(SandboxFaultRule rule) {
    std::lock_guard lock(faultsMutex_);
    faults_.push_back(std::move(rule));
}

void Sandbox::ClearFaults() {
    std::lock_guard lock(faultsMutex_);
    faults_.clear();
}

void Sandbox::SetNoticeStamp(int64_t stamp) {
    noticeStamp_ = stamp;
}

std::vector<SandboxRequest> Sandbox::Requests() const {
    std::lock_guard lock(logMutex_);
    return log_;
}

void Sandbox::ClearRequests() {
    std::lock_guard lock(logMutex_);
    log_.clear();
}

void Sandbox::Handle(const httplib::Request& request, httplib::Response& response) {
    if (request.method != "GET" && request.method != "HEAD") {
        response.status = 405;
        response.set_content("Method Not Allowed\n", "text/plain");
        return;
    }
    const size_t mark = request.target.find('?');
    const std::vector<std::string> segments =
        DecodedSegments(std::string_view(request.target).substr(0, mark));
    SandboxRequest logged{request.method, "/" + Joined(segments.begin(), segments.end()),
                          mark == std::string::npos ? "" : request.target.substr(mark + 1)};
    const int now = ++atOnce_;
    for (int most = mostAtOnce_; now > most && !mostAtOnce_.compare_exchange_weak(most, now);) {
    }
    struct Leaving {
        std::atomic<int>& count;
        ~Leaving() { --count; }
    } leaving{atOnce_};
    if (options_.keepRequests) {
        std::lock_guard lock(logMutex_);
        log_.push_back(logged);
    }
    if (options_.onRequest) {
        options_.onRequest(logged);
    }
    Answer answer = Route(segments, request);
    const std::optional<SandboxFault> fault = FaultFor(logged.path, answer.characterName);
    int delay = latencyMs_;
    if (fault && fault->kind == SandboxFaultKind::Latency) {
        delay += fault->ms;
    }
    Pause(delay);
    Send(std::move(answer), fault, response);
}

Sandbox::Answer Sandbox::Route(const std::vector<std::string>& segments,
                               const httplib::Request& request) const {
    const std::string& head = segments.front();
    if (head == "site") {
        return PageAnswer(segments);
    }
    if (head == "api") {
        return ApiAnswer(segments, request);
    }
    if (head == "render") {
        return PictureAnswer(segments);
    }
    if (head == "notice" && segments.size() == 1) {
        return {200, data_.NoticePage(noticeStamp_), kHtml, {}};
    }
    if (std::find(kLinkSites.begin(), kLinkSites.end(), head) != kLinkSites.end()) {
        const size_t mark = request.target.find('?');
        const std::string query = mark == std::string::npos
                                      ? std::string()
                                      : QByteArray::fromPercentEncoding(
                                            QByteArray::fromStdString(request.target.substr(mark)))
                                            .toStdString();
        return {200,
                data_.AddressPage("/" + Joined(segments.begin(), segments.end()) + query),
                kHtml,
                {}};
    }
    return NotFound();
}

Sandbox::Answer Sandbox::PageAnswer(const std::vector<std::string>& segments) const {
    // site/<region>/wow/<language>/character/<realm>/<name>/advanced
    if (segments.size() != 8 || segments[2] != "wow" || segments[4] != "character" ||
        segments[7] != "advanced") {
        return NotFound();
    }
    Answer answer{404, data_.ErrorPage(), kHtml, segments[6]};
    const SandboxData::Realm* realm = data_.FindRealm(segments[1], segments[5]);
    const SandboxData::Character* character =
        realm == nullptr ? nullptr : data_.FindCharacter(*realm, segments[6]);
    if (character != nullptr) {
        answer.status = 200;
        answer.body = data_.ProfilePage(*character);
        answer.page = character;
    }
    return answer;
}

Sandbox::Answer Sandbox::ApiAnswer(const std::vector<std::string>& segments,
                                   const httplib::Request& request) const {
    // api/<region>/wow/character/<realm>/<name>, api/<region>/wow/guild/<realm>/<guild> and
    // api/<region>/wow/realm/status
    const bool profile = segments.size() == 6 && segments[2] == "wow" && segments[3] == "character";
    const bool guild = segments.size() == 6 && segments[2] == "wow" && segments[3] == "guild";
    const bool realms = segments.size() == 5 && segments[2] == "wow" && segments[3] == "realm" &&
                        segments[4] == "status";
    if (!profile && !guild && !realms) {
        return {404, Nok("Unknown resource."), kJson, {}};
    }
    // A guild's name is matched by the name rules of faults as a character's is.
    const std::string name = profile || guild ? segments[5] : std::string();
    if (request.get_param_value("apikey").empty()) {
        return {403, kAccountInactive, kJson, name};
    }
    if (guild) {
        SandboxGuilds::Reply reply =
            guilds_.Answer(data_, segments[1], segments[4], name, request.get_param_value("fields"),
                           request.get_param_value("locale"));
        return {reply.status, std::move(reply.body), kJson, name};
    }
    if (realms) {
        const std::optional<std::string> status = data_.RealmStatus(segments[1]);
        return status ? Answer{200, *status, kJson, {}}
                      : Answer{404, Nok("Unknown region."), kJson, {}};
    }
    const SandboxData::Realm* realm = data_.FindRealm(segments[1], segments[4]);
    if (realm == nullptr) {
        return {404, Nok("Realm not found."), kJson, name};
    }
    const SandboxData::Character* character = data_.FindCharacter(*realm, name);
    if (character == nullptr) {
        return {404, Nok("Character not found."), kJson, name};
    }
    return {200,
            data_.ProfileDocument(*character, Split(request.get_param_value("fields"), ','),
                                  request.get_param_value("locale")),
            kJson, name};
}

Sandbox::Answer Sandbox::PictureAnswer(const std::vector<std::string>& segments) const {
    // render/<region>/character/<thumbnail path with profilemain.jpg for avatar.jpg>
    if (segments.size() < 4 || segments[2] != "character") {
        return NotFound();
    }
    const std::string* picture =
        data_.Picture(segments[1], Joined(segments.begin() + 3, segments.end()));
    if (picture == nullptr) {
        return NotFound();
    }
    return {200, *picture, "image/jpeg", {}};
}

Sandbox::Answer Sandbox::NotFound() const {
    return {404, data_.NotFoundPage(), kHtml, {}};
}

std::optional<SandboxFault> Sandbox::FaultFor(const std::string& path,
                                              const std::string& name) const {
    std::lock_guard lock(faultsMutex_);
    for (const SandboxFaultRule& rule : faults_) {
        const bool matches = rule.match == SandboxFaultMatch::CharacterName
                                 ? !name.empty() && name == rule.text
                                 : path.find(rule.text) != std::string::npos;
        if (matches) {
            return rule.fault;
        }
    }
    return std::nullopt;
}

void Sandbox::Send(Answer answer, const std::optional<SandboxFault>& fault,
                   httplib::Response& response) {
    int status = answer.status;
    std::string body = std::move(answer.body);
    std::string type = std::move(answer.contentType);
    Delivery delivery = Delivery::Whole;
    int ms = 0;  // Halfway: the silence before the close. Trickle: the time between two bytes.
    if (fault) {
        switch (fault->kind) {
            case SandboxFaultKind::Status:
            case SandboxFaultKind::Latency:
                break;
            case SandboxFaultKind::Nok:
                body = Nok("Unable to process the request.");
                type = kJson;
                status = 404;
                break;
            case SandboxFaultKind::AccountInactive:
                body = kAccountInactive;
                type = kJson;
                status = 403;
                break;
            case SandboxFaultKind::MalformedJson:
                body.resize(body.size() / 2);
                break;
            case SandboxFaultKind::HtmlPage:
                body = data_.ErrorPage();
                type = kHtml;
                break;
            case SandboxFaultKind::EmptyBody:
                body.clear();
                break;
            case SandboxFaultKind::Oversized:
                body = Oversized(std::move(body), type == kJson, options_.oversizeBytes);
                break;
            case SandboxFaultKind::Stall:
                delivery = Delivery::Halfway;
                ms = fault->ms > 0 ? fault->ms : options_.stallMs;
                break;
            case SandboxFaultKind::Drop:
                delivery = Delivery::Halfway;
                break;
            case SandboxFaultKind::Trickle:
                delivery = Delivery::Trickle;
                ms = fault->ms > 0 ? fault->ms : kTrickleMs;
                break;
            case SandboxFaultKind::Deep: {
                const size_t levels =
                    static_cast<size_t>(fault->count > 0 ? fault->count : kDeepLevels);
                body = std::string(levels, '[') + std::string(levels, ']');
                type = kJson;
                status = 200;
                break;
            }
            case SandboxFaultKind::Endless:
                delivery = Delivery::Endless;
                break;
            case SandboxFaultKind::LongField:
                if (answer.page != nullptr) {
                    body = data_.ProfilePage(
                        *answer.page,
                        static_cast<size_t>(fault->count > 0 ? fault->count : kLongFieldChars));
                }
                break;
            case SandboxFaultKind::NotObject:
                body = type == kJson ? "[" + body + "]" : "[]";
                type = kJson;
                break;
            case SandboxFaultKind::WrongTypes:
                if (type == kJson) {
                    body = WithWrongTypes(body);
                }
                break;
            case SandboxFaultKind::Silent:
                delivery = Delivery::Never;
                break;
        }
        if (fault->status != 0) {
            status = fault->status;
        }
    }
    response.status = status;
    switch (delivery) {
        case Delivery::Whole:
            response.set_content(body, type);
            break;
        case Delivery::Halfway:
            SendHalfway(std::move(body), type, ms, response);
            break;
        case Delivery::Trickle:
            SendTrickle(std::move(body), type, ms, response);
            break;
        case Delivery::Endless:
            SendEndless(std::move(body), type, response);
            break;
        case Delivery::Never:
            // What the library sends once the stop has come, no client is still waiting for.
            WaitForStop();
            response.status = 503;
            break;
    }
}

void Sandbox::SendHalfway(std::string body, const std::string& type, int silence,
                          httplib::Response& response) {
    // The length announced is the whole body's, so the client knows the answer is incomplete
    // when the connection goes quiet or closes after the first half.
    auto whole = std::make_shared<const std::string>(std::move(body));
    response.set_content_provider(
        whole->size(), type,
        [this, whole, silence](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0) {
                sink.write(whole->data(), whole->size() / 2);
            }
            Pause(silence);
            return false;
        });
}

void Sandbox::SendTrickle(std::string body, const std::string& type, int ms,
                          httplib::Response& response) {
    // The library sends the status line and headers before it asks for the first byte, and
    // with no delay on the socket every byte leaves on its own.
    auto whole = std::make_shared<const std::string>(std::move(body));
    response.set_content_provider(
        whole->size(), type, [this, whole, ms](size_t offset, size_t, httplib::DataSink& sink) {
            Pause(ms);
            return !Stopping() && sink.write(whole->data() + offset, 1);
        });
}

void Sandbox::SendEndless(std::string body, const std::string& type, httplib::Response& response) {
    // A JSON body goes on in blanks, so what has arrived is still one document; anything else
    // in a comment that never closes. The same block goes out again and again, so the sandbox
    // holds no more than one of it whatever the client takes.
    const bool json = type == kJson;
    auto head = std::make_shared<const std::string>(std::move(body) + (json ? "\n" : "\n<!--\n"));
    auto block = std::make_shared<const std::string>(PaddingBlock(json ? ' ' : 'x'));
    response.set_chunked_content_provider(
        type, [this, head, block](size_t offset, httplib::DataSink& sink) {
            if (offset == 0 && !sink.write(head->data(), head->size())) {
                return false;
            }
            // A write that fails means the client has gone.
            return !Stopping() && sink.write(block->data(), block->size());
        });
}

void Sandbox::Pause(int ms) {
    if (ms <= 0) {
        return;
    }
    std::unique_lock lock(stopMutex_);
    stopSignal_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

void Sandbox::WaitForStop() {
    std::unique_lock lock(stopMutex_);
    stopSignal_.wait(lock, [this] { return stopping_; });
}

bool Sandbox::Stopping() {
    std::lock_guard lock(stopMutex_);
    return stopping_;
}
