#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"
#include "ProjectImport/VKTHPRXParserDelegate.h"

#include <QHash>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
class TextSpool;
class ZipReader;
struct ZipReaderEntry;
} // namespace Platform
class VKTHPRXDefinition;
class VKTHPRXParser;
class VKTProjectProxy;

/*!
    \brief Imports one exchange file as a new project of the library. A library action; its
    usage event is named after the class.

    The file is a plain HPRX document ("hprx" in any case) or a zip container (any other
    extension). Performing opens the container, spools the project XML once (decoded strictly
    as UTF-8, else UTF-16 little-endian, control characters but the line feed removed, written
    as UTF-8) and streams every pass from that spool; the version pass reads the root's version
    and creator; the reader of that version fills a new store built in the hidden building
    folder beside "Projects/<UUID>" (VKTCreateProjectAction::buildingPathForFolder); the name
    repair and the import migration run; the store is saved. The successful finish saves the
    caller's library context and only then renames the building folder into place, so a killed
    import leaves only a building folder for the next clean-up; any other finish removes it. A
    transient import (the merge's, whose caller opens the project before anything finishes) does
    both at the end of its perform: its record is marked transient, so a kill after that leaves
    what the next start's clean-up deletes.

    The task is ⌊lines × 1.05⌋ units of the XML's lines ("Importing project…", then "Storing
    project…"). Errors: Cocoa 4 for a missing container, 134 for a container that is no zip or
    holds no project XML or over 1,000,000 entries, 141 for an entry that cannot be read
    whole (damaged, a size lie, a checksum mismatch), 145 for a version it cannot read, 262 for
    everything else of the import (with the import-failed suggestion), 182 when the library
    record is missing at the end. Version 1 files fail 262 before anything is made. A REFI-QDA
    container ("qdpx") is read by its own importer (QDPXImport) into the new store, with a task
    of 100 units; it gets neither the name repair nor the import migration.

    \note performWithContext on the action queue; the reader, the repair, the migration and the
    save on the new project context's queue while it waits; finishSuccessfully on the main
    thread.
*/
class VKTImportProjectFromFileAction : public VKTLibraryAction, public VKTHPRXParserDelegate
{
public:
    explicit VKTImportProjectFromFileAction(const QUrl &URL, bool transient = false);
    ~VKTImportProjectFromFileAction() override;

    // Entries over this many fail the container with 134.
    static constexpr qint64 maximumEntryCount = 1000000;
    // The bound of an entry read whole into memory (comments, memos, texts, tables).
    static constexpr qint64 maximumEntryDataSize = qint64(256) * 1024 * 1024;
    // The error code the container's errors of unreadable entries carry.
    static constexpr qint64 entryErrorCode = 141;

    bool isTransient() const { return m_transient; }
    VKTProjectProxy *projectProxy() const;
    QUuid projectProxyUUID() const { return m_projectProxyUUID; }
    // The project's folder once the set-up made its store (renamed into place by the finish).
    QUrl projectURL() const { return m_projectURL; }
    QUrl buildingURL() const { return m_buildingURL; }
    const VKTHPRXDefinition *HPRXDefinition() const { return m_definition.get(); }
    const VKTHPRXCreatorInfo &creatorInfo() const { return m_creator; }
    qint64 lineCount() const { return m_lineCount; }
    // Where the warnings of a run go (duplicate entries and the like), at most 1,000.
    const QStringList &warnings() const { return m_warnings; }
    // Every warning of the import, also those past the first 1,000 that are not kept.
    qint64 warningCount() const { return m_warnings.size() + m_warningsLeftOut; }
    // What the library window shows after an import with warnings: "The project was imported
    // with %lu warnings." and the kept lines (with the count of those left out); empty texts
    // without warnings.
    QString warningsMessage() const;
    QString warningsDetails() const;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QString className() const override;

    // VKTHPRXParserDelegate.
    QUrl URL() const override { return m_URL; }
    VKTProgressMonitor *monitor() const override { return m_monitor; }
    int projectFormat() const override { return m_projectFormat; }
    QList<VKTExchangeFileInfo> allFileInfos() const override;
    std::optional<QByteArray> dataFromPathInZip(const QString &path,
                                                Platform::Error *error) override;
    void dataFromPathsInZip(const QSet<QString> &paths, const EntryBlock &block) override;
    bool extractPathInZip(const QString &path, const QString &filePath,
                          Platform::Error *error) override;
    bool isCreatorCompatible(const VKTHPRXCreatorInfo &creator,
                             Platform::Error *error) const override;
    Platform::Error
    defaultErrorWithUnderlyingError(const Platform::Error &underlying) const override;
    QString
    defaultErrorRecoverySuggestionForCreatorInfo(const VKTHPRXCreatorInfo *creator) const override;
    // Logs \a line and keeps it in warnings().
    void warn(const QString &line) override;
    // The building folder.
    QString temporaryFolder() const override { return m_buildingURL.toLocalFile(); }

    // The container, step by step (the reader calls the delegate operations above).
    bool openContainerFile(const QUrl &URL, Platform::Error *error);
    // The project XML spooled into \a folder: the first entry of the container whose extension
    // is "hprx", "vrqx" or "qde" in any case, or the whole plain file.
    bool spoolXMLData(const QString &folder, Platform::TextSpool &spool, Platform::Error *error);
    // The part \a part of an entry named \a base: \a base itself for 0, else "<base>.<part>".
    static QString filenameForBaseFilename(const QString &base, qint64 part);
    qint64 numberOfFilePartsForBasePath(const QString &base) const;

    static Platform::Error requiresUpdateError();
    static QVariantMap userInfoForError(const QString &description,
                                        const QString &recoverySuggestion,
                                        const Platform::Error &underlying);
    // The version of the application the creator check compares with: the exchange release.
    static void applicationVersion(quint64 &major, quint64 &minor, quint64 &revision);

private:
    VKTActionResultPtr importXML(VKTActionContext &context);
    // The REFI-QDA branch (VKTImportProjectFromFileAction_QDPX.cpp): the importer of the
    // container fills the new project; no name repair, no import migration.
    VKTActionResultPtr importQDPX(VKTActionContext &context);
    VKTActionResultPtr runVersionPass();
    bool setupWorkingContext(VKTActionContext &context, Platform::Error *error);
    bool saveProject(Platform::Error *error);
    // Streams the entry \a base's parts in order to \a sink.
    bool readPathInZip(const QString &base, const std::function<bool(QByteArrayView)> &sink,
                       Platform::Error *error);
    Platform::Error entryError(const QString &part, const Platform::Error &zipError) const;
    VKTActionResultPtr placeTransientProject(VKTActionContext &context);
    // Saves \a library with the record \a own, then renames the building folder into place; a
    // failed rename takes the record away again and fails.
    bool moveIntoPlace(Platform::ManagedObjectContext &library, VKTProjectProxy *own,
                       Platform::Error *error);
    void removePlacedProject(VKTActionContext &context, VKTProjectProxy *proxy);
    void removeBuildingFolder();
    // The contents (records and files in "Contents") and handles this import added to
    // \a library: removed again when it does not complete, so that the library holds no file of
    // it. Contents the library had before are never touched.
    void discardImportedContents(Platform::ManagedObjectContext &library,
                                 const QSet<Platform::ManagedObject *> &before);
    // The library context the readers work in: a private child of \a library, whose queue the
    // perform holds while they run, so that nothing of the import touches \a library off its
    // queue (a main-queue context handed to a background perform included).
    void setupImportLibraryContext(const std::shared_ptr<Platform::ManagedObjectContext> &library);
    // Saves the import's library context into its parent and takes the record from there.
    bool pushImportLibraryContext(Platform::ManagedObjectContext &library, Platform::Error *error);
    void releaseBuildingFolder();
    QString dataFolder() const;

    QUrl m_URL;
    bool m_transient = false;
    int m_projectFormat = ContainerFormat;
    std::unique_ptr<Platform::ZipReader> m_container;
    std::unique_ptr<Platform::TextSpool> m_spool;
    std::unique_ptr<VKTHPRXDefinition> m_definition;
    VKTHPRXCreatorInfo m_creator;
    bool m_rootFound = false;
    std::unique_ptr<VKTHPRXParser> m_parser;
    QUuid m_projectProxyUUID;
    QUrl m_projectURL;
    QUrl m_buildingURL;
    int m_buildingLock = -1; // the building folder's lock while the import lives
    bool m_placedBeforeFinish = false; // a transient project moved into place by the perform
    QUrl m_dataURL;
    QSet<Platform::ManagedObject *> m_libraryInsertedBefore; // unsaved before the import
    std::shared_ptr<Platform::ManagedObjectContext> m_libraryContext; // the import's own
    bool m_libraryPushed = false; // its changes went into the caller's context
    std::shared_ptr<Platform::ManagedObjectContext> m_projectContext;
    std::unique_ptr<VKTActionContext> m_childActionContext;
    VKTProgressMonitor *m_monitor = nullptr;
    VKTActionResultPtr m_abortedByActionResult;
    Platform::WeakRef<VKTProjectProxy> m_projectProxy;
    qint64 m_lineCount = 0;
    QStringList m_warnings;
    qint64 m_warningsLeftOut = 0;
};
