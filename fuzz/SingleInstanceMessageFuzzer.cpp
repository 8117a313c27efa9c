// The messages a second instance sends to the holder of the single-instance lock: arbitrary bytes
// never decode to a message beyond the bounds, with an empty or NUL-holding path, and whatever
// decodes encodes back to exactly the bytes it came from.

#include "Platform/System/SingleInstanceMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace Message = Platform::SingleInstanceMessage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype frameBytes = 0;
    const Message::FrameState state = Message::frameState(bytes, &frameBytes);
    if (state == Message::FrameState::Complete
        && (frameBytes < Message::lengthPrefixBytes || frameBytes > bytes.size()))
        std::abort();
    const std::optional<Message::Message> message = Message::decode(bytes);
    if (!message)
        return 0;
    if (state != Message::FrameState::Complete || frameBytes != bytes.size())
        std::abort();
    QByteArray again;
    if (message->kind == Message::Kind::Acknowledgement) {
        again = Message::encodeAcknowledgement(message->accepted);
    } else if (message->kind == Message::Kind::Reopen) {
        if (!message->paths.isEmpty())
            std::abort();
        again = Message::encodeReopen();
    } else {
        if (message->paths.isEmpty() || message->paths.size() > Message::maximumPathCount)
            std::abort();
        for (const QString &path : message->paths) {
            if (path.isEmpty() || path.contains(QChar(u'\0')))
                std::abort();
        }
        again = Message::encodeOpenFiles(message->paths);
    }
    if (again != bytes)
        std::abort();
    return 0;
}
