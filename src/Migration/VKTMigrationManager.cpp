/*
 * Turns the declared release rows into one checked table and answers from it which migration
 * number older data starts at. Rows are sorted, given their model versions and merged before the
 * constructor checks them; the lookups, the debug rows and the two attach methods then read that
 * finished list. The attach methods only hand over blocks built by the entries, so no step runs
 * until a block is called. A separate continuous entry stays outside the sorted list and reaches
 * project imports and the debug rows, not library migrations. Declaration order matters, because
 * of two rows that merge the later one supplies the steps.
 */
#include "Migration/VKTMigrationManager.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Migration/MigrationLogging.h"
#include "Migration/VKTAbstractLibraryMigrationAction.h"
#include "Migration/VKTAbstractProjectImportMigrationAction.h"
#include "Migration/VKTLibraryMigrationAction.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"
#include "Shell/VKTApplicationVersion.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// With the default minimum of 0 a step is never left out for its start number, since an unsigned
// start cannot be lower than 0.
VKTMigrationAction step(const QString &actionClass, VKTMigrationScope scope, quint64 minimum = 0)
{
    return VKTMigrationAction(actionClass, scope, minimum);
}

// Release strings compared component by component as numbers ("1.0.9" before "1.0.10").
int compareReleases(const QString &a, const QString &b)
{
    // A missing component counts as 0, so "8.4" and "8.4.0" compare as equal although the strings
    // differ. A component that is not a number also reads as 0, because toULongLong() answers 0 on
    // failure.
    const QStringList left = a.split(u'.');
    const QStringList right = b.split(u'.');
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qulonglong l = i < left.size() ? left.at(i).toULongLong() : 0;
        const qulonglong r = i < right.size() ? right.at(i).toULongLong() : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

} // namespace

// Where a release raises the model version and also has steps, it takes two rows with the same
// release and number: first the raise without steps, then a row with model version 0 that carries
// the steps. For example, 1.0.25 has 4/95 and then 0/95, which validateMigrationMetadatas() joins
// into one entry. Swapping them would give the step row model version 3, and the two would no
// longer merge.
QList<VKTMigrationMetadata> VKTMigrationManager::declaredMigrationMetadatas()
{
    using S = VKTMigrationScope;
    struct Declaration
    {
        // Needs exactly three dot-separated components; otherwise the sort key becomes 0 and the
        // row moves to the front of the table.
        QString appVersion;
        quint64 modelVersion;
        // Must not fall from one release to the next, and has to stay below 10,000 to keep out of
        // the patch digits of the sort key.
        quint64 migrationNumber;
        // Steps run in the order listed here. A third argument is the lowest start number the step
        // accepts: in entry 432 the QHTML2 conversion needs 422, so a start of 300 leaves it out
        // there, while entry 421 lists the same step without a minimum.
        QList<VKTMigrationAction> steps;
    };
    // clang-format off
    const QList<Declaration> declarations = {
        { u"0.5.7"_s, 0, 59, {} },
        { u"0.5.8"_s, 0, 60, {} },
        { u"0.5.9"_s, 0, 61, {} },
        { u"0.5.10"_s, 0, 64, {} },
        { u"0.5.11"_s, 0, 65, {} },
        { u"1.0.0"_s, 2, 66, {} },
        { u"1.0.1"_s, 0, 67, {} },
        { u"1.0.2"_s, 0, 68, {} },
        { u"1.0.3"_s, 0, 69, {} },
        { u"1.0.4"_s, 0, 70, {} },
        { u"1.0.5"_s, 0, 71, {} },
        { u"1.0.6"_s, 0, 72, {} },
        { u"1.0.7"_s, 0, 73, {} },
        { u"1.0.8"_s, 0, 74, {} },
        { u"1.0.9"_s, 0, 75, {} },
        { u"1.0.10"_s, 0, 76, {} },
        { u"1.0.11"_s, 0, 77, {} },
        { u"1.0.12"_s, 0, 78, {} },
        { u"1.0.13"_s, 3, 79, {} },
        { u"1.0.14"_s, 0, 80, {} },
        { u"1.0.15"_s, 0, 81, {} },
        { u"1.0.16"_s, 0, 82, {} },
        { u"1.0.17"_s, 0, 86, {} },
        { u"1.0.18"_s, 0, 87, {} },
        { u"1.0.19"_s, 0, 88, {} },
        { u"1.0.20"_s, 0, 89, {} },
        { u"1.0.21"_s, 0, 91, {} },
        { u"1.0.22"_s, 0, 92, {} },
        { u"1.0.23"_s, 0, 93, {} },
        { u"1.0.24"_s, 0, 94, {} },
        { u"1.0.25"_s, 4, 95, {} },
        { u"1.0.25"_s, 0, 95, { step(u"VKTCreateTextLUTMigrationAction"_s, S::All), step(u"VKTCreatePDFLUTMigrationAction"_s, S::All), step(u"VKTFlippedLocatorMigrationAction"_s, S::All), step(u"VKTEmptyMemoMigrationAction"_s, S::All), step(u"VKTTrimUserNameMigrationAction"_s, S::All), step(u"VKTCommentUserMigrationAction"_s, S::All), step(u"VKTProjectLibrarySynchronizationAction"_s, S::Library) } },
        { u"1.0.25"_s, 0, 100, {} },
        { u"1.0.26"_s, 0, 103, {} },
        { u"1.0.27"_s, 0, 104, {} },
        { u"1.0.28"_s, 0, 106, {} },
        { u"1.0.29"_s, 0, 110, {} },
        { u"1.0.30"_s, 0, 114, {} },
        { u"1.0.31"_s, 0, 117, {} },
        { u"1.0.32"_s, 0, 118, {} },
        { u"1.0.33"_s, 0, 119, {} },
        { u"1.0.34"_s, 0, 121, { step(u"VKTRelationRepairMigrationAction"_s, S::All) } },
        { u"1.0.34"_s, 0, 125, {} },
        { u"1.0.35"_s, 0, 126, {} },
        { u"1.0.36"_s, 0, 129, {} },
        { u"1.0.37"_s, 5, 140, {} },
        { u"1.0.37"_s, 0, 140, { step(u"VKTFixPlainTextDocumentsMigrationAction"_s, S::All), step(u"VKTConvertToComposedTextMigrationAction"_s, S::All), step(u"VKTCreateNFDSearchLUTMigrationAction"_s, S::All), step(u"VKTRelationFormalRepairMigrationAction"_s, S::All) } },
        { u"1.0.37"_s, 0, 141, { step(u"VKTFixProjectProxyUUIDAction"_s, S::Library) } },
        { u"1.0.37"_s, 0, 152, {} },
        { u"1.0.38"_s, 0, 155, {} },
        { u"1.0.39"_s, 0, 156, { step(u"VKTFixProjectProxyUUIDAction"_s, S::Library), step(u"VKTFixCommentPlaintextAction"_s, S::All) } },
        { u"1.0.39"_s, 0, 161, {} },
        { u"1.0.40"_s, 0, 162, {} },
        { u"1.0.41"_s, 0, 163, {} },
        { u"1.0.42"_s, 6, 164, {} },
        { u"1.0.42"_s, 0, 164, { step(u"VKTAddMemoPlaintextAction"_s, S::All), step(u"VKTCreateNFDSearchLUTMigrationAction"_s, S::All) } },
        { u"1.0.42"_s, 0, 175, {} },
        { u"1.0.43"_s, 0, 176, {} },
        { u"1.0.44"_s, 0, 177, { step(u"VKTDeleteInvalidLinksAction"_s, S::All), step(u"VKTUniqueNumbersMigrationAction"_s, S::All) } },
        { u"1.0.44"_s, 0, 183, {} },
        { u"1.0.45"_s, 0, 184, { step(u"VKTUniqueNamesMigrationAction"_s, S::Library) } },
        { u"1.0.45"_s, 0, 185, {} },
        { u"1.0.46"_s, 0, 208, {} },
        { u"1.0.47"_s, 0, 227, {} },
        { u"1.0.48"_s, 0, 241, {} },
        { u"1.0.49"_s, 0, 263, { step(u"VKTFixMissingSubContentsAction"_s, S::Library) } },
        { u"1.0.49"_s, 0, 264, {} },
        { u"1.0.50"_s, 7, 275, {} },
        { u"1.0.50"_s, 0, 282, {} },
        { u"1.0.51"_s, 0, 283, { step(u"VKTFixMissingSynchroListDocumentRelationshipsAction"_s, S::Library), step(u"VKTFixInvalidUUIDsAction"_s, S::All) } },
        { u"1.0.51"_s, 8, 299, {} },
        { u"1.0.51"_s, 0, 403, {} },
        { u"1.5.0"_s, 9, 421, {} },
        { u"1.5.0"_s, 0, 421, { step(u"VKTConvertToQHTML2MigrationAction"_s, S::All), step(u"VKTCreateNFCSearchLUTMigrationAction"_s, S::All), step(u"VKTAddNetworkNodeZIndexMigrationAction"_s, S::All), step(u"VKTChangeSuperUserNameMigrationAction"_s, S::All) } },
        { u"1.5.0"_s, 0, 431, {} },
        { u"1.5.1"_s, 0, 432, { step(u"VKTRemovePreflightDirectoryMigrationAction"_s, S::Library), step(u"VKTConvertToQHTML2MigrationAction"_s, S::All, 422), step(u"VKTFixProjectProxyUUIDAction"_s, S::Library), step(u"VKTFixQuotationNamesMigrationAction"_s, S::All) } },
        { u"1.5.1"_s, 0, 446, { step(u"VKTConvertToQHTML2MigrationAction"_s, S::All, 432), step(u"VKTEmptyQHTML1ContentMigrationAction"_s, S::All), step(u"VKTRelationRepairMigrationAction"_s, S::All) } },
        { u"1.5.2"_s, 0, 462, {} },
        { u"1.5.3"_s, 10, 465, {} },
        { u"1.5.3"_s, 0, 465, { step(u"VKTConvertToQHTML2MigrationAction"_s, S::All, 454), step(u"VKTRelationRepairMigrationAction"_s, S::All), step(u"VKTRemoveUnnecessaryQueryTermsMigrationAction"_s, S::All) } },
        { u"1.5.4"_s, 0, 467, { step(u"VKTMergeUsersByNameAction"_s, S::All), step(u"VKTRelationRepairMigrationAction"_s, S::All), step(u"VKTRemoveUnnecessaryRelationLegacyIDsMigrationAction"_s, S::All), step(u"VKTRepairDefaultDatesMigrationAction"_s, S::All) } },
        { u"1.5.4"_s, 0, 477, {} },
        { u"1.6.0"_s, 0, 478, {} },
        { u"1.7.0"_s, 11, 481, {} },
        { u"1.7.0"_s, 12, 485, {} },
        { u"1.7.0"_s, 0, 485, { step(u"VKTSwitchOverlapOperatorsAction"_s, S::ImportFromMac), step(u"VKTMergeUsersByNameAction"_s, S::All), step(u"VKTRelationRepairMigrationAction"_s, S::All), step(u"VKTUniqueZIndexMigrationAction"_s, S::LibraryOrImportFromMac), step(u"VKTValidateNamesMigrationAction"_s, S::Library), step(u"VKTFixOptionalStringAttributesMigrationAction"_s, S::Library), step(u"VKTRepairDefaultDatesMigrationAction"_s, S::LibraryOrImportFromMac), step(u"VKTFixInvalidUUIDsAction"_s, S::Library), step(u"VKTLinkedSmartTagMigrationAction"_s, S::All) } },
        { u"8.1.0"_s, 0, 486, {} },
        { u"8.1.1"_s, 0, 515, {} },
        { u"8.1.2"_s, 0, 516, {} },
        { u"8.1.3"_s, 0, 518, {} },
        { u"8.2.0"_s, 13, 526, {} },
        { u"8.2.0"_s, 0, 526, { step(u"VKTStopListMigrationAction"_s, S::Library), step(u"VKTDefaultWordListMigrationAction"_s, S::All) } },
        { u"8.2.0"_s, 0, 532, {} },
        { u"8.2.1"_s, 0, 547, { step(u"VKTFixBlackColorFromT7ImportMigrationAction"_s, S::ImportFromMac) } },
        { u"8.2.1"_s, 0, 548, { step(u"VKTFixBlackColorFromT7ImportMigrationAction"_s, S::Library) } },
        { u"8.2.2"_s, 0, 551, {} },
        { u"8.2.3"_s, 0, 555, {} },
        { u"8.2.4"_s, 0, 557, {} },
        { u"8.3.0"_s, 0, 560, { step(u"VKTFixIrregularPDFCharacterRectsMigrationAction"_s, S::Library), step(u"VKTEnsureDefaultColorsMigrationAction"_s, S::Library), step(u"VKTEnsureDefaultRelationsMigrationAction"_s, S::Library), step(u"VKTInvalidSynchroEntriesMigrationAction"_s, S::All), step(u"VKTEnsureStartSynchroEntryMigrationAction"_s, S::All) } },
        { u"8.3.1"_s, 0, 569, {} },
        { u"8.4.0"_s, 14, 1001, {} },
        { u"8.4.0"_s, 0, 1001, { step(u"VKTFixMissingDoctypeMigrationAction"_s, S::LibraryOrImportFromMac), step(u"VKTFixTwitterImportsMigrationAction"_s, S::Library), step(u"VKTInvalidGroupMembersMigrationAction"_s, S::LibraryOrImportFromMac) } },
        { u"8.4.1"_s, 0, 1002, {} },
        { u"8.4.1"_s, 0, 1002, { step(u"VKTFixTwitterImportsMigrationAction"_s, S::LibraryOrImportFromMac) } },
        { u"8.4.2"_s, 0, 1003, {} },
        { u"8.4.3"_s, 0, 1004, {} },
        { u"8.4.3"_s, 0, 1004, { step(u"VKTFixWrongContentSizeAndHashMigrationAction"_s, S::Library) } },
        { u"8.4.4"_s, 0, 1005, {} },
    };
    // clang-format on
    QList<VKTMigrationMetadata> table;
    table.reserve(declarations.size());
    for (const Declaration &declaration : declarations)
        table.append(VKTMigrationMetadata(declaration.appVersion, declaration.modelVersion,
                                          declaration.migrationNumber, declaration.steps));
    return table;
}

// Works in three stages that depend on each other: sorting puts rows with equal release and number
// side by side, completion gives them comparable model versions, and only then can mergeWith()
// recognise them as the same migration.
QList<VKTMigrationMetadata>
VKTMigrationManager::validateMigrationMetadatas(const QList<VKTMigrationMetadata> &declarations)
{
    QList<VKTMigrationMetadata> sorted = declarations;
    // The sort has to be stable: rows with equal release and number have equal keys, and their
    // declared order decides which model version is inherited and whose steps survive the merge.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const VKTMigrationMetadata &a, const VKTMigrationMetadata &b) {
                         return a.sortableKey() < b.sortableKey();
                     });
    QList<VKTMigrationMetadata> result;
    // Rows ahead of the first declared model version get 1, so 0.5.7 to 0.5.11 become model
    // version 1 and 1.0.0 then raises it to 2.
    quint64 modelVersion = 1;
    for (VKTMigrationMetadata entry : sorted) {
        // A declared version is carried forward to the rows after it. In 1.7.0 the rows 11/481,
        // 12/485 and 0/485 become 11, 12 and 12, so the last two match and merge while 481 stays
        // an entry of its own.
        if (entry.modelVersion() != 0)
            modelVersion = entry.modelVersion();
        else
            entry.setModelVersion(modelVersion);
        // On success mergeWith() has already changed the last result entry in place, so appending
        // this row as well would register the migration twice.
        if (!result.isEmpty() && result.last().mergeWith(entry))
            continue;
        result.append(entry);
    }
    return result;
}

// Compares each entry with its predecessor and stops at the first fault, so correcting one row may
// bring up a further message. An empty or one-entry table has no pairs and goes straight to the
// release comparison.
QString VKTMigrationManager::metadataIntegrityError(const QList<VKTMigrationMetadata> &table,
                                                    const QString &release)
{
    for (qsizetype i = 1; i < table.size(); ++i) {
        const VKTMigrationMetadata &a = table.at(i - 1);
        const VKTMigrationMetadata &b = table.at(i);
        // One release may fill several neighbouring entries, as 1.0.37 does with 140, 141 and 152,
        // so equal strings pass. Strings that differ but compare as equal, such as "8.4" and
        // "8.4.0", are reported.
        if (a.appVersion() != b.appVersion()
            && compareReleases(a.appVersion(), b.appVersion()) >= 0)
            return u"Version %1 (%2) has to be greater than %3 (%4)"_s.arg(b.appVersion())
                .arg(b.migrationNumber())
                .arg(a.appVersion())
                .arg(a.migrationNumber());
        // Completion only fills in zeros and keeps declared versions as they are, so a row that
        // declares a lower model version than an earlier one is caught here.
        if (a.modelVersion() > b.modelVersion())
            return u"Model version %1 of version %2 (%3) has to be greater than or equal to model "
                   "version %4 of version %5 (%6)"_s.arg(b.modelVersion())
                       .arg(b.appVersion())
                       .arg(b.migrationNumber())
                       .arg(a.modelVersion())
                       .arg(a.appVersion())
                       .arg(a.migrationNumber());
        // Sorting cannot bring this to light, because the release outweighs the number in the key:
        // a 1.0.26 row numbered 99 would still sort behind 1.0.25 with 100, and this comparison
        // reports it.
        if (a.migrationNumber() > b.migrationNumber())
            return u"Migration number %1 of version %2 has to be greater than or equal to "
                   "migration number %3 of version %4"_s.arg(b.migrationNumber())
                       .arg(b.appVersion())
                       .arg(a.migrationNumber())
                       .arg(a.appVersion());
    }
    // An empty table yields a null string here, which matches only an empty release.
    const QString last = table.isEmpty() ? QString() : table.last().appVersion();
    if (last != release)
        return u"Version from info.plist (%1) is not the same as the last one in the migration "
               "metadata list (%2) Please update metadata!"_s.arg(release, last);
    return {};
}

// Used for the selection log and the debug rows. Scope 0 has no bits to name and therefore reads
// as "All"; library, import and Mac bits together give "Library / Import from Mac".
QString VKTMigrationManager::humanReadableMigrationScope(quint64 scope)
{
    if (scope == 0)
        return u"All"_s;
    QString text;
    if (scope & VKTMigrationScopeLibraryBit)
        text += u"Library"_s;
    // The origin bits are read only together with the import bit; without it they leave no trace
    // in the text. If both origin bits are set, the Mac one is named.
    if (scope & VKTMigrationScopeImportBit) {
        if (!text.isEmpty())
            text += u" / "_s;
        text += u"Import"_s;
        if (scope & VKTMigrationScopeFromMacBit)
            text += u" from Mac"_s;
        else if (scope & VKTMigrationScopeFromNonMacBit)
            text += u" from Non-Mac"_s;
        else
            text += u" from any"_s;
    }
    return text;
}

const VKTMigrationManager &VKTMigrationManager::defaultManager()
{
    static const VKTMigrationManager manager;
    return manager;
}

// The table has to be initialised before the body runs, since currentMigrationNumber() reads it
// there. Of the two continuous steps, the z-index one carries the non-Mac scope and is dropped
// when the import comes from a Mac, while the PDF one asks for an import without naming an origin.
VKTMigrationManager::VKTMigrationManager()
    : m_migrationMetadatas(validateMigrationMetadatas(declaredMigrationMetadatas()))
    , m_continuousMigrations(VKTMigrationMetadata::continuousEntry(
          { step(u"VKTUniqueZIndexMigrationAction"_s, VKTMigrationScope::ImportFromNonMac),
            step(u"VKTFixIrregularPDFCharacterRectsMigrationAction"_s,
                 VKTMigrationScope::Import) }))
{
    // The table's last entry is the data this build writes: its release is the data release
    // (the exchange files' creator version), not the program's own version.
    const QString error = metadataIntegrityError(
        m_migrationMetadatas, QString::fromLatin1(VKTApplicationVersion::exchangeReleaseString));
    TAVREL_ASSERT(error.isNull(), error);
    // The integrity check compares releases but not the final number with the build. Raising the
    // number in the 8.4.4 row alone would pass above and stop here, so the row and the application
    // constant have to change together.
    TAVREL_ASSERT(
        currentMigrationNumber() == VKTApplicationVersion::currentMigrationNumber,
        u"The migration table ends at %1, the data version is %2"_s.arg(currentMigrationNumber())
            .arg(VKTApplicationVersion::currentMigrationNumber));
}

// Relies on a table that is not empty, because last() has no entry to return otherwise. The
// integrity check keeps numbers from falling, so the last one is also the highest: 1005 with the
// rows declared above.
quint64 VKTMigrationManager::currentMigrationNumber() const
{
    return m_migrationMetadatas.last().migrationNumber();
}

quint64 VKTMigrationManager::currentModelVersion() const
{
    return m_migrationMetadatas.last().modelVersion();
}

// The first match is the entry that introduced the model version: 14 gives 1001, although the
// later entries up to 1005 have model version 14 too. Model version 1 gives 59, the first number
// in the table.
quint64 VKTMigrationManager::migrationNumberForModelVersion(quint64 modelVersion) const
{
    for (const VKTMigrationMetadata &entry : m_migrationMetadatas) {
        if (entry.modelVersion() == modelVersion)
            return entry.migrationNumber();
    }
    return 0;
}

// Works in two steps: the creator's platform and version are mapped to a release string of the
// table, and that release is then looked up. Both an unmapped version and a release without an
// entry end in the same logged error, so a caller has to treat 0 as failure and not as a start
// number.
quint64 VKTMigrationManager::migrationNumberForCreatorInfo(qint64 platform,
                                                           const VKTHPRXCreatorInfo &creator,
                                                           Platform::Error *error) const
{
    const quint64 major = creator.majorVersion();
    const quint64 minor = creator.minorVersion();
    QString lookup;
    // Platform 1 is looked up by its own three-part version. The others have no rows of their own
    // and borrow the release assigned here, ignoring the revision; for platform 2 a version such
    // as 8.5 or 9.0 matches no branch and leaves the lookup empty.
    switch (platform) {
    case 1:
        lookup = u"%1.%2.%3"_s.arg(major).arg(minor).arg(creator.revisionVersion());
        break;
    case 2:
        if (major <= 7)
            lookup = u"1.0.50"_s;
        else if (major == 8 && minor <= 1)
            // 8.0 and 8.1 both read as the first 8.1 release (486): the 8.1 files share its
            // data version, and the steps selected from 486 and from 515 are the same.
            lookup = u"8.1.0"_s;
        else if (major == 8 && minor == 2)
            lookup = u"8.2.0"_s;
        else if (major == 8 && minor == 3)
            lookup = u"8.3.0"_s;
        else if (major == 8 && minor == 4)
            lookup = u"8.4.3"_s;
        break;
    case 3:
    case 4:
    case 5:
        lookup = u"1.0.50"_s;
        break;
    default:
        ::Platform::raiseInternalInconsistency(__FILE__, __LINE__, Q_FUNC_INFO,
                                               u"Unknown creatorPlatform"_s);
    }
    quint64 number = 0;
    if (!lookup.isEmpty()) {
        // There is deliberately no break, so the last entry of the release wins and gives its
        // highest number: 1.0.50 yields 282 rather than 275, and 8.2.0 yields 532 rather than 526.
        for (const VKTMigrationMetadata &entry : m_migrationMetadatas) {
            if (entry.appVersion() == lookup)
                number = entry.migrationNumber();
        }
    }
    // Zero can stand for "not found" because no declared row has migration number 0.
    if (number != 0)
        return number;
    const Platform::Error unsupported = Platform::Error::make(
        VKTErrorDomain, VKTErrorCodeLibraryNotMigrated,
        VKTLocalization::VKTLocalizedString("Unsupported version \"%@ %lu.%lu.%lu\" (Error code: "
                                            "%llu)",
                                            u"Unsupported version \"%1 %2.%3.%4\" (Error code: "
                                            "%5)"_s)
            .arg(creator.platform())
            .arg(major)
            .arg(minor)
            .arg(creator.revisionVersion())
            .arg(VKTErrorCodeLibraryNotMigrated));
    TAVREL_LOG(lcMigration, Error).noquote()
        << u"Error occurred: %1(%2, %3)"_s.arg(unsupported.localizedDescription())
               .arg(unsupported.code())
               .arg(unsupported.debugDescription());
    // The error is logged before this test, so a caller that passes no error pointer still leaves
    // a trace in the log.
    if (error)
        *error = unsupported;
    return 0;
}

// Gives one row per step, or a single row for an entry without steps, so there are more rows than
// entries.
QList<QStringList> VKTMigrationManager::debugTable() const
{
    // Zero becomes an empty cell; this keeps the continuous entry, which has neither number nor
    // model version, from showing zeros.
    const auto number
        = [](quint64 value) { return value == 0 ? QString() : QString::number(value); };
    QList<QStringList> rows;
    QList<VKTMigrationMetadata> entries = m_migrationMetadatas;
    // Appended to a local copy, so the continuous entry never enters the member table, whose last
    // entry defines the current numbers.
    entries.append(m_continuousMigrations);
    for (const VKTMigrationMetadata &entry : entries) {
        const QStringList head
            = { entry.appVersion(), number(entry.migrationNumber()), number(entry.modelVersion()) };
        if (entry.migrationActions().isEmpty()) {
            // The empty fourth cell keeps the row as wide as debugTableHeadings().
            rows.append(head + QStringList { QString() });
            continue;
        }
        bool first = true;
        for (const VKTMigrationAction &action : entry.migrationActions()) {
            QString cell = action.actionClass();
            // Steps with scope 0 stand without a suffix, so "(All)" does not appear in these rows.
            if (action.scopeBits() != 0)
                cell += u"(%1)"_s.arg(humanReadableMigrationScope(action.scopeBits()));
            // Only an entry's first row shows release, number and model version. Entry 164 of
            // 1.0.42 has two steps: the first row starts with "1.0.42", "164" and "6", the second
            // with three empty cells.
            rows.append((first ? head : QStringList { QString(), QString(), QString() })
                        + QStringList { cell });
            first = false;
        }
    }
    return rows;
}

// The order has to match the cells that debugTable() builds.
QStringList VKTMigrationManager::debugTableHeadings()
{
    return { u"App-Release-Version"_s, u"Migration-Number"_s, u"Model-Version"_s,
             u"Data-Migrations (Scope)"_s };
}

// Walks the table once in ascending order. Within an entry the model migration is registered ahead
// of the project steps, and both carry the same migration number, as at 95, where model version 3
// becomes 4 and seven steps follow.
void VKTMigrationManager::attachMigrationBlocksToLibraryMigrationAction(
    VKTAbstractLibraryMigrationAction &action) const
{
    // Starts at the value that validateMigrationMetadatas() gives the earliest rows, so those
    // register no model migration. The first one is at 1.0.0, with number 66, from 1 to 2.
    quint64 modelVersion = 1;
    for (const VKTMigrationMetadata &entry : m_migrationMetadatas) {
        if (entry.modelVersion() > modelVersion) {
            action.addLibraryMigrationToMigrationNumber(entry.migrationNumber(), modelVersion,
                                                        entry.modelVersion());
            // Has to follow the call above, which still needs the old value as its starting
            // version. Later entries with the same model version then no longer count as a rise.
            modelVersion = entry.modelVersion();
        }
        // An entry without steps returns an empty block, which tests as false, so nothing is
        // registered for it.
        if (VKTProjectMigrationBlock block = entry.migrationBlock())
            action.addProjectMigrationToMigrationNumber(entry.migrationNumber(), std::move(block));
    }
}

// Registers steps only; unlike the library variant it leaves out the model version rises.
void VKTMigrationManager::attachMigrationBlocksToProjectImportMigrationAction(
    VKTAbstractProjectImportMigrationAction &action) const
{
    for (const VKTMigrationMetadata &entry : m_migrationMetadatas) {
        if (VKTImportMigrationBlock block = entry.importMigrationBlock())
            action.addProjectMigrationToMigrationNumber(entry.migrationNumber(), std::move(block));
    }
    // Kept apart from the numbered blocks because the continuous entry has no migration number to
    // register it under.
    if (VKTImportMigrationBlock block = m_continuousMigrations.importMigrationBlock())
        action.setContinuousProjectMigration(std::move(block));
}
