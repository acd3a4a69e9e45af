// Feeds arbitrary bytes to the message decoder the client and the server share: as one message
// body, and as a socket stream cut into frames; a compressed body (zlib or Zstandard) is inflated
// first, as both sides do. Anything but a clean ProtocolError is a finding.

#include "FrameBuffer.h"
#include "FrameCodec.h"
#include "FrameCompression.h"
#include "ProtocolError.h"
#include "operations.h"

#include <cstddef>
#include <cstdint>

using namespace vorpa;

namespace {

// The limit the stream below uses: small, so that the size checks are reached.
constexpr quint32 kLimit = 64 * 1024;

void exercise(const QByteArray &received)
{
    Message m;
    try {
        QByteArray body = received;
        if (FrameCompression::isCompressed(received)) {
            body = FrameCompression::unpack(received, kLimit);
            // What inflates must pack and inflate again to the same bytes.
            QByteArray frame(FrameCodec::HeaderSize, '\0');
            frame[0] = char(body.size() >> 24);
            frame[1] = char(body.size() >> 16);
            frame[2] = char(body.size() >> 8);
            frame[3] = char(body.size());
            const QByteArray again = FrameCompression::pack(frame + body, FrameCompression::methodOf(received), 0);
            if (FrameCompression::unpack(again.mid(FrameCodec::HeaderSize), kLimit) != body)
                __builtin_trap();
        }
        m = FrameCodec::decode(body);
    } catch (const ProtocolError &) {
        return;
    }
    // Whatever decodes must also pass the signature checks and encode again without trouble.
    if (auto *call = std::get_if<CallMessage>(&m)) {
        if (const OperationSpec *op = findOperation(call->method))
            (void)checkInputs(*op, call->params);
        try {
            (void)FrameCodec::decode(FrameCodec::encode(*call).mid(FrameCodec::HeaderSize));
        } catch (const ProtocolError &) {
        }
    } else if (auto *reply = std::get_if<ReplyMessage>(&m)) {
        for (const OperationSpec &op : serverOperations())
            (void)checkAnswer(op, reply->outs, reply->result);
        if (reply->result.isTable()) {
            const DataSet &t = reply->result.table();
            for (int r = 0; r < t.recordCount(); ++r)
                for (int c = 0; c < t.fieldCount(); ++c)
                    (void)t.value(r, c);
        }
        try {
            (void)FrameCodec::decode(FrameCodec::encode(*reply).mid(FrameCodec::HeaderSize));
        } catch (const ProtocolError &) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    exercise(bytes);

    // The same bytes as a stream, in uneven chunks, with a small limit so oversize paths run.
    FrameBuffer buffer(kLimit);
    qsizetype pos = 0;
    qsizetype chunk = 1;
    try {
        while (pos < bytes.size()) {
            buffer.append(bytes.mid(pos, chunk));
            pos += chunk;
            chunk = chunk * 3 % 97 + 1;
            while (std::optional<QByteArray> body = buffer.next())
                exercise(*body);
        }
    } catch (const ProtocolError &) {
    }
    return 0;
}
