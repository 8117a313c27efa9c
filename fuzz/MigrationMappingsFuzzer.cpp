// Feeds arbitrary bytes, as the synchro-list rows of a project store in "Data Backup" (the lists
// with any identifier bytes, name and entity name, and their document links with any ends and
// orders), to the reading of the transcripts' documents that data at 282 take from the backup.
// It answers mappings or an error, never crashes, every mapping names its list by identifier,
// and the backup's file stays byte for byte as it was.

#include "Migration/VKTFixMissingSynchroListDocumentRelationshipsAction.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using Step = VKTFixMissingSynchroListDocumentRelationshipsAction;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The backup with one project store of four documents and no synchro lists, made once; the
// bytes of that store.
struct Backup
{
    QTemporaryDir folder;
    QUrl url;
    QUuid project = QUuid::createUuid();
    QString storePath;
    QByteArray store;

    Backup()
    {
        url = QUrl::fromLocalFile(folder.path() + QStringLiteral("/Data Backup/"));
        const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
        storePath = resources.projectPersistentStoreURLForUUID(project, url).toLocalFile();
        QDir().mkpath(QFileInfo(storePath).absolutePath());
        auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTProjectModel::currentManagedObjectModel());
        if (!coordinator->addPersistentStore(Platform::SQLiteStoreType, storePath))
            std::abort();
        auto context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        context->setPersistentStoreCoordinator(coordinator);
        context->performAndWait([&] {
            context->setUndoManager(nullptr);
            for (int i = 0; i < 4; ++i)
                VKTDocument::insertInManagedObjectContext(context.get())
                    ->setName(QString::number(i));
            if (!context->save())
                std::abort();
            VKTModel::stopObservationsIfNecessary(context.get());
        });
        context.reset();
        coordinator.reset();
        store = readAll(storePath);
    }
};

Backup &backup()
{
    static int argc = 1;
    static char name[] = "MigrationMappingsFuzzer";
    static char *argv[] = { name, nullptr };
    static QCoreApplication application(argc, argv);
    static Backup made;
    return made;
}

// Reads the input as rows: a list (its pk, identifier bytes of any length or none, a name and
// now and then another entity name) or a link of a document (pk 1 to 6, of which 4 exist) to a
// list (pk 1 to 6) with its orders.
void writeRows(const QString &path, const uint8_t *data, size_t size)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK)
        std::abort();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *list = nullptr;
    sqlite3_stmt *link = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR REPLACE INTO T_SynchroList (pk, ent, a_uuidData, a_name) "
                       "VALUES (?, ?, ?, ?)",
                       -1, &list, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT OR REPLACE INTO J_Document_synchroLists (src, dst, src_ord, "
                       "dst_ord) VALUES (?, ?, ?, ?)",
                       -1, &link, nullptr);
    if (!list || !link)
        std::abort();
    size_t at = 0;
    const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        const uint8_t kind = next();
        if (kind & 1) {
            sqlite3_reset(list);
            sqlite3_bind_int(list, 1, 1 + next() % 6);
            sqlite3_bind_text(list, 2, (kind & 2) ? "Document" : "SynchroList", -1, SQLITE_STATIC);
            const size_t length = std::min<size_t>(next() % 24, size - at);
            if (kind & 4)
                sqlite3_bind_null(list, 3);
            else
                sqlite3_bind_blob(list, 3, data + at, int(length), SQLITE_TRANSIENT);
            at += length;
            sqlite3_bind_text(list, 4, "List", -1, SQLITE_STATIC);
            sqlite3_step(list);
        } else {
            sqlite3_reset(link);
            sqlite3_bind_int(link, 1, 1 + next() % 6);
            sqlite3_bind_int(link, 2, 1 + next() % 6);
            const int ord = int(int8_t(next()));
            if (kind & 2)
                sqlite3_bind_null(link, 3);
            else
                sqlite3_bind_int(link, 3, ord);
            sqlite3_bind_int(link, 4, ord * 3);
            sqlite3_step(link);
        }
    }
    sqlite3_finalize(list);
    sqlite3_finalize(link);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    Backup &made = backup();
    {
        QFile file(made.storePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(made.store) != made.store.size())
            std::abort();
    }
    writeRows(made.storePath, data, size);
    const QByteArray before = readAll(made.storePath);
    Platform::Error error;
    const std::optional<Step::Mappings> mappings
        = Step::readMappingsWithProjectProxyUUID(made.project, false, made.url, &error);
    if (mappings) {
        for (auto it = mappings->cbegin(); it != mappings->cend(); ++it) {
            if (it.key().isNull())
                std::abort();
        }
    } else if (error.isNull()) {
        std::abort();
    }
    if (readAll(made.storePath) != before)
        std::abort();
    return 0;
}
