#include "DataImport/VKTImportStoredFiles.h"

#include "DataImport/DataImportLogging.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The saved rows of contents named by \a hashes, as the store under \a library holds them (its
// coordinator is the root context's); nullopt with \a error when a store cannot be read.
std::optional<QList<Platform::StoreRow>> savedContentRows(Platform::ManagedObjectContext *library,
                                                          const QSet<QByteArray> &hashes,
                                                          Platform::Error *error)
{
    Platform::PersistentStoreCoordinator *coordinator = library->persistentStoreCoordinator();
    if (!coordinator)
        return std::nullopt;
    QList<Platform::StoreRow> rows;
    for (Platform::PersistentStore *store : coordinator->persistentStores()) {
        std::optional<QList<Platform::StoreRow>> found;
        coordinator->performAndWait([&] {
            // The hash's index finds the rows; what names their file is read for those alone.
            const std::optional<QList<Platform::StoreRow>> named
                = store->sqliteStore().rowsWithBinaryValues({ VKTContent::entityName() },
                                                            u"currentHash"_s, hashes, error);
            if (!named)
                return;
            QList<Platform::ObjectID> ids;
            ids.reserve(named->size());
            for (const Platform::StoreRow &row : *named)
                ids.append(row.objectID);
            found = ids.isEmpty()
                ? QList<Platform::StoreRow>()
                : store->sqliteStore().rowsForObjectIDs(
                    ids, { u"currentHash"_s, u"extension"_s, u"linkData"_s }, error);
        });
        if (!found)
            return std::nullopt;
        rows += *found;
    }
    return rows;
}

} // namespace

void VKTImportStoredFiles::noteContent(const VKTContent *content)
{
    if (!content || !content->isInserted())
        return;
    const QUrl url = content->currentURL();
    if (!url.isLocalFile())
        return;
    const QString path = url.toLocalFile();
    m_paths.insert(path);
    if (!content->isLinked())
        m_contents.insert(path, ContentName { content->currentHash(), content->extension() });
}

void VKTImportStoredFiles::noteContentHandle(const VKTContentHandle *handle)
{
    if (!handle)
        return;
    noteContent(handle->mainContent());
    for (const VKTContent *content : handle->subContents())
        noteContent(content);
}

void VKTImportStoredFiles::notePath(const QString &path)
{
    if (!path.isEmpty())
        m_paths.insert(path);
}

qsizetype VKTImportStoredFiles::removeAll(Platform::ManagedObjectContext *library)
{
    // The content files a saved content names (another run's by now) stay.
    QSet<QString> kept;
    if (library && !m_contents.isEmpty()) {
        QSet<QByteArray> hashes;
        for (const ContentName &name : std::as_const(m_contents))
            hashes.insert(name.hash);
        Platform::Error error;
        const std::optional<QList<Platform::StoreRow>> rows
            = savedContentRows(library, hashes, &error);
        if (!rows) {
            TAVREL_LOG(lcDataImport, Warning).noquote()
                << u"Keeping the content files of a run that did not complete: the library "
                   "cannot tell which are saved (%1)"_s.arg(error.debugDescription());
            for (auto it = m_contents.cbegin(); it != m_contents.cend(); ++it)
                kept.insert(it.key());
        } else {
            // A hash with its extension names one file: the noted files by hash, so that each
            // saved row is matched with the few of its hash alone.
            QMultiHash<QByteArray, QString> pathsByHash;
            for (auto it = m_contents.cbegin(); it != m_contents.cend(); ++it)
                pathsByHash.insert(it->hash, it.key());
            for (const Platform::StoreRow &row : *rows) {
                if (!row.values.value(u"linkData"_s).toByteArray().isEmpty())
                    continue;
                const QByteArray hash = row.values.value(u"currentHash"_s).toByteArray();
                const QString extension = row.values.value(u"extension"_s).toString();
                for (auto it = pathsByHash.constFind(hash);
                     it != pathsByHash.cend() && it.key() == hash; ++it) {
                    if (m_contents.value(*it).extension == extension)
                        kept.insert(*it);
                }
            }
            // Another run saved into the library's top context, whose save to the store is still to
            // come: its contents are inserted there and name their files once it saves (the
            // run's own, in a child that did not save, are not).
            Platform::ManagedObjectContext *top = library;
            while (top->parentContext())
                top = top->parentContext();
            top->performAndWait([&] {
                for (Platform::ManagedObject *object : top->insertedObjects()) {
                    const auto *content = dynamic_cast<const VKTContent *>(object);
                    if (!content || content->isLinked())
                        continue;
                    for (auto it = pathsByHash.constFind(content->currentHash());
                         it != pathsByHash.cend() && it.key() == content->currentHash(); ++it) {
                        if (m_contents.value(*it).extension == content->extension())
                            kept.insert(*it);
                    }
                }
            });
        }
    }
    qsizetype removed = 0;
    for (const QString &path : std::as_const(m_paths)) {
        if (kept.contains(path))
            continue;
        const QFileInfo info(path);
        if (!info.isFile() || info.isSymLink())
            continue;
        if (QFile::remove(path))
            ++removed;
        else
            TAVREL_LOG(lcDataImport, Warning).noquote()
                << u"Could not remove the file %1 of a run that did not complete"_s.arg(path);
    }
    m_paths.clear();
    m_contents.clear();
    return removed;
}
