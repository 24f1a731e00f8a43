#pragma once

#include <cstdint>
#include <vector>

// The earliest moments the program's own pacing allows, in milliseconds from the press, for a
// server that answers every request after the latency and sends its body at once. Everything
// the program adds on top of these is overhead.
namespace Floors {

// A web API answer is read in chunks of up to 102400 bytes, with 50 ms before every read, the
// last one (which finds the end) included.
double ApiReads(int64_t bytes);

// One realm of a search: started 10 ms after the realm before it; its page; for a character
// found, 10 ms after the reading, the web API request and 10 ms after the fill.
struct Realm {
    bool found = false;
    int64_t documentBytes = 0;
};
// handshake: what a request waits when no connection sits idle and it opens one, in a process
// that starts with none (0: every connection is open already).
double SearchLastResult(const std::vector<Realm>& realms, double latency, double handshake = 0);
// The starter looks at the count once the workers are started and once a second after that.
double SearchControls(double lastResult, int realms);

// One row of a refresh: a Korean row's page, 10 ms after its reading, then for every row the
// web API request and 10 ms after the fill.
struct Row {
    bool korean = true;
    bool found = true;
    int64_t documentBytes = 0;
};
struct Refresh {
    double lastResult = 0;
    double controls = 0;  // the dispatcher's next look, every 10 ms, once all slots are free
};
// The dispatcher: ten slots taken in turn, 20 ms after starting a worker, 10 ms between two
// slot checks. A slot that frees just after its check waits a whole round of checks, so the
// result is sensitive to any cost per request (perRequest, added to each request's latency).
// handshake as for the search.
Refresh RefreshTimes(const std::vector<Row>& rows, double latency, double perRequest = 0,
                     double handshake = 0);

// The detail window: the document's request with its paced reads; the picture is asked for
// once the report stands, and its reads of 1024 bytes end after five short reads 50 ms apart.
double DetailReport(int64_t documentBytes, double latency);
double DetailPicture(int64_t documentBytes, double latency);

}  // namespace Floors
