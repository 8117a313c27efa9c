#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace Platform {

/*!
    \brief The bytes of one regular file with the file names it goes by, as attachments carry
    them. An object shared through std::shared_ptr: equality is identity.
*/
class FileWrapper
{
public:
    explicit FileWrapper(const QByteArray &contents, const QString &preferredFilename = {});

    const QByteArray &regularFileContents() const { return m_contents; }
    const QString &preferredFilename() const { return m_preferredFilename; }
    void setPreferredFilename(const QString &name) { m_preferredFilename = name; }
    // The name it was last written or read under; the preferred name until then.
    QString filename() const { return m_filename.isEmpty() ? m_preferredFilename : m_filename; }
    void setFilename(const QString &name) { m_filename = name; }

private:
    QByteArray m_contents;
    QString m_preferredFilename;
    QString m_filename;
};

using FileWrapperPointer = std::shared_ptr<FileWrapper>;

} // namespace Platform
