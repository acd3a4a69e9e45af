#pragma once

#include "WireValue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>
#include <variant>

namespace vorpa {

/// Client's greeting: protocol magic and version; from version 3 on also who is calling (the
/// workstation identifier, the user name and the password, each possibly empty).
struct HelloMessage {
    HelloMessage() = default;
    explicit HelloMessage(quint16 v, QString ws = {}, QString name = {}, QString secret = {})
        : version(v), workstation(std::move(ws)), user(std::move(name)), password(std::move(secret))
    {
    }

    quint16 version = 0;
    QString workstation;
    QString user;
    QString password;
    /// From version 3: the caller asks for nothing compressed (it is on the server's own machine,
    /// where compressing only costs). Sent as bit 0 of an options byte after the password.
    bool uncompressed = false;
};

/// Server's acceptance of the greeting; from version 3 on also whether the user and password of
/// the greeting were accepted (false: the connection speaks for its workstation only).
struct WelcomeMessage {
    WelcomeMessage() = default;
    explicit WelcomeMessage(quint16 v, bool verified = false) : version(v), userVerified(verified) {}

    quint16 version = 0;
    bool userVerified = false;
};

/// One invocation: "TServerMethods1." + operation, input parameters in declaration order.
struct CallMessage {
    quint32 id = 0;
    QString method;
    QList<WireValue> params;
};

/// A successful answer: the out parameters in declaration order, then the result.
struct ReplyMessage {
    quint32 id = 0;
    QList<WireValue> outs;
    WireValue result;
};

/// A failed call (or a refused greeting when id is 0): the failure's own text.
struct FailureMessage {
    quint32 id = 0;
    QString message;
};

using Message = std::variant<HelloMessage, WelcomeMessage, CallMessage, ReplyMessage, FailureMessage>;

/// Turns messages into framed bytes and message bodies back into messages; the one place that
/// knows the layout, used by the client and by the server alike.
class FrameCodec {
public:
    /// The version this program offers and speaks; version 2 adds compressed frames with zlib,
    /// version 3 the caller's identity in the greeting and compressed frames with Zstandard
    /// (FrameCompression.h). Older versions are still spoken with clients and servers that offer
    /// them.
    static constexpr quint16 ProtocolVersion = 3;
    static constexpr quint16 OldestProtocolVersion = 1;
    /// The first version whose greeting says who is calling.
    static constexpr quint16 IdentityVersion = 3;
    static constexpr char Magic[4] = {'V', 'R', 'P', 'A'};
    static constexpr int HeaderSize = 4;
    static constexpr quint32 DefaultMaxMessageSize = 256u * 1024u * 1024u;

    enum class Kind : quint8 { Hello = 1, Welcome = 2, Call = 3, Reply = 4, Failure = 5 };

    // Each returns the whole frame: four-byte big-endian body length, then the body.
    static QByteArray encode(const HelloMessage &m);
    static QByteArray encode(const WelcomeMessage &m);
    static QByteArray encode(const CallMessage &m);
    static QByteArray encode(const ReplyMessage &m);
    static QByteArray encode(const FailureMessage &m);

    /// Decodes one message body (without its length prefix); raises ProtocolError for anything
    /// malformed, including trailing bytes.
    static Message decode(const QByteArray &body);
};

} // namespace vorpa
