#include "FrameCompression.h"

#include "FrameCodec.h"
#include "ProtocolError.h"

#include <QtEndian>

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <memory>

namespace vorpa::FrameCompression {

namespace {

constexpr int PrefixSize = 1 + 4 + 1; // kind, inner size, method

[[noreturn]] void refuse(const QString &text) { throw ProtocolError(text.toStdString()); }

bool withinRatio(quint64 size, quint64 packed) { return size <= packed * MaxRatio + 64; }

// One compression and one decompression context per thread, kept: making them costs more than
// compressing a short answer.
struct ZstdContexts {
    std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx *)> compress{ZSTD_createCCtx(), ZSTD_freeCCtx};
    std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx *)> decompress{ZSTD_createDCtx(), ZSTD_freeDCtx};
};

ZstdContexts &zstdContexts()
{
    thread_local ZstdContexts contexts;
    return contexts;
}

// Bytes written after the prefix, or 0 when the method failed.
qsizetype compressZlib(const char *in, qsizetype inSize, char *out, qsizetype outSize)
{
    uLongf written = uLongf(outSize);
    // The fastest level: most of what a table answer saves, in a few milliseconds.
    if (compress2(reinterpret_cast<Bytef *>(out), &written, reinterpret_cast<const Bytef *>(in), uLong(inSize),
                  Z_BEST_SPEED)
        != Z_OK)
        return 0;
    return qsizetype(written);
}

qsizetype compressZstd(const char *in, qsizetype inSize, char *out, qsizetype outSize)
{
    ZSTD_CCtx *c = zstdContexts().compress.get();
    if (!c)
        return 0;
    ZSTD_CCtx_reset(c, ZSTD_reset_session_and_parameters);
    // Level 1: about four times zlib's fastest level in speed, and smaller; the window stays
    // within what every receiver sets aside.
    ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, 1);
    ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, ZstdWindowLog);
    const size_t written = ZSTD_compress2(c, out, size_t(outSize), in, size_t(inSize));
    return ZSTD_isError(written) ? 0 : qsizetype(written);
}

void inflateZlib(const char *in, qsizetype packed, quint32 size, QByteArray &out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        refuse(QStringLiteral("Sıkıştırılmış ileti açılamadı"));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
    z.avail_in = uInt(packed);
    // The output grows as the stream really yields bytes, never past the announced size, so a
    // lying size costs no more memory than the stream backs up.
    qsizetype capacity = std::min<qsizetype>(size, std::max<qsizetype>(64 * 1024, packed * 4));
    out.resize(capacity);
    int status = Z_OK;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef *>(out.data() + z.total_out);
        z.avail_out = uInt(capacity - qsizetype(z.total_out));
        status = inflate(&z, Z_FINISH);
        if (status == Z_STREAM_END)
            break;
        if (status != Z_BUF_ERROR && status != Z_OK)
            break;
        if (z.avail_out > 0) // no progress possible: the input ran out before the stream's end
            break;
        if (capacity == qsizetype(size)) {
            status = Z_DATA_ERROR; // more than announced
            break;
        }
        capacity = std::min<qsizetype>(qsizetype(size), capacity * 2);
        out.resize(capacity);
    }
    const uLong produced = z.total_out;
    const uInt leftIn = z.avail_in;
    inflateEnd(&z);
    if (status != Z_STREAM_END)
        refuse(QStringLiteral("Sıkıştırılmış ileti bozuk ya da bildirilen %1 bayttan uzun").arg(size));
    if (produced != size || leftIn != 0)
        refuse(QStringLiteral("Sıkıştırılmış ileti bildirilen boyutta değil: %1 bayt bildirildi, %2 bayt çıktı")
                   .arg(size)
                   .arg(produced));
    out.resize(qsizetype(produced));
}

void inflateZstd(const char *in, qsizetype packed, quint32 size, QByteArray &out)
{
    const auto broken = [size] {
        refuse(QStringLiteral("Sıkıştırılmış ileti bozuk ya da bildirilen %1 bayttan uzun").arg(size));
    };
    const auto wrongSize = [size](quint64 produced) {
        refuse(QStringLiteral("Sıkıştırılmış ileti bildirilen boyutta değil: %1 bayt bildirildi, %2 bayt çıktı")
                   .arg(size)
                   .arg(produced));
    };
    // A frame whose header states another size is refused before anything is inflated.
    const unsigned long long stated = ZSTD_getFrameContentSize(in, size_t(packed));
    if (stated == ZSTD_CONTENTSIZE_ERROR)
        broken();
    if (stated != ZSTD_CONTENTSIZE_UNKNOWN && stated != size)
        wrongSize(stated);

    ZSTD_DCtx *d = zstdContexts().decompress.get();
    if (!d)
        refuse(QStringLiteral("Sıkıştırılmış ileti açılamadı"));
    ZSTD_DCtx_reset(d, ZSTD_reset_session_and_parameters);
    // A frame asking for a larger window (up to gigabytes) is refused instead of served.
    ZSTD_DCtx_setParameter(d, ZSTD_d_windowLogMax, ZstdWindowLog);
    ZSTD_inBuffer input{in, size_t(packed), 0};
    // As with zlib, the output grows only as the frame really yields bytes.
    qsizetype capacity = std::min<qsizetype>(size, std::max<qsizetype>(64 * 1024, packed * 4));
    out.resize(capacity);
    size_t produced = 0;
    for (;;) {
        ZSTD_outBuffer output{out.data(), size_t(capacity), produced};
        const struct {
            size_t in, out;
        } before{input.pos, output.pos};
        const size_t status = ZSTD_decompressStream(d, &output, &input);
        produced = output.pos;
        if (ZSTD_isError(status))
            broken();
        if (status == 0)
            break; // the frame is complete
        if (output.pos < output.size) {
            // Room left but the frame not complete: the input ran out before its end (or, never
            // seen, the decoder stopped without progress).
            if (input.pos == input.size || (output.pos == before.out && input.pos == before.in))
                broken();
            continue;
        }
        if (capacity == qsizetype(size)) {
            // Full at the announced size: the frame must end here without another byte.
            char extra = 0;
            ZSTD_outBuffer probe{&extra, 1, 0};
            const size_t rest = ZSTD_decompressStream(d, &probe, &input);
            if (ZSTD_isError(rest) || probe.pos != 0 || rest != 0)
                broken();
            break;
        }
        capacity = std::min<qsizetype>(qsizetype(size), capacity * 2);
        out.resize(capacity);
    }
    if (produced != size || input.pos != input.size)
        wrongSize(produced);
    out.resize(qsizetype(produced));
}

} // namespace

quint8 methodFor(quint16 version)
{
    if (version >= 3)
        return Zstd;
    return version == 2 ? Zlib : 0;
}

QByteArray pack(const QByteArray &frame, quint8 method, int threshold)
{
    const qsizetype bodySize = frame.size() - FrameCodec::HeaderSize;
    if ((method != Zlib && method != Zstd) || bodySize <= threshold
        || bodySize > qsizetype(FrameCodec::DefaultMaxMessageSize))
        return frame;
    const char *body = frame.constData() + FrameCodec::HeaderSize;
    const qsizetype bound = qsizetype(std::max<size_t>(compressBound(uLong(bodySize)), ZSTD_compressBound(size_t(bodySize))));
    QByteArray out(FrameCodec::HeaderSize + PrefixSize + bound, Qt::Uninitialized);
    char *target = out.data() + FrameCodec::HeaderSize + PrefixSize;
    qsizetype written = 0;
    if (method == Zstd) {
        written = compressZstd(body, bodySize, target, bound);
        // Zstandard can outdo the ratio every receiver accepts (long runs of one byte); zlib cannot.
        if (written > 0 && !withinRatio(quint64(bodySize), quint64(written)))
            written = 0;
        if (written == 0)
            method = Zlib;
    }
    if (method == Zlib)
        written = compressZlib(body, bodySize, target, bound);
    if (written == 0)
        return frame;
    const qsizetype packedBody = PrefixSize + written;
    if (packedBody > bodySize - bodySize / 8)
        return frame;
    out.resize(FrameCodec::HeaderSize + packedBody);
    char *p = out.data();
    qToBigEndian(quint32(packedBody), p);
    p[4] = char(Kind);
    qToBigEndian(quint32(bodySize), p + 5);
    p[9] = char(method);
    return out;
}

bool isCompressed(const QByteArray &body) { return !body.isEmpty() && quint8(body.at(0)) == Kind; }

quint8 methodOf(const QByteArray &body)
{
    return isCompressed(body) && body.size() >= PrefixSize ? quint8(body.at(5)) : 0;
}

QByteArray unpack(const QByteArray &body, quint32 maxSize)
{
    if (!isCompressed(body))
        return body;
    if (body.size() < PrefixSize)
        refuse(QStringLiteral("İleti eksik: sıkıştırılmış iletinin başlığı tam değil"));
    const quint32 size = qFromBigEndian<quint32>(body.constData() + 1);
    const quint8 method = quint8(body.at(5));
    const qsizetype packed = body.size() - PrefixSize;
    if (method != Zlib && method != Zstd)
        refuse(QStringLiteral("Bilinmeyen sıkıştırma yöntemi: %1").arg(method));
    if (size == 0)
        refuse(QStringLiteral("Sıkıştırılmış ileti boş"));
    if (size > maxSize)
        refuse(QStringLiteral("İleti çok büyük: açılınca %1 bayt, en çok %2 bayt kabul edilir").arg(size).arg(maxSize));
    if (!withinRatio(size, quint64(packed)))
        refuse(QStringLiteral("Sıkıştırılmış ileti geçersiz: %1 bayt %2 bayta açılamaz").arg(packed).arg(size));

    QByteArray out;
    if (method == Zlib)
        inflateZlib(body.constData() + PrefixSize, packed, size, out);
    else
        inflateZstd(body.constData() + PrefixSize, packed, size, out);
    if (isCompressed(out))
        refuse(QStringLiteral("Sıkıştırılmış ileti içinde yine sıkıştırılmış ileti"));
    return out;
}

} // namespace vorpa::FrameCompression
