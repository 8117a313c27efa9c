#include "Migration/VKTMigrationSteps.h"

#include "Migration/VKTContentRepairMigrationActions.h"
#include "Migration/VKTConvertToQHTML2MigrationAction.h"
#include "Migration/VKTLookupTableMigrationActions.h"
#include "Migration/VKTSynchroListRepairMigrationActions.h"
#include "Migration/VKTValidateNamesMigrationAction.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace VKTMigrationSteps {

namespace {

template<typename Step>
VKTMigrationStep migrationStep(quint64 number, const QString &version, VKTMigrationScope scope,
                               const QString &className, quint64 minimum = 0)
{
    return { number, version, scope, className, [] { return std::make_shared<Step>(); }, minimum };
}

QList<VKTMigrationStep> migrationTable()
{
    using Scope = VKTMigrationScope;
    QList<VKTMigrationStep> table = {
        { 485, u"1.7.0"_s, VKTMigrationScope::Library, u"VKTValidateNamesMigrationAction"_s,
          [] { return std::make_shared<VKTValidateNamesMigrationAction>(); } },
        // The stored texts and the documents' lookup tables.
        migrationStep<VKTCreateTextLUTMigrationAction>(95, u"1.0.25"_s, Scope::All,
                                                       u"VKTCreateTextLUTMigrationAction"_s),
        migrationStep<VKTCreatePDFLUTMigrationAction>(95, u"1.0.25"_s, Scope::All,
                                                      u"VKTCreatePDFLUTMigrationAction"_s),
        migrationStep<VKTEmptyMemoMigrationAction>(95, u"1.0.25"_s, Scope::All,
                                                   u"VKTEmptyMemoMigrationAction"_s),
        migrationStep<VKTFixPlainTextDocumentsMigrationAction>(
            140, u"1.0.37"_s, Scope::All, u"VKTFixPlainTextDocumentsMigrationAction"_s),
        migrationStep<VKTConvertToComposedTextMigrationAction>(
            140, u"1.0.37"_s, Scope::All, u"VKTConvertToComposedTextMigrationAction"_s),
        migrationStep<VKTCreateNFDSearchLUTMigrationAction>(
            140, u"1.0.37"_s, Scope::All, u"VKTCreateNFDSearchLUTMigrationAction"_s),
        migrationStep<VKTFixCommentPlaintextAction>(156, u"1.0.39"_s, Scope::All,
                                                    u"VKTFixCommentPlaintextAction"_s),
        migrationStep<VKTAddMemoPlaintextAction>(164, u"1.0.42"_s, Scope::All,
                                                 u"VKTAddMemoPlaintextAction"_s),
        migrationStep<VKTCreateNFDSearchLUTMigrationAction>(
            164, u"1.0.42"_s, Scope::All, u"VKTCreateNFDSearchLUTMigrationAction"_s),
        migrationStep<VKTConvertToQHTML2MigrationAction>(421, u"1.5.0"_s, Scope::All,
                                                         u"VKTConvertToQHTML2MigrationAction"_s),
        migrationStep<VKTCreateNFCSearchLUTMigrationAction>(
            421, u"1.5.0"_s, Scope::All, u"VKTCreateNFCSearchLUTMigrationAction"_s),
        migrationStep<VKTRemovePreflightDirectoryMigrationAction>(
            432, u"1.5.1"_s, Scope::Library, u"VKTRemovePreflightDirectoryMigrationAction"_s),
        migrationStep<VKTConvertToQHTML2MigrationAction>(
            432, u"1.5.1"_s, Scope::All, u"VKTConvertToQHTML2MigrationAction"_s, 422),
        migrationStep<VKTConvertToQHTML2MigrationAction>(
            446, u"1.5.1"_s, Scope::All, u"VKTConvertToQHTML2MigrationAction"_s, 432),
        migrationStep<VKTEmptyQHTML1ContentMigrationAction>(
            446, u"1.5.1"_s, Scope::All, u"VKTEmptyQHTML1ContentMigrationAction"_s),
        migrationStep<VKTConvertToQHTML2MigrationAction>(
            465, u"1.5.3"_s, Scope::All, u"VKTConvertToQHTML2MigrationAction"_s, 454),
        migrationStep<VKTFixIrregularPDFCharacterRectsMigrationAction>(
            560, u"8.3.0"_s, Scope::Library, u"VKTFixIrregularPDFCharacterRectsMigrationAction"_s),
        // The transcripts' timestamps: the invalid ones removed first, then the start ensured.
        migrationStep<VKTInvalidSynchroEntriesMigrationAction>(
            560, u"8.3.0"_s, Scope::All, u"VKTInvalidSynchroEntriesMigrationAction"_s),
        migrationStep<VKTEnsureStartSynchroEntryMigrationAction>(
            560, u"8.3.0"_s, Scope::All, u"VKTEnsureStartSynchroEntryMigrationAction"_s),
        migrationStep<VKTFixMissingDoctypeMigrationAction>(
            1001, u"8.4.0"_s, Scope::LibraryOrImportFromMac,
            u"VKTFixMissingDoctypeMigrationAction"_s),
        migrationStep<VKTFixTwitterImportsMigrationAction>(
            1001, u"8.4.0"_s, Scope::Library, u"VKTFixTwitterImportsMigrationAction"_s),
        migrationStep<VKTFixTwitterImportsMigrationAction>(
            1002, u"8.4.1"_s, Scope::LibraryOrImportFromMac,
            u"VKTFixTwitterImportsMigrationAction"_s),
        migrationStep<VKTFixWrongContentSizeAndHashMigrationAction>(
            1004, u"8.4.3"_s, Scope::Library, u"VKTFixWrongContentSizeAndHashMigrationAction"_s),
    };
    std::stable_sort(table.begin(), table.end(),
                     [](const VKTMigrationStep &a, const VKTMigrationStep &b) {
                         return a.migrationNumber < b.migrationNumber;
                     });
    return table;
}

} // namespace

const QList<VKTMigrationStep> &steps()
{
    static const QList<VKTMigrationStep> table = migrationTable();
    return table;
}

QList<VKTMigrationStep> stepsFromMigrationNumber(quint64 from)
{
    QList<VKTMigrationStep> chosen;
    for (const VKTMigrationStep &step : steps()) {
        if (step.migrationNumber >= from)
            chosen.append(step);
    }
    return chosen;
}

} // namespace VKTMigrationSteps
