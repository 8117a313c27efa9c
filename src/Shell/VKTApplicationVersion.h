#pragma once

#include <QByteArray>
#include <QUrl>

#include <optional>

/*!
    \brief Which migration number the data on disk carry.

    The version record ("Version.txt") is the migration number as decimal text. It is read with
    one unsigned 64-bit parse: leading white space is skipped and reading stops at the first
    character that is not a digit (" 300abc" is 300). A sign, or a number of 2^63 or more, makes
    the record invalid, which reads as 0; text without any digit is no record at all, so the
    model version of the stores decides, as when the file is missing. Every answer below 56 is
    raised to 56, so a damaged record never reads as data that are newer than the build.

    Without a record the number comes from the model version of the library store (else of a
    project store), read from the store's metadata without opening it for use: the current
    stores this build writes (the library at "14" with its project stores at "14", or their
    earlier identifiers "7" and "10", or either alone: no earlier data version mixes two model
    versions) answer the current migration
    number; any other model version the number the migration table gives it, through the hook
    the launch installs (0 without one). Any thread.
*/
class VKTApplicationVersion
{
public:
    // The migration number of this build's data.
    static constexpr quint64 currentMigrationNumber = 1005;
    static constexpr quint64 lowestMigrationNumber = 56;
    // The release whose data this build writes (that of migration 1005): the "creatorVersion"
    // of exchange files, which the exchange import compares with what it reads.
    static constexpr const char *exchangeReleaseString = "8.4.4";

    // Of the library's Data folder (its record, else the legacy record of the library folder,
    // else the stores' model version).
    static quint64 migrationNumberOfApplicationData();
    // Of the "Data Backup" folder (its record, else the stores' model version).
    static quint64 migrationNumberOfBackup();

    // The same for given folders.
    static quint64 migrationNumberOfApplicationDataWithDataURL(const QUrl &dataURL,
                                                               const QUrl &legacyVersionURL);
    static quint64 migrationNumberOfBackupWithURL(const QUrl &backupURL);

    static quint64 migrationNumberByUsedModelVersionWithDataURL(const QUrl &dataURL);
    static quint64 modelVersionOfLibraryWithDataURL(const QUrl &dataURL);
    static quint64 modelVersionOfProjectsWithDataURL(const QUrl &dataURL);
    // The migration number at which \a modelVersion came (the migration table's, through the
    // hook); 0 when it is not known or no hook is installed.
    static quint64 migrationNumberForModelVersion(quint64 modelVersion);
    // The model versions of the stores this build writes, read as its own data without a record.
    static constexpr quint64 currentLibraryModelVersion = 14;
    static constexpr quint64 currentProjectModelVersion = 14;
    // The identifiers the same current stores carried when the models had fewer versions (they
    // are relabelled to the current ones after the library migration); read as current too.
    static constexpr quint64 earlierLibraryModelVersion = 7;
    static constexpr quint64 earlierProjectModelVersion = 10;
    // Whether a library store at \a libraryVersion with project stores at \a projectVersion (0:
    // none there) are stores of this build: each at its current or earlier identifier, or absent.
    static bool areStoresOfThisBuild(quint64 libraryVersion, quint64 projectVersion);
    // Installs the mapping migrationNumberForModelVersion answers with (the migration table's);
    // null removes it. Set once before the data are read.
    using MigrationNumberForModelVersionHook = quint64 (*)(quint64 modelVersion);
    static void setMigrationNumberForModelVersionHook(MigrationNumberForModelVersionHook hook);

    // The number a record's text holds: nothing without digits, 0 when invalid.
    static std::optional<quint64> migrationNumberFromVersionRecord(const QByteArray &text);
    // The record of the file at \a url: nothing when it is missing or holds no number.
    static std::optional<quint64> migrationNumberFromVersionRecordAtURL(const QUrl &url);
};
