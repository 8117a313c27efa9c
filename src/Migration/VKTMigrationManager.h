#pragma once

#include "Migration/VKTMigrationMetadata.h"

#include <QList>
#include <QString>
#include <QStringList>

class VKTAbstractLibraryMigrationAction;
class VKTAbstractProjectImportMigrationAction;
class VKTHPRXCreatorInfo;
namespace Platform {
class Error;
}

/*!
    \brief The table of every data version Tavrel has written: per release its model version,
    its migration number and the repair steps that bring older data up to it; and the questions
    the launch, the library migration and the project import ask of it.

    Built once per process (function-local static, thread-safe): the 108 declarations, sorted,
    completed and merged into 98 entries, then checked against themselves and against the data
    release of this build (VKTApplicationVersion::exchangeReleaseString); a table that fails the
    check stops the program. Read-only afterwards; any thread.
*/
class VKTMigrationManager
{
public:
    static const VKTMigrationManager &defaultManager();

    // The table as declared, in declaration order (model version 0: the one before).
    static QList<VKTMigrationMetadata> declaredMigrationMetadatas();
    // Sorted by key (stable), model versions completed, equal neighbours merged.
    static QList<VKTMigrationMetadata>
    validateMigrationMetadatas(const QList<VKTMigrationMetadata> &declarations);
    // The first inconsistency of \a table (neighbours out of order, or a last release other than
    // \a release), or a null string.
    static QString metadataIntegrityError(const QList<VKTMigrationMetadata> &table,
                                          const QString &release);
    // "All"; else "Library", " / ", "Import" with " from Mac", " from Non-Mac" or " from any".
    static QString humanReadableMigrationScope(quint64 scope);

    const QList<VKTMigrationMetadata> &migrationMetadatas() const { return m_migrationMetadatas; }
    const VKTMigrationMetadata &continuousMigrations() const { return m_continuousMigrations; }

    quint64 currentMigrationNumber() const;
    quint64 currentModelVersion() const;
    // The number of the first entry with \a modelVersion; 0 when none has it.
    quint64 migrationNumberForModelVersion(quint64 modelVersion) const;
    // The start number of a project read from an exchange file of \a creator, whose platform is
    // \a platform (1 desktop Mac edition, 2 Windows, 3 iOS, 4 Android, 5 cloud; 0 raises
    // "Unknown creatorPlatform"). 0 and error 138 for a release the table does not know.
    quint64 migrationNumberForCreatorInfo(qint64 platform, const VKTHPRXCreatorInfo &creator,
                                          Platform::Error *error = nullptr) const;

    // Rows of four cells (release, number, model version, step) over the entries and then the
    // continuous entry; the debug menu shows them under debugTableHeadings().
    QList<QStringList> debugTable() const;
    static QStringList debugTableHeadings();

    // Registers the model migrations (where the model version rises) and the entries' library
    // blocks on \a action.
    void
    attachMigrationBlocksToLibraryMigrationAction(VKTAbstractLibraryMigrationAction &action) const;
    // Registers the entries' import blocks and the continuous entry's on \a action.
    void attachMigrationBlocksToProjectImportMigrationAction(
        VKTAbstractProjectImportMigrationAction &action) const;

private:
    VKTMigrationManager();

    QList<VKTMigrationMetadata> m_migrationMetadatas;
    VKTMigrationMetadata m_continuousMigrations;
};
