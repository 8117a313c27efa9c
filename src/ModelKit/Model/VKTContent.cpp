/*
 * Finds the file behind a content record, either through its bookmark or from its hash and
 * extension in the data folder. currentURL does the main work: it gathers the values the answer
 * depends on, returns the cached URL if none has changed, and otherwise resolves the location and
 * caches it again. Although const, it may write a renewed bookmark back to the record, so reading
 * the URL can modify the object.
 */
#include "ModelKit/Model/VKTContent.h"

#include "ModelKit/ModelLogging.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/Bookmark.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/EntityDescription.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTContent::staticObjectClass()
{
    // These dependencies announce currentURL when a stored value changes; a changed data folder is
    // not among them and is noticed only when currentURL compares its cache.
    static const auto info
        = Platform::ObjectClass::Builder<VKTContent>(u"VKTContent"_s)
              .affecting(u"UUID"_s, { u"uuidData"_s })
              .affecting(u"currentURL"_s, { u"currentHash"_s, u"extension"_s, u"linkData"_s })
              .build();
    return info;
}

void VKTContent::awakeFromInsert()
{
    _VKTContent::awakeFromInsert();
    setUUID(QUuid::createUuid());
}

QUuid VKTContent::UUID() const
{
    return UUIDFromData(uuidData());
}

void VKTContent::setUUID(const QUuid &uuid)
{
    setUuidData(dataFromUUID(uuid));
}

bool VKTContent::isLinked() const
{
    // The attribute is looked up first because a model may lack it; the value is then not read at
    // all.
    return entity().hasAttribute(u"linkData"_s) && !dataValue(u"linkData"_s).isEmpty();
}

QUrl VKTContent::lastKnownLinkedURL() const
{
    if (!isLinked())
        return {};
    // Reads the path recorded in the bookmark without resolving it, so the file may no longer be
    // there.
    const QString path = Platform::Bookmark::storedPath(dataValue(u"linkData"_s));
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

QUrl VKTContent::currentURL() const
{
    const QByteArray hash = currentHash();
    const QString fileExtension = extension();
    const QByteArray link = isLinked() ? dataValue(u"linkData"_s) : QByteArray();
    // Without a context the data folder is empty, which linked content can do without but hashed
    // content cannot.
    const QUrl data = managedObjectContext() ? VKTModel::dataURL(managedObjectContext()) : QUrl();
    if (m_cachedURL && m_cachedURL->hash == hash && m_cachedURL->extension == fileExtension
        && m_cachedURL->linkData == link && m_cachedURL->dataURL == data) {
        // The bookmark's bytes stay the same when its file is renamed: a file found earlier
        // holds the cache only while it is still there.
        if (!m_cachedURL->linkResolved
            || Platform::FileSystem::exists(m_cachedURL->url.toLocalFile()))
            return m_cachedURL->url;
    }

    QUrl url;
    bool linkResolved = false;
    // The link data the cache will be compared against; replaced below if the bookmark is renewed.
    QByteArray cachedLink = link;
    if (!link.isEmpty()) {
        Platform::Error error;
        const std::optional<Platform::Bookmark::Resolution> resolved
            = Platform::Bookmark::resolveData(link, &error);
        if (!resolved) {
            // linkResolved stays false here, so the fallback path is cached without an existence
            // check, and neither the resolution nor the warning is repeated until an input
            // changes.
            url = lastKnownLinkedURL();
            TAVREL_LOG(lcModel, Warning).noquote()
                << (u"Cannot find linked content %1: %2. Last known URL: %3"_s.arg(
                       UUID().toString(QUuid::WithoutBraces).toUpper(),
                       error.localizedDescription(), url.toString()));
        } else {
            url = QUrl::fromLocalFile(resolved->path);
            linkResolved = true;
            if (resolved->isStale) {
                TAVREL_LOG(lcModel, Warning).noquote()
                    << (u"URL to linked content %1 is stale: %2"_s.arg(
                           UUID().toString(QUuid::WithoutBraces).toUpper(), url.toString()));
                // A fresh bookmark of where the file is now, so the next resolution is direct.
                Platform::Error bookmarkError;
                const std::optional<Platform::Bookmark> fresh
                    = Platform::Bookmark::create(resolved->path, &bookmarkError);
                if (fresh) {
                    cachedLink = fresh->data();
                    // The next call reads these new bytes, so the cache must hold them too; with
                    // the old ones it would miss and resolve again. If no bookmark can be made,
                    // the old data stay in both places.
                    const_cast<VKTContent *>(this)->setLinkData(cachedLink);
                } else {
                    TAVREL_LOG(lcModel, Warning).noquote()
                        << (u"Cannot create new linked content %1: %2"_s.arg(
                               UUID().toString(QUuid::WithoutBraces).toUpper(),
                               bookmarkError.localizedDescription()));
                }
            }
        }
    } else if (hash.isEmpty()) {
        // A damaged store: a content whose file was never recorded. It has no file, which every
        // reader already answers with its own error; the record itself stays as it is.
        TAVREL_LOG(lcModel, Warning).noquote() << (u"Content %1 has no hash: no file"_s.arg(
            UUID().toString(QUuid::WithoutBraces).toUpper()));
    } else {
        TAVREL_ASSERT(!data.isEmpty(), u"Missing data URL"_s);
        url = VKTResourceManager::sharedResourceManager().libraryContentURLForHash(
            hash, fileExtension, data);
    }
    // The empty URL of a content without a hash is cached as well, so its warning is not logged on
    // each call.
    m_cachedURL = CachedURL { hash, fileExtension, cachedLink, data, url, linkResolved };
    return url;
}
