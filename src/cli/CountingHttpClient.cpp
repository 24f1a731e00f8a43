/*
 * Forwards each request and keeps the two tallies Unreachable() reads.
 */
#include "cli/CountingHttpClient.h"

std::unique_ptr<HttpResponse> CountingHttpClient::Open(const QString& address,
                                                       const CancelFlag* cancel) {
    sent_.fetch_add(1);
    std::unique_ptr<HttpResponse> response = inner_.Open(address, cancel);
    // Null counts as unanswered: one sent and none answered makes Unreachable() true.
    if (response) {
        answered_.fetch_add(1);
    }
    return response;
}
