/*
 * Builds whole frames from each message kind and turns a received body back into the Message
 * variant. Each encode starts a writer that already holds HeaderSize zero bytes and the kind byte,
 * appends its fields in a fixed order, and finish() writes the body length into those first four
 * bytes. decode reads the same fields in the same order, so an encode and its case in decode must
 * change together. The identity fields of the greeting are gated on IdentityVersion on both sides.
 * Any size or layout problem is raised as ProtocolError.
 */
#include "FrameCodec.h"

#include "ProtocolError.h"
#include "WireReader.h"
#include "WireWriter.h"

#include <QtEndian>

#include <cstring>
#include <limits>

namespace vorpa {

namespace {

// The zero bytes hold room for the length prefix, which is only known once the body is complete;
// the kind byte becomes the first byte of the body.
WireWriter start(FrameCodec::Kind kind)
{
    WireWriter w(QByteArray(FrameCodec::HeaderSize, '\0'));
    w.u8(quint8(kind));
    return w;
}

// The body is everything after the header. For example, a 14-byte frame has a 10-byte body and
// starts with 00 00 00 0A. The size is checked against DefaultMaxMessageSize before it is narrowed
// to quint32, so the prefix can never hold a truncated length.
QByteArray finish(WireWriter &w)
{
    QByteArray frame = w.take();
    const qsizetype body = frame.size() - FrameCodec::HeaderSize;
    if (quint64(body) > FrameCodec::DefaultMaxMessageSize)
        throw ProtocolError(QStringLiteral("İleti çok büyük: %1 bayt, en çok %2 bayt gönderilebilir")
                                .arg(body)
                                .arg(FrameCodec::DefaultMaxMessageSize)
                                .toStdString());
    qToBigEndian(quint32(body), frame.data());
    return frame;
}

void writeGreeting(WireWriter &w, quint16 version)
{
    w.raw(FrameCodec::Magic, 4);
    w.u16(version);
}

// A body whose first four bytes are not Magic is refused before its version is trusted.
quint16 readGreeting(WireReader &r)
{
    const QByteArray magic = r.raw(4);
    if (std::memcmp(magic.constData(), FrameCodec::Magic, 4) != 0)
        throw ProtocolError("Bu bir Vorpa sunucu iletisi değil");
    return r.u16();
}

// The count travels as a u16, so more than 65535 values are refused rather than wrapped to a
// smaller count.
void writeValues(WireWriter &w, const QList<WireValue> &values)
{
    if (values.size() > std::numeric_limits<quint16>::max())
        throw ProtocolError("Fazla sayıda parametre");
    w.u16(quint16(values.size()));
    for (const WireValue &v : values)
        w.value(v);
}

// Each value needs at least one byte, so a count above the bytes left is refused before reserve.
// This keeps a tiny body from making the reader set aside 65535 slots.
QList<WireValue> readValues(WireReader &r)
{
    const quint16 n = r.u16();
    QList<WireValue> values;
    // Each value takes at least its tag byte.
    if (n > r.remaining())
        throw ProtocolError("İleti eksik: bildirilen parametreler sığmıyor");
    values.reserve(n);
    for (quint16 i = 0; i < n; ++i)
        values.append(r.value());
    return values;
}

} // namespace

QByteArray FrameCodec::encode(const HelloMessage &m)
{
    WireWriter w = start(Kind::Hello);
    writeGreeting(w, m.version);
    // decode applies the same test to the version it read from the greeting, which keeps both ends
    // in step for versions 1 and 2.
    if (m.version >= IdentityVersion) {
        w.string(m.workstation);
        w.string(m.user);
        w.string(m.password);
        w.u8(m.uncompressed ? 1 : 0);
    }
    return finish(w);
}

QByteArray FrameCodec::encode(const WelcomeMessage &m)
{
    WireWriter w = start(Kind::Welcome);
    writeGreeting(w, m.version);
    if (m.version >= IdentityVersion)
        w.boolean(m.userVerified);
    return finish(w);
}

QByteArray FrameCodec::encode(const CallMessage &m)
{
    WireWriter w = start(Kind::Call);
    w.u32(m.id);
    w.string(m.method);
    writeValues(w, m.params);
    return finish(w);
}

// The outs are written before the result, and decode reads them in that same order.
QByteArray FrameCodec::encode(const ReplyMessage &m)
{
    WireWriter w = start(Kind::Reply);
    w.u32(m.id);
    writeValues(w, m.outs);
    w.value(m.result);
    return finish(w);
}

QByteArray FrameCodec::encode(const FailureMessage &m)
{
    WireWriter w = start(Kind::Failure);
    w.u32(m.id);
    w.string(m.message);
    return finish(w);
}

Message FrameCodec::decode(const QByteArray &body)
{
    WireReader r(body);
    const quint8 kind = r.u8();
    Message result;
    // An unknown kind byte reaches the default case and throws.
    switch (Kind(kind)) {
    case Kind::Hello: {
        HelloMessage m;
        m.version = readGreeting(r);
        if (m.version >= IdentityVersion) {
            m.workstation = r.string();
            m.user = r.string();
            m.password = r.string();
            // Bits other than 0 are reserved: sent as 0, ignored here.
            m.uncompressed = (r.u8() & 1) != 0;
        }
        result = std::move(m);
        break;
    }
    case Kind::Welcome: {
        WelcomeMessage m;
        m.version = readGreeting(r);
        if (m.version >= IdentityVersion)
            m.userVerified = r.boolean();
        result = m;
        break;
    }
    case Kind::Call: {
        CallMessage m;
        m.id = r.u32();
        m.method = r.string();
        m.params = readValues(r);
        result = std::move(m);
        break;
    }
    case Kind::Reply: {
        ReplyMessage m;
        m.id = r.u32();
        m.outs = readValues(r);
        m.result = r.value();
        result = std::move(m);
        break;
    }
    case Kind::Failure: {
        FailureMessage m;
        m.id = r.u32();
        m.message = r.string();
        result = std::move(m);
        break;
    }
    default: throw ProtocolError(QStringLiteral("Bilinmeyen ileti türü: %1").arg(kind).toStdString());
    }
    // Trailing bytes after a complete message make the whole body invalid rather than being
    // ignored.
    r.expectEnd();
    return result;
}

} // namespace vorpa
