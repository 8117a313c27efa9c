/*
 * Holds the table of repair steps that bring older project data forward and hands it out sorted by
 * migration number. migrationTable() builds the rows, all but one through migrationStep(), and
 * sorts them; steps() runs it once and keeps the result for the life of the program.
 * stepsFromMigrationNumber() copies the tail that starts at a given number. A row carries a
 * function that makes its action, so no step object exists until that function is called. Scope
 * and minimum are only stored here, not applied.
 */
#include "Migration/VKTMigrationSteps.h"

#include "Migration/VKTAttributeRepairMigrationActions.h"
#include "Migration/VKTColorRepairMigrationActions.h"
#include "Migration/VKTContentRepairMigrationActions.h"
#include "Migration/VKTConvertToQHTML2MigrationAction.h"
#include "Migration/VKTGroupRepairMigrationActions.h"
#include "Migration/VKTLocatorRepairMigrationActions.h"
#include "Migration/VKTLookupTableMigrationActions.h"
#include "Migration/VKTNameRepairMigrationActions.h"
#include "Migration/VKTOrderRepairMigrationActions.h"
#include "Migration/VKTRelationRepairMigrationActions.h"
#include "Migration/VKTSynchroListRepairMigrationActions.h"
#include "Migration/VKTUserRepairMigrationActions.h"
#include "Migration/VKTValidateNamesMigrationAction.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace VKTMigrationSteps {

namespace {

// Builds one row whose make creates a new Step on each call. The class name is passed as text next
// to the template argument and nothing ties the two together, so both must be changed at once:
// VKTMigrationStepRegistry files the maker under the text. The minimum defaults to 0, which admits
// data of any age; a higher value limits the row to data that had already reached that number.
template<typename Step>
VKTMigrationStep migrationStep(quint64 number, const QString &version, VKTMigrationScope scope,
                               const QString &className, quint64 minimum = 0)
{
    // The braces fill VKTMigrationStep by position, so their order must follow the fields of the
    // struct. The number and the minimum have the same type, so swapping them would still compile.
    return { number, version, scope, className, [] { return std::make_shared<Step>(); }, minimum };
}

// Rows of one class at several numbers share the work between data of different ages.
// VKTConvertToQHTML2MigrationAction stands at 421 with no minimum, at 432 from 422, at 446 from
// 432 and at 465 from 454. Data at 300 lies below the three minimums, so only the row at 421 is
// meant for it. Data at 425 is past 421, and of the later rows only the one at 432 admits it, as
// 425 is below both 432 and 454. Dropping the 422 would give data at 300 a second conversion.
QList<VKTMigrationStep> migrationTable()
{
    using Scope = VKTMigrationScope;
    // The rows are written by theme, not by number: after the name validation at 485, the text and
    // lookup table rows climb from 95 to 1004, then the other repairs start again at 95. A scope
    // is a sum of bits, so LibraryOrImportFromMac is 1 + 2 + 4 = 7. One repair can carry a
    // different number for each kind of run: VKTFixBlackColorFromT7ImportMigrationAction is 547
    // for Mac imports and 548 for the library, and VKTFixTwitterImportsMigrationAction is 1001 for
    // the library alone, then 1002 for the library and Mac imports.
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
        // The repairs of names, users, dates and identifiers, relations, groups and query
        // terms, locators, numbers and stacking orders, colours and word lists. (The record UUID
        // repair and the stop list take the project and are registered with their initializers.)
        migrationStep<VKTTrimUserNameMigrationAction>(95, u"1.0.25"_s, Scope::All,
                                                      u"VKTTrimUserNameMigrationAction"_s),
        migrationStep<VKTCommentUserMigrationAction>(95, u"1.0.25"_s, Scope::All,
                                                     u"VKTCommentUserMigrationAction"_s),
        migrationStep<VKTFlippedLocatorMigrationAction>(95, u"1.0.25"_s, Scope::All,
                                                        u"VKTFlippedLocatorMigrationAction"_s),
        migrationStep<VKTRelationRepairMigrationAction>(121, u"1.0.34"_s, Scope::All,
                                                        u"VKTRelationRepairMigrationAction"_s),
        migrationStep<VKTRelationFormalRepairMigrationAction>(
            140, u"1.0.37"_s, Scope::All, u"VKTRelationFormalRepairMigrationAction"_s),
        migrationStep<VKTUniqueNumbersMigrationAction>(177, u"1.0.44"_s, Scope::All,
                                                       u"VKTUniqueNumbersMigrationAction"_s),
        migrationStep<VKTDeleteInvalidLinksAction>(177, u"1.0.44"_s, Scope::All,
                                                   u"VKTDeleteInvalidLinksAction"_s),
        migrationStep<VKTUniqueNamesMigrationAction>(184, u"1.0.45"_s, Scope::Library,
                                                     u"VKTUniqueNamesMigrationAction"_s),
        migrationStep<VKTFixMissingSubContentsAction>(263, u"1.0.49"_s, Scope::Library,
                                                      u"VKTFixMissingSubContentsAction"_s),
        migrationStep<VKTFixInvalidUUIDsAction>(283, u"1.0.51"_s, Scope::All,
                                                u"VKTFixInvalidUUIDsAction"_s),
        migrationStep<VKTChangeSuperUserNameMigrationAction>(
            421, u"1.5.0"_s, Scope::All, u"VKTChangeSuperUserNameMigrationAction"_s),
        migrationStep<VKTAddNetworkNodeZIndexMigrationAction>(
            421, u"1.5.0"_s, Scope::All, u"VKTAddNetworkNodeZIndexMigrationAction"_s),
        migrationStep<VKTFixQuotationNamesMigrationAction>(
            432, u"1.5.1"_s, Scope::All, u"VKTFixQuotationNamesMigrationAction"_s),
        migrationStep<VKTRelationRepairMigrationAction>(446, u"1.5.1"_s, Scope::All,
                                                        u"VKTRelationRepairMigrationAction"_s),
        migrationStep<VKTRelationRepairMigrationAction>(465, u"1.5.3"_s, Scope::All,
                                                        u"VKTRelationRepairMigrationAction"_s),
        migrationStep<VKTRemoveUnnecessaryQueryTermsMigrationAction>(
            465, u"1.5.3"_s, Scope::All, u"VKTRemoveUnnecessaryQueryTermsMigrationAction"_s),
        migrationStep<VKTRelationRepairMigrationAction>(467, u"1.5.4"_s, Scope::All,
                                                        u"VKTRelationRepairMigrationAction"_s),
        migrationStep<VKTRemoveUnnecessaryRelationLegacyIDsMigrationAction>(
            467, u"1.5.4"_s, Scope::All, u"VKTRemoveUnnecessaryRelationLegacyIDsMigrationAction"_s),
        migrationStep<VKTRepairDefaultDatesMigrationAction>(
            467, u"1.5.4"_s, Scope::All, u"VKTRepairDefaultDatesMigrationAction"_s),
        migrationStep<VKTSwitchOverlapOperatorsAction>(485, u"1.7.0"_s, Scope::ImportFromMac,
                                                       u"VKTSwitchOverlapOperatorsAction"_s),
        migrationStep<VKTRelationRepairMigrationAction>(485, u"1.7.0"_s, Scope::All,
                                                        u"VKTRelationRepairMigrationAction"_s),
        migrationStep<VKTUniqueZIndexMigrationAction>(
            485, u"1.7.0"_s, Scope::LibraryOrImportFromMac, u"VKTUniqueZIndexMigrationAction"_s),
        migrationStep<VKTFixOptionalStringAttributesMigrationAction>(
            485, u"1.7.0"_s, Scope::Library, u"VKTFixOptionalStringAttributesMigrationAction"_s),
        migrationStep<VKTRepairDefaultDatesMigrationAction>(
            485, u"1.7.0"_s, Scope::LibraryOrImportFromMac,
            u"VKTRepairDefaultDatesMigrationAction"_s),
        migrationStep<VKTFixInvalidUUIDsAction>(485, u"1.7.0"_s, Scope::Library,
                                                u"VKTFixInvalidUUIDsAction"_s),
        migrationStep<VKTLinkedSmartTagMigrationAction>(485, u"1.7.0"_s, Scope::All,
                                                        u"VKTLinkedSmartTagMigrationAction"_s),
        migrationStep<VKTDefaultWordListMigrationAction>(526, u"8.2.0"_s, Scope::All,
                                                         u"VKTDefaultWordListMigrationAction"_s),
        migrationStep<VKTFixBlackColorFromT7ImportMigrationAction>(
            547, u"8.2.1"_s, Scope::ImportFromMac,
            u"VKTFixBlackColorFromT7ImportMigrationAction"_s),
        migrationStep<VKTFixBlackColorFromT7ImportMigrationAction>(
            548, u"8.2.1"_s, Scope::Library, u"VKTFixBlackColorFromT7ImportMigrationAction"_s),
        migrationStep<VKTEnsureDefaultRelationsMigrationAction>(
            560, u"8.3.0"_s, Scope::Library, u"VKTEnsureDefaultRelationsMigrationAction"_s),
        migrationStep<VKTEnsureDefaultColorsMigrationAction>(
            560, u"8.3.0"_s, Scope::Library, u"VKTEnsureDefaultColorsMigrationAction"_s),
        migrationStep<VKTInvalidGroupMembersMigrationAction>(
            1001, u"8.4.0"_s, Scope::LibraryOrImportFromMac,
            u"VKTInvalidGroupMembersMigrationAction"_s),
    };
    // The sort has to be stable: rows with equal numbers run in the order written above, and
    // std::sort could shuffle them. At 560, for instance, the invalid timestamps must still be
    // removed before the start timestamp is ensured, and the default relations and colours follow
    // from further down the list. At 485 the name validation stays ahead of the seven other rows
    // because it is written first. The place of a new row among those of its number therefore
    // decides when it runs.
    std::stable_sort(table.begin(), table.end(),
                     [](const VKTMigrationStep &a, const VKTMigrationStep &b) {
                         // Compares the number alone; a tie-breaker such as the class name would
                         // undo the written order.
                         return a.migrationNumber < b.migrationNumber;
                     });
    return table;
}

} // namespace

// The reference stays valid until the program ends, and the list does not change once built, so
// several threads can read it without a lock. C++ also guards the first call, which builds the
// table, against a second thread arriving meanwhile.
const QList<VKTMigrationStep> &steps()
{
    static const QList<VKTMigrationStep> table = migrationTable();
    return table;
}

// The bound is inclusive: 1001 gives five rows, three at 1001 and one each at 1002 and 1004, while
// 1005 gives an empty list and 0 the whole table. Scope and minimum are not looked at, so the
// result can hold rows that are not meant for the data: 300 also returns the conversion at 432,
// whose minimum is 422.
QList<VKTMigrationStep> stepsFromMigrationNumber(quint64 from)
{
    QList<VKTMigrationStep> chosen;
    // The table is already sorted, so appending in this order keeps the numbers rising and the
    // rows of one number in their running order.
    for (const VKTMigrationStep &step : steps()) {
        if (step.migrationNumber >= from)
            chosen.append(step);
    }
    return chosen;
}

} // namespace VKTMigrationSteps
