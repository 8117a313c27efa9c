#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;

/*!
    \brief Where an HPRX document's text goes: UTF-8 into a file through one buffer, or into a
    text held in memory (one element's text, the tests' frames).

    Writing never fails on its own; the first failure of the file is kept and told by close()
    (and ok()), and nothing more is written after it.

    \note One thread.
*/
class VKTHPRXTextSink
{
public:
    // A sink into memory.
    VKTHPRXTextSink();
    // A sink into the file at \a path, created (or truncated) now, mode 0600.
    static std::unique_ptr<VKTHPRXTextSink> toFile(const QString &path, Platform::Error *error);
    ~VKTHPRXTextSink();
    VKTHPRXTextSink(const VKTHPRXTextSink &) = delete;
    VKTHPRXTextSink &operator=(const VKTHPRXTextSink &) = delete;

    void append(const QString &text);
    void append(QStringView text);

    // Flushes and closes a file sink; false with the first error.
    bool close(Platform::Error *error = nullptr);
    bool ok() const { return m_error.isNull(); }

    // Whether the text goes into a file (else into memory).
    bool isFile() const { return m_file != nullptr; }
    // The text of a memory sink.
    const QString &text() const { return m_text; }
    // The UTF-8 bytes handed on so far (file sinks).
    qint64 bytesWritten() const { return m_bytesWritten; }

private:
    void flush();
    // Encodes the gathered texts into the buffer (all of them, or all but a trailing first half
    // of a surrogate pair).
    void encodePending(bool all);

    std::unique_ptr<QFile> m_file;
    QByteArray m_buffer;
    QString m_pending;
    QString m_text;
    Platform::Error m_error;
    qint64 m_bytesWritten = 0;
};
