#pragma once

#include "ModelKit/Model/Generated/_VKTContent.h"

#include <QUrl>

/*!
    \brief One content file of the library: its bytes live in the data folder's "Contents" folder
    under the name of their hash (plus the extension), or, for linked content, wherever its
    bookmark points.

    A new content gets a fresh UUID. currentURL() is cached, and the cache is dropped whenever
    the hash, the extension, the link data or the context's data folder differ from what it was
    made of, and when the linked file it found is no longer at that path (moved or renamed since),
    so it never points at a stale file. A bookmark that could not be resolved stays cached with
    its last known path until the link data change.
*/
class VKTContent : public _VKTContent
{
    TAVREL_OBJECT(VKTContent, _VKTContent)
public:
    using _VKTContent::_VKTContent;

    void awakeFromInsert() override;

    QUuid UUID() const;
    void setUUID(const QUuid &uuid);

    // True when the model has link data and it is set.
    bool isLinked() const;
    // The file of the content: the resolved bookmark for linked content (logged at the Warning
    // level when it cannot be found or is stale; the last known path then), else the content file
    // of currentHash and extension in the context's data folder (hard assertion "Missing data
    // URL"). A content that is neither linked nor has a hash (a damaged store) has no file: an
    // empty URL, logged at the Warning level.
    QUrl currentURL() const;
    // The path the bookmark last pointed at; empty for content that is not linked.
    QUrl lastKnownLinkedURL() const;

private:
    struct CachedURL
    {
        QByteArray hash;
        QString extension;
        QByteArray linkData;
        QUrl dataURL;
        QUrl url;
        bool linkResolved = false; // url is the file the bookmark was resolved to
    };
    mutable std::optional<CachedURL> m_cachedURL;
};
