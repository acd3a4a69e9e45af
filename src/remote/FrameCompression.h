#pragma once

#include <QByteArray>

namespace vorpa {

/// Compressed frames, spoken on connections greeted with protocol version 2 or later:
///
///     Compressed = u8 6, u32 size, u8 method, method's bytes of the body
///
/// size is the byte count of the message body inside (a Call, Reply or Failure, never another
/// Compressed one). Method 1 is zlib (RFC 1950, what zlib's compress2 writes), spoken from
/// version 2; method 2 is one Zstandard frame (RFC 8878) with a window of at most 1 MiB, spoken
/// from version 3. The receiver checks the announced size against its frame limit and the
/// compressed byte count before it inflates anything, inflates into at most that many bytes,
/// and refuses a stream that yields more or fewer.
namespace FrameCompression {

constexpr quint8 Kind = 6;
constexpr quint8 Zlib = 1;
constexpr quint8 Zstd = 2;
/// Bodies up to this size travel as they are: a call or a short answer gains nothing.
constexpr int DefaultThreshold = 2048;
/// zlib cannot expand data by more than about 1:1032; an announced size beyond this many times
/// the compressed bytes (plus 64) is refused before any memory is set aside for it, whatever the
/// method. A sender whose Zstandard frame would break the rule sends zlib instead.
constexpr quint64 MaxRatio = 1040;
/// The largest Zstandard window a receiver sets aside (2^20 bytes); senders stay within it.
constexpr int ZstdWindowLog = 20;

/// The method a sender uses on a connection greeted with this version: 0 (nothing is
/// compressed) for version 1, zlib for 2, Zstandard from 3.
quint8 methodFor(quint16 version);

/// The frame to send: a whole frame (length prefix and body) whose body is above the threshold
/// comes back compressed with the method when that saves at least an eighth of it; any other
/// (and any frame when the method is 0) comes back as it is.
QByteArray pack(const QByteArray &frame, quint8 method, int threshold = DefaultThreshold);

/// True when a received body is a compressed one.
bool isCompressed(const QByteArray &body);

/// The method byte of a compressed body (0 for any other).
quint8 methodOf(const QByteArray &body);

/// The message body inside a received one: a compressed body is inflated, any other is returned
/// unchanged. Raises ProtocolError when the announced size is 0 or above maxSize, impossible for
/// the compressed bytes, or not what the stream yields, when the method is unknown, the stream
/// broken, or the body inside is compressed again.
QByteArray unpack(const QByteArray &body, quint32 maxSize);

} // namespace FrameCompression
} // namespace vorpa
