#pragma once

#include "Platform/Text/FileWrapper.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <memory>

namespace Platform {

/*!
    \brief What an attachment character (U+FFFC) of an attributed string stands for: a file
    wrapper, or bytes with their type identifier. An object shared through std::shared_ptr:
    equality of attachments in attributed strings is identity.
*/
class TextAttachment
{
public:
    TextAttachment() = default;
    explicit TextAttachment(FileWrapperPointer fileWrapper);
    // \a fileType is a type identifier ("public.png") or empty.
    TextAttachment(const QByteArray &contents, const QString &fileType);

    // May be null.
    const FileWrapperPointer &fileWrapper() const { return m_fileWrapper; }
    void setFileWrapper(FileWrapperPointer fileWrapper) { m_fileWrapper = std::move(fileWrapper); }
    // The bytes given directly, else those of the file wrapper, else empty.
    QByteArray contents() const;
    const QString &fileType() const { return m_fileType; }

    // "<TextAttachment: 0x…>" followed by the file wrapper's file name when there is one.
    QString debugDescription() const;

private:
    FileWrapperPointer m_fileWrapper;
    QByteArray m_contents;
    QString m_fileType;
};

using TextAttachmentPointer = std::shared_ptr<TextAttachment>;

} // namespace Platform

Q_DECLARE_METATYPE(Platform::TextAttachmentPointer)
