#include "detail/PictureDownload.h"

#include <array>

namespace PictureDownload {

QByteArray Download(HttpClient& client, const QString& address, const CancelFlag* cancel,
                    const RequestPacing& pacing) {
    const std::unique_ptr<HttpResponse> response = client.Open(address, cancel);
    if (!response) {
        return {};
    }
    QByteArray picture;
    std::array<char, kChunkSize> chunk;
    int shortReads = 0;
    for (;;) {
        if (cancel != nullptr && cancel->load() != 0) {
            return {};
        }
        const int64_t count = response->Read(chunk.data(), kChunkSize);
        if (count < 0 || picture.size() + count > kLongestPicture) {
            return {};
        }
        picture.append(chunk.data(), count);
        // A read waits for a full chunk or the body's end, so these pauses follow the last
        // byte; they also end a source that keeps handing out scraps.
        if (count == kChunkSize) {
            shortReads = 0;
        } else if (++shortReads > kMostShortReads) {
            return picture;
        } else {
            pacing.pause(kShortReadPause);
        }
    }
}

}  // namespace PictureDownload
