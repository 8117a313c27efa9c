// The migration table: the declarations validated into entries, the integrity check, step
// selection by start number, scope and context with its log lines, the step protocol of the
// blocks, the start numbers of exchange files, the debug table and the steps' registry.

#include "Migration/VKTMigrationManager.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Migration/VKTLibraryMigrationAction.h"
#include "Migration/VKTMigrationStepRegistry.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/SQLiteStore.h"
#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"
#include "Shell/VKTApplicationVersion.h"
#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Hands out a reference to the shared manager, so references into its table, such as the one
// entryAt answers, stay usable after the call returns.
const VKTMigrationManager &manager()
{
    return VKTMigrationManager::defaultManager();
}

// Searches from the start of the table and answers the first entry with this number. As a
// reference has to be returned, a number without an entry gives the table's first entry after
// recording a failure, so the table must not be empty.
const VKTMigrationMetadata &entryAt(quint64 number)
{
    for (const VKTMigrationMetadata &entry : manager().migrationMetadatas()) {
        if (entry.migrationNumber() == number)
            return entry;
    }
    // This records the failure without leaving the caller's test. Expectations that follow are
    // then checked against the entry at 59 and may fail as well; the message here is the one to
    // read first.
    ADD_FAILURE() << "no entry at " << number;
    return manager().migrationMetadatas().first();
}

// Keeps the order of the actions, so comparing the answer with a list checks both which steps were
// chosen and the order in which they would run.
QStringList classesOf(const QList<VKTMigrationAction> &actions)
{
    QStringList names;
    for (const VKTMigrationAction &action : actions)
        names.append(action.actionClass());
    return names;
}

// Takes the message of each captured line in order and drops its level without filtering by it. A
// test that cares about the level has to read the sink itself, as the one for missing steps does
// with its warning.
QStringList infoLines(const Platform::CapturingDiagnosticsSink &sink)
{
    QStringList lines;
    for (const auto &line : sink.lines())
        lines.append(line.message);
    return lines;
}

TEST(MigrationTable, DeclarationsValidateIntoTheEntriesOfEveryRelease)
{
    // There are more declarations than entries because validation joins rows of the same version
    // and number. The small table at the end of this test shows it: five rows go in and four
    // entries come out.
    EXPECT_EQ(VKTMigrationManager::declaredMigrationMetadatas().size(), 108);
    const QList<VKTMigrationMetadata> &table = manager().migrationMetadatas();
    // Stops the test on a wrong size, as the checks of the first and last entry below would be
    // invalid on an empty table.
    ASSERT_EQ(table.size(), 98);
    EXPECT_EQ(table.first().appVersion(), u"0.5.7"_s);
    EXPECT_EQ(table.first().migrationNumber(), 59u);
    EXPECT_EQ(table.first().modelVersion(), 1u);
    // The last entry is the data this build writes: the data release, not the program's version.
    EXPECT_EQ(table.last().appVersion(),
              QString::fromLatin1(VKTApplicationVersion::exchangeReleaseString));
    EXPECT_EQ(table.last().migrationNumber(), VKTApplicationVersion::currentMigrationNumber);
    // The literal numbers stand beside the comparison with the build's own constant. If the
    // constant and the table are raised together, the comparison still holds and these lines are
    // what ask for the test to be updated.
    EXPECT_EQ(manager().currentMigrationNumber(), 1005u);
    EXPECT_EQ(manager().currentModelVersion(), 14u);
    // ... and the stores this build writes are at that model version.
    const QString current = QString::number(manager().currentModelVersion());
    EXPECT_EQ(VKTProjectModel::currentManagedObjectModel().versionIdentifiers(),
              QSet<QString> { current });
    EXPECT_EQ(VKTLocalLibraryModel::currentManagedObjectModel().versionIdentifiers(),
              QSet<QString> { current });
    // A null string is the answer for a consistent table; otherwise the answer is the text of an
    // inconsistency.
    EXPECT_TRUE(VKTMigrationManager::metadataIntegrityError(
                    table, QString::fromLatin1(VKTApplicationVersion::exchangeReleaseString))
                    .isNull());

    // Where each model version begins, and the number that names it.
    const QList<std::pair<quint64, quint64>> firstOfModel = {
        { 1, 59 },  { 2, 66 },  { 3, 79 },   { 4, 95 },   { 5, 140 },  { 6, 164 },  { 7, 275 },
        { 8, 299 }, { 9, 421 }, { 10, 465 }, { 11, 481 }, { 12, 485 }, { 13, 526 }, { 14, 1001 }
    };
    // Looking up a model version must give the lowest number that has it, not just one that has
    // it. For model 7 that is 275, although the entry at 282 is at model 7 too, as checked below
    // the loop.
    for (const auto &[model, number] : firstOfModel) {
        SCOPED_TRACE(model);
        EXPECT_EQ(manager().migrationNumberForModelVersion(model), number);
        EXPECT_EQ(entryAt(number).modelVersion(), model);
    }
    // No entry has model 15, and 0 says so. It cannot be mistaken for a real start number, since
    // the table begins at 59.
    EXPECT_EQ(manager().migrationNumberForModelVersion(15), 0u);
    EXPECT_EQ(entryAt(274 + 8).modelVersion(), 7u); // 282
    EXPECT_EQ(entryAt(1005).modelVersion(), 14u);

    // Rows 31 and 32 become one entry with the seven steps of the second.
    const VKTMigrationMetadata &at95 = entryAt(95);
    EXPECT_EQ(at95.modelVersion(), 4u);
    EXPECT_EQ(
        classesOf(at95.migrationActions()),
        (QStringList { u"VKTCreateTextLUTMigrationAction"_s, u"VKTCreatePDFLUTMigrationAction"_s,
                       u"VKTFlippedLocatorMigrationAction"_s, u"VKTEmptyMemoMigrationAction"_s,
                       u"VKTTrimUserNameMigrationAction"_s, u"VKTCommentUserMigrationAction"_s,
                       u"VKTProjectLibrarySynchronizationAction"_s }));
    // Nine steps under one number: a number identifies an entry, not a step, and a run works
    // through the steps of an entry in their listed order.
    EXPECT_EQ(entryAt(485).migrationActions().size(), 9);
    EXPECT_EQ(entryAt(485).modelVersion(), 12u);

    // A model version 0 at the start of a table is 1; equal keys keep their declared order.
    const QList<VKTMigrationMetadata> small = VKTMigrationManager::validateMigrationMetadatas(
        { VKTMigrationMetadata(u"1.0.1"_s, 0, 10), VKTMigrationMetadata(u"1.0.0"_s, 0, 5),
          VKTMigrationMetadata(u"1.0.2"_s, 3, 11),
          VKTMigrationMetadata(u"1.0.2"_s, 0, 11,
                               { VKTMigrationAction(u"X"_s, VKTMigrationScope::All) }),
          VKTMigrationMetadata(u"1.0.3"_s, 0, 12) });
    // Sorting comes before model versions are filled in. The row at 5, declared second, moves to
    // the front and its 0 becomes 1; the row at 10 takes that 1 over. The two rows at 11 join,
    // keeping model 3 from one and step X from the other, and the row at 12 then inherits 3.
    ASSERT_EQ(small.size(), 4);
    EXPECT_EQ(small.at(0).migrationNumber(), 5u);
    EXPECT_EQ(small.at(0).modelVersion(), 1u);
    EXPECT_EQ(small.at(1).modelVersion(), 1u);
    EXPECT_EQ(small.at(2).modelVersion(), 3u);
    EXPECT_EQ(classesOf(small.at(2).migrationActions()), QStringList { u"X"_s });
    EXPECT_EQ(small.at(3).modelVersion(), 3u);
}

// Each faulty table breaks one rule and expects the complete message. Where the fault lies between
// two rows, the release passed in equals the version of the last row, so the comparison with the
// release cannot be what fails.
TEST(MigrationTable, IntegrityCheckNamesTheFirstInconsistency)
{
    struct Case
    {
        const char *name;
        QList<VKTMigrationMetadata> table;
        QString release;
        QString message;
    };
    // The first case needs versions compared part by part as numbers: 10 is greater than 9, so
    // 1.0.9 may not follow 1.0.10. Compared as plain text, "1.0.9" would sort after "1.0.10" and
    // the table would pass.
    const QList<Case> cases = {
        { "VersionsOutOfOrder",
          { VKTMigrationMetadata(u"1.0.10"_s, 1, 10), VKTMigrationMetadata(u"1.0.9"_s, 1, 11) },
          u"1.0.9"_s,
          u"Version 1.0.9 (11) has to be greater than 1.0.10 (10)"_s },
        { "ModelVersionFalls",
          { VKTMigrationMetadata(u"1.0.1"_s, 3, 10), VKTMigrationMetadata(u"1.0.2"_s, 2, 11) },
          u"1.0.2"_s,
          u"Model version 2 of version 1.0.2 (11) has to be greater than or equal to model "
          "version 3 of version 1.0.1 (10)"_s },
        { "NumberFalls",
          { VKTMigrationMetadata(u"1.0.1"_s, 1, 12), VKTMigrationMetadata(u"1.0.1"_s, 1, 11) },
          u"1.0.1"_s,
          u"Migration number 11 of version 1.0.1 has to be greater than or equal to migration "
          "number 12 of version 1.0.1"_s },
        // The program's own version is not the data release.
        { "ReleaseDiffers",
          { VKTMigrationMetadata(u"8.4.3"_s, 14, 1004),
            VKTMigrationMetadata(u"8.4.4"_s, 14, 1005) },
          u"0.1.0"_s,
          u"Version from info.plist (0.1.0) is not the same as the last one in the migration "
          "metadata list (8.4.4) Please update metadata!"_s },
        { "EqualVersionsAndNumbersAllowed",
          { VKTMigrationMetadata(u"1.0.1"_s, 1, 11), VKTMigrationMetadata(u"1.0.1"_s, 1, 12),
            VKTMigrationMetadata(u"1.0.2"_s, 1, 12) },
          u"1.0.2"_s,
          QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // QString treats a null and an empty string as equal, so the case that expects no message
        // would accept either; the test of the real table asks for null.
        EXPECT_EQ(VKTMigrationManager::metadataIntegrityError(c.table, c.release), c.message);
    }
}

// The conversion is declared at several numbers, and its minimum start number keeps data that an
// earlier conversion already handled from being converted again by a later one. A start below the
// minimum leaves the step out.
TEST(MigrationTable, MinimumStartNumbersSelectTheConversionOnce)
{
    // Asks as a library run that has its context, so neither the scope nor a missing context can
    // drop the conversion. What remains to decide the answer is the minimum start number.
    const auto selected = [](quint64 number, quint64 start) {
        return classesOf(entryAt(number).migrationActionsForStartMigrationNumber(
                             start, VKTMigrationScopeLibraryBit, true))
            .contains(u"VKTConvertToQHTML2MigrationAction"_s);
    };
    struct Case
    {
        quint64 start;
        bool at421, at432, at446, at465;
    };
    // Start 425 shows the rule at work: the conversion at 432 asks for at least 422 and is
    // selected, while the one at 446 asks for 432 and is not. Start 470 meets the minimum of each.
    // It is also selected at 421, so the method does not weigh the entry's own number against the
    // start.
    for (const Case &c :
         { Case { 421, true, false, false, false }, Case { 425, true, true, false, false },
           Case { 300, true, false, false, false }, Case { 470, true, true, true, true } }) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(selected(421, c.start), c.at421);
        EXPECT_EQ(selected(432, c.start), c.at432);
        EXPECT_EQ(selected(446, c.start), c.at446);
        EXPECT_EQ(selected(465, c.start), c.at465);
    }
    // Created after the loop, so that the line looked for must come from the single call below and
    // not from one of the cases above, where start 421 is used as well.
    Platform::CapturingDiagnosticsSink sink;
    entryAt(446).migrationActionsForStartMigrationNumber(421, VKTMigrationScopeLibraryBit, true);
    EXPECT_TRUE(infoLines(sink).contains(
        u"Ignoring VKTConvertToQHTML2MigrationAction because start migration number 421 comes "
        "before 432"_s));
}

TEST(MigrationTable, ScopesSelectByRunAndContextWithTheirLogLines)
{
    // One step for each scope, with the scope's number at the end of its name, so the expected
    // lists below can be read without looking the scopes up. No step has a minimum start number,
    // which leaves scope and context to decide.
    const VKTMigrationMetadata entry(
        u"9.0.0"_s, 14, 2000,
        { VKTMigrationAction(u"All0"_s, VKTMigrationScope::All),
          VKTMigrationAction(u"Import1"_s, VKTMigrationScope::Import),
          VKTMigrationAction(u"Library2"_s, VKTMigrationScope::Library),
          VKTMigrationAction(u"Mac5"_s, VKTMigrationScope::ImportFromMac),
          VKTMigrationAction(u"LibraryMac7"_s, VKTMigrationScope::LibraryOrImportFromMac),
          VKTMigrationAction(u"NonMac9"_s, VKTMigrationScope::ImportFromNonMac) });
    struct Case
    {
        const char *name;
        quint64 scope;
        // Whether the run has the context it works on: the project's for an import, the library's
        // for a library run. Without it, steps of scope 0 are still selected, while those that
        // name a kind of run are passed over with a log line.
        bool hasContext;
        QStringList selected;
        QString line;
    };
    // A shared bit is not enough for a step to be selected. Run 5 and step scope 9 share the
    // import bit 1, yet NonMac9 is ignored because the file comes from a Mac; run 1 takes NonMac9
    // and ignores Mac5 although both share that bit with it. Run scope 0 switches the filter off
    // and selects each step even without a context.
    const QList<Case> cases = {
        { "MacImport",
          5,
          true,
          { u"All0"_s, u"Import1"_s, u"Mac5"_s, u"LibraryMac7"_s },
          u"Ignoring NonMac9 because VKTMigrationScope(Import from Non-Mac) for Mac Import"_s },
        { "OtherImport",
          1,
          true,
          { u"All0"_s, u"Import1"_s, u"NonMac9"_s },
          u"Ignoring Mac5 because VKTMigrationScope(Import from Mac) for Non Mac Import"_s },
        { "ImportOfLibraryStep",
          1,
          true,
          { u"All0"_s, u"Import1"_s, u"NonMac9"_s },
          u"Ignoring Library2 because VKTMigrationScope(Library) is not for import"_s },
        { "ImportWithoutProject",
          1,
          false,
          { u"All0"_s },
          u"Ignoring Import1 because VKTMigrationScope(Import from any) has no projectContext"_s },
        { "Library",
          2,
          true,
          { u"All0"_s, u"Library2"_s, u"LibraryMac7"_s },
          u"Ignoring Mac5 because VKTMigrationScope(Import from Mac) is not for library"_s },
        { "LibraryWithoutLibrary",
          2,
          false,
          { u"All0"_s },
          u"Ignoring Library2 because VKTMigrationScope(Library) has no libraryContext"_s },
        { "EveryStep",
          0,
          false,
          { u"All0"_s, u"Import1"_s, u"Library2"_s, u"Mac5"_s, u"LibraryMac7"_s, u"NonMac9"_s },
          u"Will execute Library2"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new sink for each case, since several cases log similar lines and one left from an
        // earlier case could satisfy the check by accident.
        Platform::CapturingDiagnosticsSink sink;
        EXPECT_EQ(
            classesOf(entry.migrationActionsForStartMigrationNumber(1000, c.scope, c.hasContext)),
            c.selected);
        const QStringList lines = infoLines(sink);
        EXPECT_TRUE(lines.contains(c.line)) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.contains(u"Will execute All0 in every case."_s));
    }

    struct ScopeName
    {
        quint64 scope;
        QString name;
    };
    // The numbers are sums of bits, such as 5 from 1 and 4 or 7 from 1, 2 and 4. The 4 alone says
    // Mac without saying import, is no scope of its own and gets an empty name.
    for (const ScopeName &c :
         { ScopeName { 0, u"All"_s }, ScopeName { 1, u"Import from any"_s },
           ScopeName { 2, u"Library"_s }, ScopeName { 4, QString() },
           ScopeName { 5, u"Import from Mac"_s }, ScopeName { 7, u"Library / Import from Mac"_s },
           ScopeName { 9, u"Import from Non-Mac"_s } })
        EXPECT_EQ(VKTMigrationManager::humanReadableMigrationScope(c.scope), c.name) << c.scope;
}

// The number answered is where the migration of an imported file begins. Too high a number would
// pass over steps the file still needs, so a version that is not known must be refused and not
// rounded to a neighbour.
TEST(MigrationTable, StartNumbersOfExchangeFileCreators)
{
    struct Case
    {
        qint64 platform;
        quint64 major, minor, revision;
        quint64 number;
    };
    // Platform 1 is looked up by its exact version: 1.0.25 gives 100, although that version also
    // has an entry at 95, and 1.0.52 is refused. For platform 2 the revision need not match, as
    // 8.1.0 and 8.1.7 both give 486, but 8.5 and 9.0 are refused. Platforms 3 to 5 give 282 for
    // versions as far apart as 0.0.0 and 2.0.0.
    const QList<Case> cases = {
        { 1, 1, 0, 25, 100 }, { 1, 1, 0, 37, 152 }, { 1, 1, 0, 52, 0 },   { 1, 8, 4, 4, 1005 },
        { 2, 7, 5, 0, 282 },  { 2, 8, 0, 3, 486 },  { 2, 8, 1, 0, 486 },  { 2, 8, 1, 7, 486 },
        { 2, 8, 2, 0, 532 },  { 2, 8, 3, 9, 560 },  { 2, 8, 4, 0, 1004 }, { 2, 8, 5, 0, 0 },
        { 2, 9, 0, 0, 0 },    { 3, 2, 0, 0, 282 },  { 4, 1, 0, 0, 282 },  { 5, 0, 0, 0, 282 },
    };
    for (const Case &c : cases) {
        const VKTHPRXCreatorInfo creator(u"Tavrel"_s, c.major, c.minor, c.revision);
        SCOPED_TRACE(u"%1 %2"_s.arg(c.platform).arg(creator.versionAsString()).toStdString());
        // Declared inside the loop so that each case starts without an error; otherwise the check
        // for code 0 after a success could see the error of an earlier refusal.
        Platform::Error error;
        EXPECT_EQ(manager().migrationNumberForCreatorInfo(c.platform, creator, &error), c.number);
        // 0 is no start number but the sign of a refusal, and it has to come with an error that
        // names the creator's version.
        if (c.number == 0) {
            EXPECT_EQ(error.code(), VKTErrorCodeLibraryNotMigrated);
            EXPECT_EQ(error.localizedDescription(),
                      u"Unsupported version \"Tavrel %1\" (Error code: 138)"_s.arg(
                          creator.versionAsString()));
        } else {
            EXPECT_EQ(error.code(), 0);
        }
    }
    // Platform 0 is treated as a mistake of the caller: it throws, where an unsupported version
    // answers 0 and fills in an error.
    EXPECT_ANY_THROW(manager().migrationNumberForCreatorInfo(0, VKTHPRXCreatorInfo(), nullptr));

    // A Windows 8.1 file is read from 486; from 515 the same steps would run.
    for (const VKTMigrationMetadata &entry : manager().migrationMetadatas()) {
        // Two things make the starts 486 and 515 equal. Entries after 486 and up to 515 have no
        // steps, so passing through them changes nothing; and in each later entry no minimum start
        // number tells 486 from 515, whichever of the three run scopes asks.
        if (entry.migrationNumber() <= 486)
            continue;
        SCOPED_TRACE(entry.migrationNumber());
        if (entry.migrationNumber() <= 515)
            EXPECT_TRUE(entry.migrationActions().isEmpty());
        for (quint64 scope : { quint64(1), quint64(5), quint64(2) })
            EXPECT_EQ(entry.migrationActionsForStartMigrationNumber(486, scope, true),
                      entry.migrationActionsForStartMigrationNumber(515, scope, true));
    }
}

// An entry fills its version, number and model cells in the row of its first step and leaves them
// empty in the rows of its further steps. An entry without steps, such as the one at 59, still
// gets one row with an empty step cell.
TEST(MigrationTable, DebugTableRowsPerStep)
{
    const QList<QStringList> rows = manager().debugTable();
    EXPECT_EQ(VKTMigrationManager::debugTableHeadings(),
              (QStringList { u"App-Release-Version"_s, u"Migration-Number"_s, u"Model-Version"_s,
                             u"Data-Migrations (Scope)"_s }));
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first(), (QStringList { u"0.5.7"_s, u"59"_s, u"1"_s, QString() }));
    const qsizetype at95 = rows.indexOf(
        QStringList { u"1.0.25"_s, u"95"_s, u"4"_s, u"VKTCreateTextLUTMigrationAction"_s });
    // indexOf answers -1 when the row is not found, and the index is used for arithmetic below.
    ASSERT_GE(at95, 0);
    // The entry at 95 has seven steps, so its last one is six rows below its first. The scope
    // stands in brackets after the class; the first step shows that scope 0 is left out.
    EXPECT_EQ(rows.at(at95 + 6),
              (QStringList { QString(), QString(), QString(),
                             u"VKTProjectLibrarySynchronizationAction(Library)"_s }));
    EXPECT_EQ(rows.at(rows.size() - 2),
              (QStringList { QString(), QString(), QString(),
                             u"VKTUniqueZIndexMigrationAction(Import from Non-Mac)"_s }));
    EXPECT_EQ(rows.last(),
              (QStringList { QString(), QString(), QString(),
                             u"VKTFixIrregularPDFCharacterRectsMigrationAction("
                             "Import from any)"_s }));
    for (const QStringList &row : rows)
        EXPECT_EQ(row.size(), 4);
}

// A step of the tests: answers its result and records that it ran.
class RecordingStep : public VKTAction
{
public:
    // Without a uuid the step counts as made without arguments. The list is not owned and has to
    // outlive the step, which the fixture ensures by keeping it as a member.
    RecordingStep(QString name, VKTActionResultPtr result, QStringList *ran, QUuid uuid = {},
                  bool workingCopy = false)
        : m_name(std::move(name))
        , m_result(std::move(result))
        , m_ran(ran)
        , m_uuid(uuid)
        , m_workingCopy(workingCopy)
    { }
    VKTActionResultPtr performWithContext(VKTActionContext &) override
    {
        // The text written depends on how the step was made: the name alone for a null uuid,
        // otherwise name, uuid and kind of copy. This is how the tests see which arguments the
        // registry passed on.
        m_ran->append(m_uuid.isNull()
                          ? m_name
                          : u"%1 %2 %3"_s.arg(m_name, m_uuid.toString(QUuid::WithoutBraces),
                                              m_workingCopy ? u"working"_s : u"persistent"_s));
        return m_result;
    }
    QString className() const override { return m_name; }

private:
    QString m_name;
    VKTActionResultPtr m_result;
    QStringList *m_ran;
    QUuid m_uuid;
    bool m_workingCopy;
};

// Notes each call and then passes it on to the base class, so the monitor under observation still
// behaves like an ordinary one for the block that reports to it.
class RecordingMonitor : public VKTProgressMonitor
{
public:
    void beginTask(quint64 units) override
    {
        events.append(u"begin %1"_s.arg(units));
        VKTProgressMonitor::beginTask(units);
    }
    void updateTask(quint64 units) override
    {
        events.append(u"update %1"_s.arg(units));
        VKTProgressMonitor::updateTask(units);
        // Cancels after the base has taken the update, so the finished step is counted before the
        // block can notice the cancellation. That gives the tests a fixed point between two steps.
        if (cancelAfterUpdate)
            cancel();
    }
    void endTask() override
    {
        events.append(u"end"_s);
        VKTProgressMonitor::endTask();
    }
    QStringList events;
    bool cancelAfterUpdate = false;
};

// Steps are found by name in a registry shared by the whole process, so these tests add their own
// steps to the real one and take them out again.
class MigrationStepBlocks : public ::testing::Test
{
protected:
    // A name left behind would outlast its test. The registry test in this program would then find
    // a registered class that no entry declares, and the step's stored function would still point
    // to the list of a fixture that is gone.
    void TearDown() override
    {
        for (const QString &name : m_registered)
            VKTMigrationStepRegistry::sharedRegistry().unregisterStep(name);
    }
    void registerStep(const QString &name, VKTActionResultPtr result,
                      VKTMigrationStepInitializer initializer
                      = VKTMigrationStepInitializer::NoArgument)
    {
        m_registered.append(name);
        // The function stored in the registry gets a copy of this pointer and can be called for as
        // long as the name is registered. It is valid because TearDown removes the name before the
        // members are destroyed.
        QStringList *ran = &m_ran;
        VKTMigrationStepRegistry::sharedRegistry().registerStep(
            name, initializer, [name, result, ran](const QUuid &uuid, bool workingCopy) {
                // Makes a new step for each call, so an entry can list the same class twice; the
                // result object is shared between the steps made under one name.
                return std::make_shared<RecordingStep>(name, result, ran, uuid, workingCopy);
            });
    }
    VKTActionResultPtr runLibrary(const VKTMigrationMetadata &entry, RecordingMonitor &monitor,
                                  const QUuid &uuid = QUuid::createUuid(), bool working = false)
    {
        VKTActionContext context;
        // With no library context, steps of the library scopes would be passed over, and the tests
        // would see fewer steps than they declare.
        context.setLibraryContext(Platform::ManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue));
        VKTActionResultPtr result;
        // The block is given no monitor as an argument. Running it inside performBlock is what
        // lets its progress calls reach this one, and so what fills the events the tests compare.
        monitor.performBlock(
            [&] { result = entry.migrationBlock()(421, 421, uuid, working, context); });
        return result;
    }

    QStringList m_registered;
    QStringList m_ran;
};

TEST_F(MigrationStepBlocks, StepsRunFreshInOrderAndStopAtTheFirstThatDoesNotComplete)
{
    registerStep(u"TestStepA"_s, VKTActionResult::success());
    registerStep(u"TestStepB"_s, VKTActionResult::unchanged());
    registerStep(u"TestStepFails"_s,
                 VKTActionResult::failureWithError(Platform::Error(u"Test"_s, 7)));
    // TestStepA stands again behind the failing step. If the run went on after the failure, its
    // name would appear a second time in the list.
    const VKTMigrationMetadata entry(
        u"9.0.0"_s, 14, 2000,
        { VKTMigrationAction(u"TestStepA"_s, VKTMigrationScope::All),
          VKTMigrationAction(u"TestStepB"_s, VKTMigrationScope::Library),
          VKTMigrationAction(u"TestStepFails"_s, VKTMigrationScope::All),
          VKTMigrationAction(u"TestStepA"_s, VKTMigrationScope::All) });
    {
        RecordingMonitor monitor;
        Platform::CapturingDiagnosticsSink sink;
        const VKTActionResultPtr result = runLibrary(entry, monitor);
        EXPECT_TRUE(result->isFailure());
        EXPECT_EQ(m_ran, (QStringList { u"TestStepA"_s, u"TestStepB"_s, u"TestStepFails"_s }));
        // The task is announced with the number of selected steps. The two steps that complete,
        // one of them unchanged, report a unit each; the failing one reports none, and the task is
        // ended all the same.
        EXPECT_EQ(monitor.events,
                  (QStringList { u"begin 4"_s, u"update 1"_s, u"update 1"_s, u"end"_s }));
        EXPECT_TRUE(infoLines(sink).contains(u"Execution of TestStepB returned Unchanged"_s));
    }

    // Cancelled after a step: the rest is skipped and the entry answers cancelled.
    m_ran.clear();
    RecordingMonitor monitor;
    monitor.cancelAfterUpdate = true;
    // The one step that ran succeeded, but the entry must not answer success, since a caller would
    // then take the three skipped steps as done.
    EXPECT_TRUE(runLibrary(entry, monitor)->isCancelled());
    EXPECT_EQ(m_ran, QStringList { u"TestStepA"_s });
    EXPECT_EQ(monitor.events, (QStringList { u"begin 4"_s, u"update 1"_s, u"end"_s }));

    // Nothing selected: no task, unchanged.
    m_ran.clear();
    RecordingMonitor idle;
    const VKTMigrationMetadata importOnly(
        u"9.0.0"_s, 14, 2000,
        { VKTMigrationAction(u"TestStepA"_s, VKTMigrationScope::ImportFromMac) });
    EXPECT_TRUE(runLibrary(importOnly, idle)->isUnchanged());
    // Not even a task of zero units is begun, so an entry with nothing to do leaves no trace in
    // the progress.
    EXPECT_TRUE(idle.events.isEmpty());
    EXPECT_TRUE(m_ran.isEmpty());
    // An entry that declares no steps has no block at all, unlike the one above whose step was
    // merely passed over. A caller has to test the block before calling it.
    EXPECT_FALSE(VKTMigrationMetadata(u"9.0.0"_s, 14, 2000).migrationBlock());
}

TEST_F(MigrationStepBlocks, LibraryStepsGetTheProjectAsTheirInitializerTakesIt)
{
    registerStep(u"TestStepPlain"_s, VKTActionResult::unchanged());
    registerStep(u"TestStepUUID"_s, VKTActionResult::unchanged(),
                 VKTMigrationStepInitializer::ProjectProxyUUID);
    registerStep(u"TestStepCopy"_s, VKTActionResult::success(),
                 VKTMigrationStepInitializer::ProjectProxyUUIDAndWorkingCopy);
    const QUuid uuid = QUuid::createUuid();
    const QString id = uuid.toString(QUuid::WithoutBraces);
    const VKTMigrationMetadata entry(
        u"9.0.0"_s, 14, 2000,
        { VKTMigrationAction(u"TestStepPlain"_s, VKTMigrationScope::Library),
          VKTMigrationAction(u"TestStepUUID"_s, VKTMigrationScope::Library),
          VKTMigrationAction(u"TestStepCopy"_s, VKTMigrationScope::Library) });
    RecordingMonitor monitor;
    // One step that changed something is enough: two unchanged results and one success make the
    // entry a success.
    EXPECT_TRUE(runLibrary(entry, monitor, uuid, true)->isSuccess());
    // The run passes the uuid and the working copy flag, but each step gets just what its
    // initializer takes. The plain step sees a null uuid, and the second one writes "persistent"
    // although the run is for a working copy, because the flag is not handed to it.
    EXPECT_EQ(m_ran,
              (QStringList { u"TestStepPlain"_s, u"TestStepUUID %1 persistent"_s.arg(id),
                             u"TestStepCopy %1 working"_s.arg(id) }));

    // An import run makes every step without arguments.
    m_ran.clear();
    const VKTMigrationMetadata imported(
        u"9.0.0"_s, 14, 2000, { VKTMigrationAction(u"TestStepCopy"_s, VKTMigrationScope::Import) });
    VKTActionContext context;
    context.setProjectContext(Platform::ManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue));
    EXPECT_TRUE(imported.importMigrationBlock()(282, 282, false, context)->isSuccess());
    // The class is registered as taking uuid and working copy, yet the bare name shows that it got
    // a null uuid: the import block has no project uuid to give.
    EXPECT_EQ(m_ran, QStringList { u"TestStepCopy"_s });
}

// In a library run a missing step must stop the entry, as the data would otherwise pass as
// migrated without it. An import goes on with the remaining steps and leaves a warning.
TEST_F(MigrationStepBlocks, AStepWithoutItsClassFailsALibraryRunAndIsLoggedInAnImport)
{
    registerStep(u"TestStepA"_s, VKTActionResult::success());
    const VKTMigrationMetadata entry(
        u"9.0.0"_s, 14, 2000,
        { VKTMigrationAction(u"TestStepMissing"_s, VKTMigrationScope::All),
          VKTMigrationAction(u"TestStepA"_s, VKTMigrationScope::All) });
    RecordingMonitor monitor;
    const VKTActionResultPtr result = runLibrary(entry, monitor);
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), VKTErrorCodeLibraryNotMigrated);
    EXPECT_EQ(result->error().localizedDescription(),
              u"Migration step TestStepMissing is not available."_s);
    // The missing step comes first in the entry, so an empty list shows that the run stopped there
    // and did not carry on to TestStepA.
    EXPECT_TRUE(m_ran.isEmpty());

    Platform::CapturingDiagnosticsSink sink;
    VKTActionContext context;
    context.setProjectContext(Platform::ManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue));
    EXPECT_TRUE(entry.importMigrationBlock()(282, 282, true, context)->isSuccess());
    EXPECT_EQ(m_ran, QStringList { u"TestStepA"_s });
    bool warned = false;
    // Reads the sink directly because the level matters here: the same text logged at another
    // level would not count.
    for (const auto &line : sink.lines())
        warned |= line.level == Platform::LogLevel::Warning
            && line.message == u"Migration step TestStepMissing is not available."_s;
    EXPECT_TRUE(warned);
}

// A project step of every run selected without a library context (the library blocks select
// scope-0 steps whatever the context) fails the entry; the program goes on.
TEST_F(MigrationStepBlocks, AProjectStepWithoutItsContextsFailsTheEntry)
{
    // Overrides nothing but its name, so performing it runs the base class's own handling of
    // project steps, which is what meets the missing contexts.
    class ProjectStep : public VKTProjectAction
    {
    public:
        QString className() const override { return u"TestProjectStep"_s; }
    };
    // Added by hand because registerStep would register a RecordingStep instead; TearDown still
    // removes the name through this list.
    m_registered.append(u"TestProjectStep"_s);
    VKTMigrationStepRegistry::sharedRegistry().registerStep(
        u"TestProjectStep"_s, VKTMigrationStepInitializer::NoArgument,
        [](const QUuid &, bool) { return std::make_shared<ProjectStep>(); });
    const VKTMigrationMetadata entry(
        u"9.0.0"_s, 14, 2000, { VKTMigrationAction(u"TestProjectStep"_s, VKTMigrationScope::All) });
    VKTActionContext context;
    const VKTActionResultPtr result
        = entry.migrationBlock()(421, 421, QUuid::createUuid(), false, context);
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), VKTErrorCodeLibraryNotMigrated);
}

// The steps list and the migration table are separate and have to agree, or a step could be
// written and never run, or be declared with nothing to run it. The first part goes from the list
// to the table, the second compares the declared classes with the registry.
TEST(MigrationStepRegistry, EveryRowOfTheStepsIsADeclaredStepOfItsEntry)
{
    for (const VKTMigrationStep &row : VKTMigrationSteps::steps()) {
        SCOPED_TRACE(u"%1 at %2"_s.arg(row.className).arg(row.migrationNumber).toStdString());
        const VKTMigrationMetadata &entry = entryAt(row.migrationNumber);
        EXPECT_EQ(entry.appVersion(), row.applicationVersion);
        // The class is looked for together with its scope and minimum start number, so a row that
        // agrees in name but would run for other data is reported too.
        EXPECT_TRUE(entry.migrationActions().contains(
            VKTMigrationAction(row.className, row.scope, row.minimumMigrationNumber)));
        const VKTActionPtr made = VKTMigrationStepRegistry::sharedRegistry().makeForLibraryRun(
            row.className, QUuid::createUuid(), false);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->className(), row.className);
    }

    // Every registered class is declared; every declared class is listed with its registry
    // entry, so a step that is not yet available is never passed over unseen.
    QSet<QString> declared;
    for (const VKTMigrationMetadata &entry : manager().migrationMetadatas())
        for (const VKTMigrationAction &action : entry.migrationActions())
            declared.insert(action.actionClass());
    // These steps are declared outside the numbered entries. Without them their registered classes
    // would be reported as undeclared below.
    for (const VKTMigrationAction &action : manager().continuousMigrations().migrationActions())
        declared.insert(action.actionClass());
    // A set counts a class once however many entries list it, as with the conversion that comes at
    // several numbers.
    EXPECT_EQ(declared.size(), 49);
    for (const QString &name : VKTMigrationStepRegistry::sharedRegistry().registeredClasses())
        EXPECT_TRUE(declared.contains(name)) << name.toStdString();
    QStringList available;
    for (const QString &name : declared)
        if (VKTMigrationStepRegistry::sharedRegistry().entryForClass(name))
            available.append(name);
    // A QSet has no dependable order, so the names are sorted before they are compared with the
    // registry's list, which is expected to be sorted already.
    std::sort(available.begin(), available.end());
    EXPECT_EQ(available, VKTMigrationStepRegistry::sharedRegistry().registeredClasses());

    // Every declared class is available, each created as its initializer takes it; a class
    // without its entry would fail a library run (above).
    const QHash<QString, VKTMigrationStepInitializer> withProject = {
        { u"VKTStopListMigrationAction"_s,
          VKTMigrationStepInitializer::ProjectProxyUUIDAndWorkingCopy },
        { u"VKTFixMissingSynchroListDocumentRelationshipsAction"_s,
          VKTMigrationStepInitializer::ProjectProxyUUIDAndWorkingCopy },
        { u"VKTFixProjectProxyUUIDAction"_s, VKTMigrationStepInitializer::ProjectProxyUUID },
    };
    QStringList unavailable;
    for (const QString &name : declared) {
        const auto entry = VKTMigrationStepRegistry::sharedRegistry().entryForClass(name);
        if (!entry) {
            unavailable.append(name);
            continue;
        }
        // A class that is not in the table above has to take no argument. A new step that needs
        // the project must therefore be added there, or it fails here.
        EXPECT_EQ(entry->initializer,
                  withProject.value(name, VKTMigrationStepInitializer::NoArgument))
            << name.toStdString();
        // The step is made but never performed, so a random uuid with no project behind it will
        // do.
        const VKTActionPtr made = VKTMigrationStepRegistry::sharedRegistry().makeForLibraryRun(
            name, QUuid::createUuid(), true);
        ASSERT_TRUE(made) << name.toStdString();
        EXPECT_EQ(made->className(), name);
    }
    // The names are collected in the loop and checked once, so a failure lists the missing classes
    // together.
    EXPECT_TRUE(unavailable.isEmpty()) << unavailable.join(u", "_s).toStdString();
}

// The data reader without a record: this build's stores read as current, older model versions
// through the table.
class StoresWithoutRecord : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The version class reaches the migration table through this hook. It is state of the
        // whole process and not of the fixture, which is why TearDown sets it back to null.
        VKTApplicationVersion::setMigrationNumberForModelVersionHook([](quint64 version) {
            return VKTMigrationManager::defaultManager().migrationNumberForModelVersion(version);
        });
    }
    void TearDown() override
    {
        VKTApplicationVersion::setMigrationNumberForModelVersionHook(nullptr);
    }
    QUrl dataURL() const { return QUrl::fromLocalFile(m_folder.path() + u"/Data/"_s); }
    void makeStore(const QUrl &url, const Platform::ObjectModel &model)
    {
        const QString path = url.toLocalFile();
        // Opening a SQLite file does not create the folders above it. A failed assertion leaves
        // this helper but not the test that called it.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        Platform::Error error;
        auto store = Platform::SQLiteStore::open(path, model, {}, &error);
        ASSERT_TRUE(store) << error.debugDescription().toStdString();
    }
    QTemporaryDir m_folder;
};

TEST_F(StoresWithoutRecord, ThisBuildsStoresAreCurrentAndOlderOnesComeFromTheTable)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUuid project = QUuid::createUuid();
    // A project store at "7" alone is data at 275, not current.
    makeStore(resources.projectPersistentStoreURLForUUID(project, dataURL()),
              VKTProjectModel::managedObjectModelWithVersionIdentifier(u"7"_s));
    // There is no version record in the folder, so the number has to come from the store: its
    // model is 7, and the table's first entry at model 7 is 275.
    EXPECT_EQ(VKTApplicationVersion::migrationNumberByUsedModelVersionWithDataURL(dataURL()), 275u);
    // The next project store uses the same uuid and so the same path; the old file has to go
    // first, or the store at model 7 would still be there.
    QDir(m_folder.path() + u"/Data"_s).removeRecursively();
    makeStore(resources.projectPersistentStoreURLForUUID(project, dataURL()),
              VKTProjectModel::currentManagedObjectModel());
    makeStore(resources.libraryPersistentStoreURLWithDataURL(dataURL()),
              VKTLocalLibraryModel::currentManagedObjectModel());
    // Stores at the current model must give 1005. The table alone would answer 1001, where model
    // 14 begins, and the steps after it would be run again on data that are already current.
    EXPECT_EQ(VKTApplicationVersion::migrationNumberByUsedModelVersionWithDataURL(dataURL()),
              VKTApplicationVersion::currentMigrationNumber);
    EXPECT_EQ(VKTApplicationVersion::migrationNumberForModelVersion(1), 59u);
    EXPECT_EQ(VKTApplicationVersion::migrationNumberForModelVersion(10), 465u);
}

} // namespace
