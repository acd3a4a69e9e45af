#include "FrameCompression.h"

#include "FrameCodec.h"
#include "ProtocolError.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace vorpa::FrameCompression {

namespace {

constexpr int PrefixSize = 1 + 4 + 1; // kind, inner size, method

[[noreturn]] void refuse(const QString &text) { throw ProtocolError(text.toStdString()); }

} // namespace

QByteArray pack(const QByteArray &frame, int threshold)
{
    const qsizetype bodySize = frame.size() - FrameCodec::HeaderSize;
    if (bodySize <= threshold || bodySize > qsizetype(FrameCodec::DefaultMaxMessageSize))
        return frame;
    const uLong bound = compressBound(uLong(bodySize));
    QByteArray out(FrameCodec::HeaderSize + PrefixSize + qsizetype(bound), Qt::Uninitialized);
    uLongf written = bound;
    // The fastest level: most of what a table answer saves, in a few milliseconds.
    if (compress2(reinterpret_cast<Bytef *>(out.data() + FrameCodec::HeaderSize + PrefixSize), &written,
                  reinterpret_cast<const Bytef *>(frame.constData() + FrameCodec::HeaderSize), uLong(bodySize),
                  Z_BEST_SPEED)
        != Z_OK)
        return frame;
    const qsizetype packedBody = PrefixSize + qsizetype(written);
    if (packedBody > bodySize - bodySize / 8)
        return frame;
    out.resize(FrameCodec::HeaderSize + packedBody);
    char *p = out.data();
    qToBigEndian(quint32(packedBody), p);
    p[4] = char(Kind);
    qToBigEndian(quint32(bodySize), p + 5);
    p[9] = char(Zlib);
    return out;
}

bool isCompressed(const QByteArray &body) { return !body.isEmpty() && quint8(body.at(0)) == Kind; }

QByteArray unpack(const QByteArray &body, quint32 maxSize)
{
    if (!isCompressed(body))
        return body;
    if (body.size() < PrefixSize)
        refuse(QStringLiteral("İleti eksik: sıkıştırılmış iletinin başlığı tam değil"));
    const quint32 size = qFromBigEndian<quint32>(body.constData() + 1);
    const quint8 method = quint8(body.at(5));
    const qsizetype packed = body.size() - PrefixSize;
    if (method != Zlib)
        refuse(QStringLiteral("Bilinmeyen sıkıştırma yöntemi: %1").arg(method));
    if (size == 0)
        refuse(QStringLiteral("Sıkıştırılmış ileti boş"));
    if (size > maxSize)
        refuse(QStringLiteral("İleti çok büyük: açılınca %1 bayt, en çok %2 bayt kabul edilir").arg(size).arg(maxSize));
    if (quint64(size) > quint64(packed) * MaxRatio + 64)
        refuse(QStringLiteral("Sıkıştırılmış ileti geçersiz: %1 bayt %2 bayta açılamaz").arg(packed).arg(size));

    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        refuse(QStringLiteral("Sıkıştırılmış ileti açılamadı"));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData() + PrefixSize));
    z.avail_in = uInt(packed);
    // The output grows as the stream really yields bytes, never past the announced size, so a
    // lying size costs no more memory than the stream backs up.
    QByteArray out;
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
    if (isCompressed(out))
        refuse(QStringLiteral("Sıkıştırılmış ileti içinde yine sıkıştırılmış ileti"));
    return out;
}

} // namespace vorpa::FrameCompression
