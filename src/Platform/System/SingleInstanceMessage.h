#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <optional>

namespace Platform {

/*!
    \brief The messages two instances of one application exchange over the holder's local socket:
    a second instance hands its file paths over, or asks the holder to come back (the start of
    an application that runs already), and the holder acknowledges.

    A frame is a 32-bit big-endian length followed by that many bytes of body. The body starts
    with the format version (one byte, 1) and the kind (one byte):
    - open files (1): a 32-bit count (1 to maximumPathCount), then each path as a 32-bit length
      (1 to maximumPathBytes) and that many bytes of UTF-8;
    - acknowledgement (2): the 32-bit count of paths the holder took (of a reopen: 1 when the
      holder took it, else 0);
    - reopen (3): nothing more.
    All numbers are big-endian; a body is at most maximumBodyBytes long.

    decode() is pure: a frame that is cut short, longer than its length says, beyond a bound, of
    another version or kind, with a count that disagrees with its paths, or with a path that is
    not well-formed UTF-8 or holds a NUL character is refused as a whole (none).
*/
namespace SingleInstanceMessage {

inline constexpr quint8 currentVersion = 1;
inline constexpr qsizetype maximumPathCount = 1024;
inline constexpr qsizetype maximumPathBytes = 4096;
inline constexpr qsizetype maximumBodyBytes = 1024 * 1024;
// The length prefix in front of every body.
inline constexpr qsizetype lengthPrefixBytes = 4;

enum class Kind : quint8 { OpenFiles = 1, Acknowledgement = 2, Reopen = 3 };

struct Message
{
    Kind kind = Kind::OpenFiles;
    // OpenFiles: the paths, in order.
    QStringList paths;
    // Acknowledgement: how many paths the holder took.
    quint32 accepted = 0;

    bool operator==(const Message &other) const = default;
};

// The frame of an open-files message; empty when \a paths is empty, a path is empty, holds a NUL
// character or an unpaired surrogate, or a bound is passed.
QByteArray encodeOpenFiles(const QStringList &paths);
// The frame of an acknowledgement of \a accepted paths.
QByteArray encodeAcknowledgement(quint32 accepted);
// The frame of a reopen request.
QByteArray encodeReopen();

// How a stream of bytes that should begin with one frame stands.
enum class FrameState {
    Incomplete, // the frame has not arrived in full yet
    Complete, // bytes holds at least one whole frame
    Invalid, // the length prefix is beyond the bound or too small for a body
};
// The state of the frame at the start of \a bytes; when complete, \a frameBytes (if given)
// receives the frame's size with its prefix.
FrameState frameState(QByteArrayView bytes, qsizetype *frameBytes = nullptr);

// The message of exactly one whole frame (prefix included); none when it is malformed.
std::optional<Message> decode(QByteArrayView frame);

} // namespace SingleInstanceMessage

} // namespace Platform
