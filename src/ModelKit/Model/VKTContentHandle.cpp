#include "ModelKit/Model/VKTContentHandle.h"

#include "Common/NSData+VKTHash.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/ModelLogging.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"

#include <QFileInfo>
#include <QHash>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

// Data up to this size is hashed whole, so equal size and hash mean equal bytes.
constexpr qsizetype wholeHashLimit = 2411724;
// The platform's code for a file name that cannot be used.
constexpr qint64 fileWriteInvalidFileNameError = 514;

// An extension is one plain file name component: no separators, no NUL, not "." or "..".
bool isPlainExtension(const QString &extension)
{
    return !extension.contains(u'/') && !extension.contains(u'\\') && !extension.contains(QChar())
        && extension != u"."_s && extension != u".."_s && !extension.startsWith(u'.');
}

Platform::Error invalidExtensionError(const QString &extension)
{
    return Platform::Error::make(
        Platform::CocoaErrorDomain, fileWriteInvalidFileNameError,
        u"The file name extension “%1” cannot be used for a content."_s.arg(extension));
}

QString extensionForType(const QString &contentType)
{
    return Platform::UniformType::fromIdentifier(contentType).preferredFilenameExtension();
}

QList<VKTContent *> fetchContents(Platform::ManagedObjectContext *context,
                                  const Platform::Predicate &predicate, Platform::Error *error,
                                  bool *ok)
{
    Platform::FetchRequest request(VKTContent::entityName(), predicate);
    const std::optional<QList<Platform::ManagedObject *>> found = context->fetch(request, error);
    *ok = found.has_value();
    QList<VKTContent *> contents;
    if (found) {
        for (Platform::ManagedObject *object : *found) {
            if (auto *content = dynamic_cast<VKTContent *>(object))
                contents.append(content);
        }
    }
    return contents;
}

// Whether the bytes of the file at \a path equal \a data (a file that cannot be read does not).
bool fileHoldsData(const QString &path, const QByteArray &data)
{
    const std::optional<QByteArray> bytes = FS::readFile(path);
    return bytes && *bytes == data;
}

QString pathOf(const VKTContent *content)
{
    return content->currentURL().toLocalFile();
}

/*
    Finds the content that holds exactly \a data, or stores a new one. \a hash is the sampled MD5
    text of the data. A content is reused when its size and bytes are those of the data (a content
    whose file is missing is healed when its name alone proves the bytes: data that is hashed
    whole). Otherwise a new content is made under the first free name of "<hash>",
    "<hash>-1", "<hash>-2", ... : a name is free when no content of the context carries it and no
    file that holds other bytes lies at its place, unless that file belongs to no content (left by
    a context that was never saved), which is then replaced.
*/
VKTContent *contentForData(const QByteArray &data, const QByteArray &hash,
                           const QString &contentType, Platform::ManagedObjectContext *context,
                           Platform::Error *error)
{
    const QString extension = extensionForType(contentType);
    if (!extension.isEmpty() && !isPlainExtension(extension)) {
        if (error)
            *error = invalidExtensionError(extension);
        return nullptr;
    }
    const quint64 size = quint64(data.size());
    bool ok = false;
    const QList<VKTContent *> sameSize = fetchContents(
        context, Platform::Predicate::equal(u"currentSize"_s, QVariant::fromValue(size)), error,
        &ok);
    if (!ok)
        return nullptr;
    QList<VKTContent *> candidates;
    for (VKTContent *content : sameSize) {
        const QByteArray name = content->currentHash();
        if (name == hash || name.startsWith(QByteArray(hash + '-')))
            candidates.append(content);
    }

    for (VKTContent *content : candidates) {
        const QString path = pathOf(content);
        if (FS::exists(path) && fileHoldsData(path, data))
            return content;
    }
    for (VKTContent *content : candidates) {
        if (content->isLinked() || content->currentHash() != hash || data.size() > wholeHashLimit)
            continue;
        const QString path = pathOf(content);
        if (FS::exists(path))
            continue;
        if (!FS::ensureDirectory(QFileInfo(path).absolutePath(), error)
            || !FS::writeDataAtomically(data, path, error))
            return nullptr;
        return content;
    }

    const QUrl dataURL = VKTModel::dataURL(context);
    TAVREL_ASSERT(!dataURL.isEmpty(), u"Missing data URL"_s);
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QString contentsPath = resources.libraryContentsURLWithDataURL(dataURL).toLocalFile();
    for (int suffix = 0;; ++suffix) {
        const QByteArray name
            = suffix == 0 ? hash : QByteArray(hash + '-' + QByteArray::number(suffix));
        const QString path
            = resources.libraryContentURLForHash(name, extension, dataURL).toLocalFile();
        TAVREL_ASSERT(QFileInfo(path).absolutePath() + u'/' == contentsPath,
                      u"Content file outside the contents folder: %1"_s.arg(path));
        const QList<VKTContent *> owners = fetchContents(
            context, Platform::Predicate::equal(u"currentHash"_s, name), error, &ok);
        if (!ok)
            return nullptr;
        bool taken = false;
        for (const VKTContent *owner : owners)
            taken = taken || QString::compare(owner->extension(), extension) == 0;
        if (taken)
            continue;
        const bool fileThere = FS::exists(path);
        if (!fileThere || !fileHoldsData(path, data)) {
            if (!FS::ensureDirectory(contentsPath, error)
                || !FS::writeDataAtomically(data, path, error))
                return nullptr;
        }
        auto *content = VKTContent::insertInManagedObjectContext(context);
        content->setExtension(extension.isEmpty() ? QString() : extension);
        content->setCurrentHash(name);
        content->setCurrentSizeValue(size);
        content->setType(contentType);
        return content;
    }
}

VKTContentHandle *newHandle(Platform::ManagedObjectContext *context, VKTContent *content,
                            const QString &path, const QByteArray &hash, quint64 size)
{
    auto *handle = VKTContentHandle::insertInManagedObjectContext(context);
    handle->setOriginalPath(path);
    handle->setOriginalHash(hash);
    handle->setOriginalSizeValue(size);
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
    return path.isNull() ? QUrl() : QUrl::fromLocalFile(path);
}

void VKTContentHandle::setOriginalURL(const QUrl &url)
{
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
    if (!path.isNull()) {
        for (VKTContentHandle *handle : content->mainContentHandles()) {
            if (handle->originalSizeValue() == size && handle->originalPath() == path
                && handle->originalHash() == hash) {
                TAVREL_ASSERT(handle->mainContent() == content,
                              u"Content object should not change"_s);
                return handle;
            }
        }
    }
    return newHandle(context, content, path, hash, size);
}

QList<VKTContentHandle *> VKTContentHandle::contentHandlesWithData(
    const QList<QByteArray> &data, const QStringList &contentTypes,
    Platform::ManagedObjectContext *context, Platform::Error *error)
{
    TAVREL_PARAMETER_ASSERT(context);
    TAVREL_ASSERT(data.size() == contentTypes.size(), u"arrays must have same length"_s);
    TAVREL_LOG(lcModel, Info).noquote()
        << (u"cHandlesWithData… inContext %1"_s.arg(context->name()));
    // Equal items (same bytes and type) of one call share one content and one handle.
    QHash<QPair<QByteArray, QString>, VKTContentHandle *> handlesOfCall;
    QList<VKTContentHandle *> handles;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QByteArray &bytes = data.at(i);
        const QPair<QByteArray, QString> key(bytes, contentTypes.at(i));
        if (VKTContentHandle *handle = handlesOfCall.value(key)) {
            handles.append(handle);
            continue;
        }
        const QByteArray hash = VKTHash::MD5HashData(bytes);
        const quint64 size = quint64(bytes.size());
        VKTContent *content = contentForData(bytes, hash, contentTypes.at(i), context, error);
        if (!content)
            return {};
        VKTContentHandle *handle = nullptr;
        for (VKTContentHandle *candidate : content->mainContentHandles()) {
            if (candidate->originalSizeValue() == size && candidate->originalHash() == hash)
                handle = candidate;
        }
        if (!handle)
            handle = newHandle(context, content, QString(), hash, size);
        TAVREL_ASSERT(handle->mainContent() == content, u"Content object should not change"_s);
        handlesOfCall.insert(key, handle);
        handles.append(handle);
    }
    return handles;
}
