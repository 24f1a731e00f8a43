#pragma once

#include "Sandbox.h"
#include "service/CurlHttpClient.h"
#include "service/HttpClient.h"

#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What the fault tables of every feature share.
namespace Faults {

// The program's own client gives a server that stops sending 20 s; a table runs many rows, so
// its client gives it 3 s: the same time-out, only sooner, and still far beyond any pause of a
// sound answer under a sanitizer on a busy machine.
inline constexpr CurlHttpClient::Timeouts kClientTimeouts{.stall = std::chrono::seconds(3)};

// A stall outlasts every client's stalled-transfer time-out (3 s above and for the release
// check, 5 s for pictures), so the client is the one that ends it, not the sandbox.
inline constexpr const char* kStall = "stall:12000";

// Not a sandbox rule: the request goes to a port nobody listens on.
inline constexpr const char* kRefused = "refused";

// "http://127.0.0.1:<port>" of a port that was free a moment ago and that nobody listens on.
QString DeadRoot();

// Hands requests on to the real client, except those whose decoded address holds a part that
// has been marked refused: those go to the dead root instead of the configured service root.
class RefusingClient : public HttpClient {
public:
    explicit RefusingClient(HttpClient& inner);

    void Refuse(const QString& part);
    void Clear();

    std::unique_ptr<HttpResponse> Open(const QString& address, const CancelFlag* cancel) override;

private:
    HttpClient& inner_;
    const QString deadRoot_;
    std::mutex mutex_;
    std::vector<QString> refused_;
};

// Applies the fault of a table row (a kind in the sandbox's command-line form, or kRefused) to
// the requests whose decoded path holds part. False when the kind is no kind.
bool Inject(Sandbox& sandbox, RefusingClient& client, const std::string& part,
            const std::string& kind);

}  // namespace Faults
