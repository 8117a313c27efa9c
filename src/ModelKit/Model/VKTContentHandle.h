#pragma once

#include "ModelKit/Model/Generated/_VKTContentHandle.h"

#include <QUrl>
#include <QUuid>

namespace Platform {
class Error;
}

/*!
    \brief One imported file or one stored piece of data of the library: where the data came
    from, whether it was converted, and which contents hold the result.

    Equal bytes are stored once. The content files keep the sampled-MD5 naming, but a stored
    content is reused only when its size and its bytes equal the new data, so two large files
    that differ only in the middle (and so share the sampled hash) are both kept: the second is
    stored under a distinct name ("<HASH>-<n>" plus the extension) and never overwrites or
    deletes another content's file. A content file that was removed is written again the next
    time the same data is stored. Extensions that are not one plain file name component ("../x",
    "a/b") are refused before anything is written.

    Both class operations change the given library context (they insert contents and handles)
    and write files into the contents folder at once; saving the context is the caller's.

    \note Thread: the library context's queue; the file writes happen synchronously on it.
*/
class VKTContentHandle : public _VKTContentHandle
{
    TAVREL_OBJECT(VKTContentHandle, _VKTContentHandle)
public:
    using _VKTContentHandle::_VKTContentHandle;

    void awakeFromInsert() override;

    QUuid UUID() const;
    void setUUID(const QUuid &uuid);
    QUrl originalURL() const;
    // Requires a file URL ("[originalURL isFileURL]").
    void setOriginalURL(const QUrl &url);

    // A handle for \a data: a handle of the same content with the same size, hash and source
    // path is reused; a path of null matches no handle. \a contentType is a uniform type
    // identifier; its preferred extension names the file. Null with \a error on failure.
    static VKTContentHandle *contentHandleWithData(const QByteArray &data, const QString &path,
                                                   const QString &contentType,
                                                   Platform::ManagedObjectContext *context,
                                                   Platform::Error *error = nullptr);
    // One handle per item, in input order; equal items share one content and one handle; a
    // handle whose original size and hash equal its content's is reused whatever its path.
    // Empty with \a error on failure (contents made before the failure stay in the context).
    static QList<VKTContentHandle *> contentHandlesWithData(const QList<QByteArray> &data,
                                                            const QStringList &contentTypes,
                                                            Platform::ManagedObjectContext *context,
                                                            Platform::Error *error = nullptr);
};
