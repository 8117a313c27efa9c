/*
 * Gives an attachment its bytes from one of two sources, and a diagnostic text that tells objects
 * apart by address.
 */
#include "Platform/Text/TextAttachment.h"

using namespace Qt::StringLiterals;

namespace Platform {

TextAttachment::TextAttachment(FileWrapperPointer fileWrapper)
    : m_fileWrapper(std::move(fileWrapper))
{ }

TextAttachment::TextAttachment(const QByteArray &contents, const QString &fileType)
    : m_contents(contents)
    , m_fileType(fileType)
{ }

QByteArray TextAttachment::contents() const
{
    // Bytes given at construction win even after setFileWrapper(); empty bytes count as absent, so
    // the wrapper is asked.
    if (!m_contents.isEmpty() || !m_fileWrapper)
        return m_contents;
    return m_fileWrapper->regularFileContents();
}

QString TextAttachment::debugDescription() const
{
    QString text
        = u"<TextAttachment: 0x"_s + QString::number(reinterpret_cast<quintptr>(this), 16) + u'>';
    if (m_fileWrapper)
        text += u' ' + m_fileWrapper->filename();
    return text;
}

} // namespace Platform
