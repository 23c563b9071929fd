// An HTTP reply read as it arrives, cut into pieces where the input says: the reader ends in
// Partial, Done or Bad, never past its limits, and the cuts do not change the outcome.
#include "unit/link/W32HttpClient.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
struct SOutcome {
    CW32HttpResponse::State state;
    int status;
    QByteArray body;
};

SOutcome Read(const QByteArray& reply, qsizetype piece) {
    CW32HttpResponse response;
    CW32HttpResponse::State state = CW32HttpResponse::State::Partial;
    for (qsizetype at = 0; at < reply.size() && state == CW32HttpResponse::State::Partial;
         at += piece)
        state = response.Feed(reply.mid(at, piece));
    if (state == CW32HttpResponse::State::Partial) state = response.FeedEnd();
    return {state, response.Status(), response.Body()};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const qsizetype piece = 1 + data[0] % 16;
    const QByteArray reply(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const SOutcome whole = Read(reply, qMax<qsizetype>(1, reply.size()));
    const SOutcome cut = Read(reply, piece);
    if (whole.body.size() > CW32HttpResponse::kMaxBody) std::abort();
    if (whole.state != cut.state) std::abort();
    if (whole.state == CW32HttpResponse::State::Done &&
        (whole.status != cut.status || whole.body != cut.body))
        std::abort();
    return 0;
}
