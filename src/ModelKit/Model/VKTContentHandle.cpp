/*
 * Turns bytes into content handles, reusing what the library already holds. Both entry points hash
 * the data, get the content for those bytes from VKTContentStorage, then search that content's
 * handles for a match before inserting a new one. They differ in what counts as a match: the
 * single form also compares the original path, while the list form ignores it and shares handles
 * between equal items. A failure to get a content or insert a handle ends the call with the
 * storage's error.
 */
#include "ModelKit/Model/VKTContentHandle.h"

#include "Common/NSData+VKTHash.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentStorage.h"
#include "ModelKit/ModelLogging.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

QString extensionForType(const QString &contentType)
{
    return Platform::UniformType::fromIdentifier(contentType).preferredFilenameExtension();
}

// The content that holds exactly \a data, found or new (VKTContentStorage); \a hash is the
// sampled MD5 text of the data, and the type's preferred extension names a new content's file.
VKTContent *contentForData(const QByteArray &data, const QByteArray &hash,
                           const QString &contentType, Platform::ManagedObjectContext *context,
                           Platform::Error *error)
{
    VKTContentStorage::Source source = VKTContentStorage::sourceForData(data);
    // The caller's hash is used, so the content lookup and the handle's originalHash rest on the
    // same text.
    source.hash = hash;
    return VKTContentStorage::contentForSource(source, extensionForType(contentType), contentType,
                                               context, error);
}

// A new handle of \a content; null, with \a error set, when the store cannot give it a key.
VKTContentHandle *newHandle(Platform::ManagedObjectContext *context, VKTContent *content,
                            const QString &path, const QByteArray &hash, quint64 size,
                            Platform::Error *error)
{
    auto *handle = VKTContentHandle::insertInManagedObjectContext(context, error);
    // Nothing has been set at this point, so a failed insert leaves no half-filled handle.
    if (!handle)
        return nullptr;
    handle->setOriginalPath(path);
    handle->setOriginalHash(hash);
    handle->setOriginalSizeValue(size);
    // Ties the handle to its content; the lookups below assert that this link still holds for a
    // handle they reuse.
    handle->setMainContent(content);
    return handle;
}

} // namespace

const Platform::ObjectClass &VKTContentHandle::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTContentHandle>(u"VKTContentHandle"_s)
                                 .affecting(u"UUID"_s, { u"uuidData"_s })
                                 .affecting(u"originalURL"_s, { u"originalPath"_s })
                                 .build();
    return info;
}

void VKTContentHandle::awakeFromInsert()
{
    _VKTContentHandle::awakeFromInsert();
    setUUID(QUuid::createUuid());
}

QUuid VKTContentHandle::UUID() const
{
    return UUIDFromData(uuidData());
}

void VKTContentHandle::setUUID(const QUuid &uuid)
{
    setUuidData(dataFromUUID(uuid));
}

QUrl VKTContentHandle::originalURL() const
{
    const QString path = originalPath();
    // Only a null path means no URL; setOriginalURL stores a null string for an empty URL, so that
    // value survives the round trip.
    return path.isNull() ? QUrl() : QUrl::fromLocalFile(path);
}

void VKTContentHandle::setOriginalURL(const QUrl &url)
{
    // An empty URL is allowed and clears the path; one that is not a local file, such as an http
    // URL, fails the assertion.
    TAVREL_ASSERT(url.isEmpty() || url.isLocalFile(),
                  Platform::invalidParameterMessage("[originalURL isFileURL]"));
    setOriginalPath(url.isEmpty() ? QString() : url.toLocalFile());
}

VKTContentHandle *VKTContentHandle::contentHandleWithData(const QByteArray &data,
                                                          const QString &path,
                                                          const QString &contentType,
                                                          Platform::ManagedObjectContext *context,
                                                          Platform::Error *error)
{
    TAVREL_PARAMETER_ASSERT(context);
    const QByteArray hash = VKTHash::MD5HashData(data);
    const quint64 size = quint64(data.size());
    VKTContent *content = contentForData(data, hash, contentType, context, error);
    if (!content)
        return nullptr;
    // Without a path there is no search, so two calls with the same bytes and a null path give two
    // handles on the content found for them.
    if (!path.isNull()) {
        for (VKTContentHandle *handle : content->mainContentHandles()) {
            // Path, size and hash must all agree: the same bytes under another path get their own
            // handle, which keeps each original path.
            if (handle->originalSizeValue() == size && handle->originalPath() == path
                && handle->originalHash() == hash) {
                TAVREL_ASSERT(handle->mainContent() == content,
                              u"Content object should not change"_s);
                return handle;
            }
        }
    }
    return newHandle(context, content, path, hash, size, error);
}

QList<VKTContentHandle *> VKTContentHandle::contentHandlesWithData(
    const QList<QByteArray> &data, const QStringList &contentTypes,
    Platform::ManagedObjectContext *context, Platform::Error *error)
{
    TAVREL_PARAMETER_ASSERT(context);
    // Item i of the data is paired with type i, so unequal lengths would leave an item without its
    // type.
    TAVREL_ASSERT(data.size() == contentTypes.size(), u"arrays must have same length"_s);
    TAVREL_LOG(lcModel, Info).noquote()
        << (u"cHandlesWithData… inContext %1"_s.arg(context->name()));
    // Equal items (same bytes and type) of one call share one content and one handle.
    QHash<QPair<QByteArray, QString>, VKTContentHandle *> handlesOfCall;
    // Filled in input order with one entry per item: for bytes A, B, A of one type the result is
    // h1, h2, h1.
    QList<VKTContentHandle *> handles;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QByteArray &bytes = data.at(i);
        const QPair<QByteArray, QString> key(bytes, contentTypes.at(i));
        // Only non-null handles are inserted into this table, so null means that the item has not
        // been met in this call.
        if (VKTContentHandle *handle = handlesOfCall.value(key)) {
            handles.append(handle);
            continue;
        }
        const QByteArray hash = VKTHash::MD5HashData(bytes);
        const quint64 size = quint64(bytes.size());
        VKTContent *content = contentForData(bytes, hash, contentTypes.at(i), context, error);
        // One failing item drops the whole result, though handles inserted for earlier items are
        // not removed here. An empty input also gives an empty list, so callers need the error to
        // tell the two apart.
        if (!content)
            return {};
        VKTContentHandle *handle = nullptr;
        // The path is not compared, so a handle made for a named file can be reused here. The loop
        // does not stop at a match: if several fit, the last one is taken.
        for (VKTContentHandle *candidate : content->mainContentHandles()) {
            if (candidate->originalSizeValue() == size && candidate->originalHash() == hash)
                handle = candidate;
        }
        // The new handle gets a null path, since this call has none to record; its originalURL is
        // therefore empty.
        if (!handle)
            handle = newHandle(context, content, QString(), hash, size, error);
        if (!handle)
            return {};
        TAVREL_ASSERT(handle->mainContent() == content, u"Content object should not change"_s);
        // Stored under bytes and type together: the same bytes with another type miss this table
        // and go through the content lookup again.
        handlesOfCall.insert(key, handle);
        handles.append(handle);
    }
    return handles;
}
