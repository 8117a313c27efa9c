/*
 * Text takes two steps to the file: append() gathers UTF-16 in m_pending, encodePending() turns it
 * into UTF-8 in m_buffer, and flush() hands full buffers to the unbuffered QFile. Whether m_file
 * is set decides the mode; without it append() goes straight to m_text and the other stages stay
 * idle. The first failure is kept in m_error and turns later appends into no-ops, so a caller has
 * to end a file sink with close() to push out the rest and learn the outcome.
 */
#include "ProjectExchange/HPRX/VKTHPRXTextSink.h"

#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/FileSystem.h"

#include <QFile>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {
constexpr qsizetype hprxSinkBufferSize = 256 * 1024;
// Texts are gathered as UTF-16 and encoded in pieces of this many code units: an element
// arrives in a dozen small texts, and encoding each one alone cost an allocation apiece.
constexpr qsizetype hprxSinkPendingSize = 64 * 1024;
} // namespace

VKTHPRXTextSink::VKTHPRXTextSink() = default;

// Writes nothing: text still gathered or buffered reaches the file only through close(). It is
// defined here because QFile is an incomplete type in the header.
VKTHPRXTextSink::~VKTHPRXTextSink() = default;

std::unique_ptr<VKTHPRXTextSink> VKTHPRXTextSink::toFile(const QString &path,
                                                         Platform::Error *error)
{
    auto sink = std::make_unique<VKTHPRXTextSink>();
    sink->m_file = std::make_unique<QFile>(path);
    // Cleared so that an old errno is not taken for the reason of this failure; if opening sets
    // none, EIO stands in.
    errno = 0;
    if (!sink->m_file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        Platform::setError(error,
                           Platform::FileSystem::fileError(errno != 0 ? errno : EIO, path,
                                                           Platform::FileSystem::Access::Write));
        return nullptr;
    }
    sink->m_file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Room for the worst case: the buffer holds under 262144 bytes before a piece is added, and a
    // piece of 65536 code units takes at most 196608 bytes of UTF-8, which fits the 524288
    // reserved.
    sink->m_buffer.reserve(hprxSinkBufferSize + 4 * hprxSinkPendingSize);
    sink->m_pending.reserve(hprxSinkPendingSize + 1024);
    return sink;
}

void VKTHPRXTextSink::append(const QString &text)
{
    append(QStringView(text));
}

void VKTHPRXTextSink::append(QStringView text)
{
    if (!m_file) {
        m_text += text;
        return;
    }
    if (!m_error.isNull())
        return;
    m_pending += text;
    if (m_pending.size() >= hprxSinkPendingSize)
        encodePending(false);
}

void VKTHPRXTextSink::encodePending(bool all)
{
    // With 65536 units gathered and a high surrogate last, 65535 are encoded and one stays behind.
    // At the end no second half can follow, so \a all takes everything.
    qsizetype count = m_pending.size();
    // A surrogate pair that two texts split stays whole: its first half waits for the second.
    if (!all && count > 0 && m_pending.at(count - 1).isHighSurrogate())
        --count;
    m_buffer += QStringView(m_pending).left(count).toUtf8();
    m_pending.remove(0, count);
    if (m_buffer.size() >= hprxSinkBufferSize)
        flush();
}

void VKTHPRXTextSink::flush()
{
    if (!m_file || m_buffer.isEmpty() || !m_error.isNull())
        return;
    errno = 0;
    const int fault = Platform::FileSystem::injectedFault(
        Platform::FileSystem::FaultStep::WriteData, m_file->fileName());
    const qint64 written = fault != 0 ? -1 : m_file->write(m_buffer);
    // A short write counts as a failure too, and an injected fault arrives here as -1, which no
    // buffer size equals. m_bytesWritten then stays as it was.
    if (written != m_buffer.size())
        m_error = Platform::FileSystem::fileError(fault != 0       ? fault
                                                      : errno != 0 ? errno
                                                                   : EIO,
                                                  m_file->fileName(),
                                                  Platform::FileSystem::Access::Write);
    else
        m_bytesWritten += written;
    // Emptied, not released: the buffer keeps the room reserved for it.
    m_buffer.resize(0);
}

bool VKTHPRXTextSink::close(Platform::Error *error)
{
    if (m_file) {
        // The order matters: gathered text into the buffer, the buffer into the file, then the
        // file closed. After an error the gathered text is dropped, but the file is still closed.
        if (m_error.isNull())
            encodePending(true);
        flush();
        if (m_file->isOpen()) {
            if (m_error.isNull() && !m_file->flush())
                m_error = Platform::FileSystem::fileError(EIO, m_file->fileName(),
                                                          Platform::FileSystem::Access::Write);
            m_file->close();
        }
    }
    if (!m_error.isNull())
        return Platform::setError(error, m_error);
    return true;
}
