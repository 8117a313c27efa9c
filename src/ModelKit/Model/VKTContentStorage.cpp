#include "ModelKit/Model/VKTContentStorage.h"

#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"

#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

// The platform's code for a file name that cannot be used.
constexpr qint64 contentStorageInvalidFileNameError = 514;

QList<VKTContent *> fetchStoredContents(Platform::ManagedObjectContext *context,
                                        const Platform::Predicate &predicate,
                                        Platform::Error *error, bool *ok)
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

QString storedContentPath(const VKTContent *content)
{
    return content->currentURL().toLocalFile();
}

} // namespace

VKTContentStorage::Source VKTContentStorage::sourceForData(const QByteArray &data)
{
    Source source;
    source.size = quint64(data.size());
    source.isHeldByFile = [data](const QString &path) {
        const std::optional<QByteArray> bytes = FS::readFile(path);
        return bytes && *bytes == data;
    };
    source.place = [data](const QString &path, bool, Platform::Error *error) {
        return FS::writeDataAtomically(data, path, error);
    };
    return source;
}

bool VKTContentStorage::isPlainExtension(const QString &extension)
{
    return !extension.contains(u'/') && !extension.contains(u'\\') && !extension.contains(QChar())
        && extension != u"."_s && extension != u".."_s && !extension.startsWith(u'.');
}

Platform::Error VKTContentStorage::invalidExtensionError(const QString &extension)
{
    return Platform::Error::make(
        Platform::CocoaErrorDomain, contentStorageInvalidFileNameError,
        u"The file name extension “%1” cannot be used for a content."_s.arg(extension));
}

VKTContent *VKTContentStorage::existingContentForSource(const Source &source,
                                                        Platform::ManagedObjectContext *context,
                                                        Platform::Error *error, bool *okOut)
{
    TAVREL_PARAMETER_ASSERT(context);
    bool ok = false;
    if (!okOut)
        okOut = &ok;
    *okOut = false;
    const QByteArray &hash = source.hash;
    const QList<VKTContent *> sameSize = fetchStoredContents(
        context, Platform::Predicate::equal(u"currentSize"_s, QVariant::fromValue(source.size)),
        error, okOut);
    if (!*okOut)
        return nullptr;
    // Linked contents are never reused: their bytes are not the library's.
    QList<VKTContent *> candidates;
    for (VKTContent *content : sameSize) {
        const QByteArray name = content->currentHash();
        if (!content->isLinked() && (name == hash || name.startsWith(QByteArray(hash + '-'))))
            candidates.append(content);
    }

    for (VKTContent *content : candidates) {
        const QString path = storedContentPath(content);
        if (FS::exists(path) && source.isHeldByFile(path))
            return content;
    }
    for (VKTContent *content : candidates) {
        if (content->currentHash() != hash || source.size > quint64(wholeHashLimit))
            continue;
        const QString path = storedContentPath(content);
        if (FS::exists(path))
            continue;
        if (!FS::ensureDirectory(QFileInfo(path).absolutePath(), error)
            || !source.place(path, false, error)) {
            *okOut = false;
            return nullptr;
        }
        return content;
    }
    return nullptr;
}

VKTContent *VKTContentStorage::contentForSource(const Source &source, const QString &extension,
                                                const QString &type,
                                                Platform::ManagedObjectContext *context,
                                                Platform::Error *error, bool *inserted)
{
    TAVREL_PARAMETER_ASSERT(context);
    if (inserted)
        *inserted = false;
    if (!isPlainExtension(extension)) {
        if (error)
            *error = invalidExtensionError(extension);
        return nullptr;
    }
    bool ok = false;
    if (VKTContent *existing = existingContentForSource(source, context, error, &ok))
        return existing;
    if (!ok)
        return nullptr;
    const QByteArray &hash = source.hash;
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
        const QList<VKTContent *> owners = fetchStoredContents(
            context, Platform::Predicate::equal(u"currentHash"_s, name), error, &ok);
        if (!ok)
            return nullptr;
        // Caches are named by the stem alone, so a stem is one content's whatever the extension,
        // and a linked content's too: other bytes never share a name or a cache with it (and
        // extensions that differ only in case, one file on a volume that ignores case, never
        // meet at one path).
        const bool taken = !owners.isEmpty();
        if (taken)
            continue;
        const bool fileThere = FS::exists(path);
        if (!fileThere || !source.isHeldByFile(path)) {
            if (!FS::ensureDirectory(contentsPath, error) || !source.place(path, fileThere, error))
                return nullptr;
        }
        auto *content = VKTContent::insertInManagedObjectContext(context, error);
        if (!content) {
            // No record will name a file placed just now: it goes again.
            if (!fileThere)
                FS::removeItem(path);
            return nullptr;
        }
        content->setExtension(extension.isEmpty() ? QString() : extension);
        content->setCurrentHash(name);
        content->setCurrentSizeValue(source.size);
        content->setType(type);
        if (inserted)
            *inserted = true;
        return content;
    }
}
