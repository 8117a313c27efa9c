// The survey import: CSV sheets through the real converter (a document per case with its
// answers quoted and coded, attribute and group columns as document groups, numbers after the
// project's highest, known cases skipped and reported, groups of another kind giving way to a
// numbered name, an empty sheet, a cancel between cases), and case XML of the test's own through
// the scripted converter (text paths outside the request folder, data faults, a nameless group,
// dates), each failed or cancelled run leaving the project, the library's files and the
// temporary folder as they were.

#include "DataImport/VKTImportSurveyAction.h"

#include "ImportRunFixture.h"

#include "TestSupport/OfficeFixtures.h"

#include "Conversion/VKTConverterImporter.h"
#include "Conversion/VKTTextImportHelper.h"
#include "EditingActions/VKTDeleteDocumentsAction.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Positions/VKTNFDStringToArbitraryStringMapping.h"
#include "Positions/VKTTextLookupTable.h"

#include <QDateTime>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QByteArray twoCases = "#name,!Region,How are you?,Why?\n"
                            "Ann,North,Fine & well,Because\n"
                            "Bob,South,Bad,\n";

class SurveyImport : public DataImportTest::ImportRun
{
protected:
    VKTActionResultPtr importCSV(const QByteArray &csv, std::function<bool()> cancelWhen = {})
    {
        useRealConverter();
        auto action = std::make_shared<VKTImportSurveyAction>(
            project, QUrl::fromLocalFile(writeFile(u"survey.csv"_s, csv)));
        action->setSeparator(',');
        action->setEncodingToStringEncoding(VKTConverterImporter::UTF8StringEncoding);
        lastAction = action;
        return run(action, std::move(cancelWhen));
    }
    VKTActionResultPtr importXML(const QByteArray &xml)
    {
        useScriptedConverter();
        auto action = std::make_shared<VKTImportSurveyAction>(
            project, QUrl::fromLocalFile(writeFile(u"case.xml"_s, xml)));
        lastAction = action;
        return run(action);
    }
    VKTDocument *document(const QString &name) const
    {
        for (VKTDocument *d : project->documents())
            if (d->name() == name)
                return d;
        return nullptr;
    }
    QStringList documentNames() const
    {
        QStringList names;
        for (VKTDocument *d : project->documents())
            names.append(u"%1 %2"_s.arg(d->numberValue()).arg(d->name()));
        names.sort();
        return names;
    }
    QStringList groupsOf(VKTDocument *d) const
    {
        QStringList names;
        for (VKTEntityGroup *group : d->entityGroupsIncludedIn())
            names.append(group->name());
        names.sort();
        return names;
    }
    QStringList quotationsOf(VKTDocument *d) const
    {
        QStringList rows;
        for (VKTQuotation *quotation : d->layers().first()->quotations()) {
            QStringList codes;
            for (VKTTagQuotationLink *link : quotation->linksFromTags()) {
                codes.append(link->source()->name());
                EXPECT_EQ(
                    link->relation(),
                    VKTRelation::tagQuotationRelationForManagedObjectContext(stores.project()));
                EXPECT_TRUE(link->relation());
            }
            rows.append(u"%1 %2 [%3]"_s.arg(quotation->numberValue())
                            .arg(quotation->truncatedTextContent(), codes.join(u',')));
        }
        rows.sort();
        return rows;
    }
    static QByteArray archived(const Platform::CodingPtr &object)
    {
        return Platform::KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(object),
                                                                   false);
    }
    // "<name>: <quotations>" of each document not among \a earlier, each checked to keep the
    // two lookup tables a helper makes from its stored page.
    QStringList madeSince(const QList<VKTDocument *> &earlier) const
    {
        QStringList made;
        for (VKTDocument *d : project->documents()) {
            if (earlier.contains(d))
                continue;
            made.append(u"%1: %2"_s.arg(d->name(), quotationsOf(d).join(u'|')));
            const std::optional<QByteArray> page = Platform::FileSystem::readFile(
                d->medium()->contentHandle()->mainContent()->currentURL().toLocalFile());
            EXPECT_TRUE(page) << qPrintable(d->name());
            VKTTextImportHelper helper;
            if (!page || !helper.createTextLookupTableForContentData(*page)) {
                ADD_FAILURE() << "no table for the page of " << qPrintable(d->name());
                continue;
            }
            const std::shared_ptr<VKTTextLookupTable> table = helper.currentTextLookupTable();
            EXPECT_EQ(d->medium()->dataOfMetadatumWithName(VKTMediumMetadatumNameTextLookupTable),
                      archived(table))
                << qPrintable(d->name());
            EXPECT_EQ(d->medium()->dataOfMetadatumWithName(VKTMediumMetadatumNameSearchLookupTable),
                      archived(VKTNFDStringToArbitraryStringNaturalMapping::mappingWithString(
                          table->string())))
                << qPrintable(d->name());
        }
        return made;
    }
    static QStringList reportLines(const VKTActionResultPtr &result)
    {
        QStringList lines;
        for (const VKTConversionResult &row : VKTConversionResult::summaryOfError(result->error()))
            lines.append(u"%1 %2"_s.arg(row.status).arg(row.userFacingDescription));
        return lines;
    }
    VKTEntityGroup *addGroup(const QString &name, quint64 itemType)
    {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(stores.project());
        group->setName(name);
        group->setItemEntityTypeValue(itemType);
        group->setProject(project);
        stores.project()->save();
        return group;
    }
    std::shared_ptr<VKTImportSurveyAction> lastAction;
};

TEST_F(SurveyImport, MakesADocumentPerCaseWithItsAnswersCodedAndGrouped)
{
    for (int i = 0; i < 2; ++i)
        textDocument(u"<html><body id=\"0\"><p id=\"1\">x</p></body></html>"_s);
    project->documents().last()->setNumberValue(12);
    stores.project()->save();
    const VKTActionResultPtr result = importCSV(twoCases);
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(lastUndoName, u"Import Survey"_s);
    EXPECT_EQ(documentNames(),
              (QStringList { u"1 Interview 1"_s, u"12 Interview 2"_s, u"13 Ann"_s, u"14 Bob"_s }));
    VKTDocument *ann = document(u"Ann"_s);
    VKTDocument *bob = document(u"Bob"_s);
    EXPECT_EQ(quotationsOf(ann),
              (QStringList { u"1 Fine & well [How are you?]"_s, u"2 Because [Why?]"_s }));
    // Quotation numbers start again in every case.
    EXPECT_EQ(quotationsOf(bob), QStringList { u"1 Bad [How are you?]"_s });
    EXPECT_EQ(groupsOf(ann), QStringList { u"Region: North"_s });
    EXPECT_EQ(groupsOf(bob), QStringList { u"Region: South"_s });
    const QVariantMap measurements = lastAction->metricMeasurements();
    EXPECT_EQ(measurements.value(u"NumDocs"_s).toLongLong(), 2);
    EXPECT_EQ(measurements.value(u"NumQuotations"_s).toLongLong(), 3);
}

// The pages a run stores are one content per distinct bytes, also among the contents the same
// run inserted, and a later run whose cases are new again (a row put in front) finds the pages
// and metadata stored before: the same contents, no second file of the same bytes.
TEST_F(SurveyImport, StoresEachDistinctPageOnceAndALaterRunFindsThemStored)
{
    const QByteArray rows = "Ann,North,Fine\n"
                            "Ann,North,Fine\n"
                            "Bob,South,Bad\n";
    const auto pageOf = [](VKTDocument *d) { return d->medium()->contentHandle()->mainContent(); };
    ASSERT_TRUE(importCSV("#name,!Region,How are you?\n" + rows)->isSuccess());
    ASSERT_EQ(project->documents().size(), 3);
    QSet<Platform::ObjectID> first;
    QSet<QByteArray> bytes;
    QSet<VKTDocument *> earlier;
    for (VKTDocument *d : project->documents()) {
        earlier.insert(d);
        first.insert(pageOf(d)->objectID());
        bytes.insert(Platform::FileSystem::readFile(pageOf(d)->currentURL().toLocalFile())
                         .value_or(QByteArray()));
    }
    EXPECT_EQ(first.size(), bytes.size()) << "one content per distinct page";
    const qsizetype filesBefore = libraryFiles().size();
    // Three rows put first: every case is at a new position, so all are made again.
    const VKTActionResultPtr again = importCSV("#name,!Region,How are you?\nCid,East,One\n"
                                               "Dan,East,Two\nEve,East,Three\n"
                                               + rows);
    ASSERT_TRUE(again->isSuccess()) << again->error().debugDescription().toStdString();
    ASSERT_EQ(project->documents().size(), 9);
    QSet<Platform::ObjectID> found;
    for (VKTDocument *d : project->documents())
        if (!earlier.contains(d) && (d->name() == u"Ann"_s || d->name() == u"Bob"_s))
            found.insert(pageOf(d)->objectID());
    EXPECT_EQ(found, first) << "the stored pages found again";
    for (const QString &file : libraryFiles())
        EXPECT_FALSE(QFileInfo(file).completeBaseName().contains(u'-'))
            << qPrintable(file) << ": a second file of the same bytes";
    EXPECT_GT(libraryFiles().size(), filesBefore) << "the new cases' pages stored";
}

// The pages of a run are made durable before its records count: a page that can no longer be
// synced fails that run with the page's error and leaves nothing behind; a file of another
// library that cannot be synced holds up nothing of this one.
TEST_F(SurveyImport, ARunFailsOnlyOnItsOwnPagesThatCannotBeMadeDurable)
{
    const QString contents = QDir::cleanPath(stores.dataURL().toLocalFile()) + u"/Contents/"_s;
    QTemporaryDir otherLibrary;
    const QString otherFile = otherLibrary.filePath(u"Contents/page.html"_s);
    ASSERT_TRUE(QDir().mkpath(otherLibrary.filePath(u"Contents"_s)));
    struct Case
    {
        const char *name;
        bool ownPages; // the pages of the run cannot be synced, else the other library's file
        int syncErrno;
    };
    const Case cases[] = {
        { "another library's file on a full disk", false, ENOSPC },
        { "own pages no longer reachable", true, EACCES },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const QStringList filesBefore = libraryFiles();
        const qsizetype documentsBefore = project->documents().size();
        std::optional<Platform::FileSystem::ScopedFaultHook> hook;
        hook.emplace([&](Platform::FileSystem::FaultStep step, const QString &at) {
            if (step != Platform::FileSystem::FaultStep::SyncFile)
                return 0;
            return (row.ownPages ? at.startsWith(contents) : at == otherFile) ? row.syncErrno : 0;
        });
        ASSERT_TRUE(Platform::FileSystem::writeDataAtomicallyDeferringSync("other", otherFile,
                                                                           otherLibrary.path()));
        const VKTActionResultPtr result = importCSV(row.ownPages ? "#name,Q\nAnn,three\nBob,four\n"
                                                                 : "#name,Q\nCid,1\nDan,2\n");
        if (row.ownPages) {
            ASSERT_TRUE(result->isFailure());
            EXPECT_TRUE(result->error()
                            .userInfoValue(Platform::FilePathErrorKey)
                            .toString()
                            .startsWith(contents))
                << result->error().debugDescription().toStdString();
            EXPECT_EQ(project->documents().size(), documentsBefore);
            EXPECT_EQ(libraryFiles(), filesBefore);
        } else {
            ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
            EXPECT_EQ(project->documents().size(), documentsBefore + 2);
            EXPECT_TRUE(stores.library()->save()) << "the library saves again";
        }
        EXPECT_EQ(Platform::FileSystem::deferredWriteCount(), 1) << "only the other file's left";
        hook.reset();
        EXPECT_TRUE(Platform::FileSystem::syncDeferredWrites(otherLibrary.path()));
        EXPECT_EQ(Platform::FileSystem::deferredWriteCount(), 0);
    }
}

TEST_F(SurveyImport, KnowsItsCasesAgainByPositionAndText)
{
    ASSERT_TRUE(importCSV(twoCases)->isSuccess());
    struct Case
    {
        const char *name;
        QByteArray csv;
        QStringList madeNow;
        QStringList report;
    };
    const Case cases[] = {
        { "the same sheet again", twoCases, {}, {} },
        { "rows appended",
          twoCases + "Cem,East,Good,\n",
          { u"Cem"_s },
          { u"0 Row 1: already in this project"_s, u"0 Row 2: already in this project"_s } },
        // A row put first moves every case: all are made again.
        { "a row put first",
          "#name,!Region,How are you?,Why?\nDan,West,Tired,\nAnn,North,Fine & well,Because\n",
          { u"Dan"_s, u"Ann"_s },
          {} },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const qsizetype before = project->documents().size();
        const VKTActionResultPtr result = importCSV(row.csv);
        EXPECT_EQ(project->documents().size(), before + row.madeNow.size());
        if (row.madeNow.isEmpty()) {
            ASSERT_TRUE(result->isFailure());
            EXPECT_EQ(result->error().code(), 261);
            EXPECT_EQ(result->error().localizedDescription(),
                      u"All cases are already in this project. (Error code: 261)"_s);
        } else if (row.report.isEmpty()) {
            EXPECT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
        } else {
            ASSERT_TRUE(result->isMixed());
            EXPECT_EQ(result->error().localizedDescription(), u"Survey imported with warnings."_s);
            EXPECT_EQ(reportLines(result), row.report);
        }
    }
    // Cancelled after a known case, before anything new was made: nothing changes, and the run
    // does not claim that every case is known.
    const qsizetype before = project->documents().size();
    const VKTActionResultPtr cancelled
        = importCSV(twoCases + "Eve,East,Good,\n", [&] { return !lastAction->report().isEmpty(); });
    EXPECT_TRUE(cancelled->isUnchanged()) << cancelled->error().debugDescription().toStdString();
    EXPECT_EQ(project->documents().size(), before);
}

// Every document made keeps the lookup tables of its own page, as a helper makes them from the
// page's bytes, and its quotations lie in that page: also for respondents whose answers are the
// same (pages and tables found stored again), cases with empty answers, the new cases among
// known ones, a known row whose answer changed since, and the cases of a run whose documents
// were deleted since (their pages and tables still in the library).
TEST_F(SurveyImport, EachDocumentKeepsTheLookupTablesOfItsOwnPage)
{
    const QByteArray header = "#name,!Region,How are you?,Why?\n";
    struct Case
    {
        const char *name;
        QByteArray before; // imported first, when not empty
        bool deleteBefore; // the documents imported first deleted before the run
        QByteArray csv;
        QStringList madeNow; // "<name>: <quotations>"
    };
    const Case cases[] = {
        { "duplicate respondents",
          {},
          false,
          header + "Ann,North,Fine,Because\nAnn,North,Fine,Because\nBob,South,Bad,Why not\n",
          { u"Ann: 1 Fine [How are you?]|2 Because [Why?]"_s,
            u"Ann: 1 Fine [How are you?]|2 Because [Why?]"_s,
            u"Bob: 1 Bad [How are you?]|2 Why not [Why?]"_s } },
        { "empty answers",
          {},
          false,
          header + "Cid,East,,\nDan,,Good,\nEve,West,,Late\n",
          { u"Cid: "_s, u"Dan: 1 Good [How are you?]"_s, u"Eve: 1 Late [Why?]"_s } },
        { "known cases with new ones after them",
          header + "Fay,North,One,Two\nGus,South,Three,Four\n",
          false,
          header + "Fay,North,One,Two\nGus,South,Three,Four\nHal,East,Five,Six\nIda,,,Seven\n",
          { u"Hal: 1 Five [How are you?]|2 Six [Why?]"_s, u"Ida: 1 Seven [Why?]"_s } },
        { "a known row whose answer changed",
          header + "Jo,North,Eight,Nine\nKim,South,Ten,Eleven\n",
          false,
          header + "Jo,North,Eight,Nine\nKim,South,Ten,Twelve\n",
          { u"Kim: 1 Ten [How are you?]|2 Twelve [Why?]"_s } },
        { "the documents of the earlier run deleted",
          header + "Lee,North,Thirteen,Fourteen\nMo,South,Fifteen,Sixteen\n",
          true,
          header + "Lee,North,Thirteen,Fourteen\nMo,South,Fifteen,Sixteen\n",
          { u"Lee: 1 Thirteen [How are you?]|2 Fourteen [Why?]"_s,
            u"Mo: 1 Fifteen [How are you?]|2 Sixteen [Why?]"_s } },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        if (!row.before.isEmpty()) {
            const QList<VKTDocument *> existing = project->documents();
            ASSERT_TRUE(importCSV(row.before)->isSuccess());
            if (row.deleteBefore) {
                QList<VKTDocument *> made;
                for (VKTDocument *d : project->documents())
                    if (!existing.contains(d))
                        made.append(d);
                const VKTActionResultPtr deleted
                    = run(std::make_shared<VKTDeleteDocumentsAction>(made));
                ASSERT_TRUE(deleted->isSuccess())
                    << deleted->error().debugDescription().toStdString();
                ASSERT_EQ(project->documents(), existing);
            }
        }
        const QList<VKTDocument *> earlier = project->documents();
        const VKTActionResultPtr result = importCSV(row.csv);
        ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
        EXPECT_EQ(madeSince(earlier), row.madeNow);
    }
}

// Run as the pipeline runs it, on a thread of its own with private children that ask their
// parents for the names of what they store: each page keeps its own tables, and a run after it
// knows its cases.
TEST_F(SurveyImport, AnImportOffTheMainThreadKeepsEachPagesTables)
{
    performOffMainThread = true;
    QByteArray csv = "#name,How are you?,Why?\n";
    QStringList expected;
    for (int i = 1; i <= 40; ++i) {
        csv += "P" + QByteArray::number(i) + ",Answer " + QByteArray::number(i) + ",Reason "
            + QByteArray::number(i % 7) + "\n";
        expected << u"P%1: 1 Answer %1 [How are you?]|2 Reason %2 [Why?]"_s.arg(i).arg(i % 7);
    }
    const VKTActionResultPtr result = importCSV(csv);
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(madeSince({}), expected);
    const VKTActionResultPtr again = importCSV(csv);
    ASSERT_TRUE(again->isFailure());
    EXPECT_EQ(again->error().code(), 261);
    EXPECT_EQ(project->documents().size(), 40);
}

TEST_F(SurveyImport, WorkbooksOfEveryKindGiveTheCasesOfTheirRows)
{
    // The sheet written by the headless office as each workbook: the first makes the cases, the
    // others hold the same rows and so the same cases, which are known.
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    const QString csv = writeFile(u"answers.csv"_s, twoCases);
    bool first = true;
    for (const QString &format : { u"xlsx"_s, u"ods"_s, u"xls"_s }) {
        SCOPED_TRACE(format.toStdString());
        const QString sheet = TavrelTest::convertWithOffice(
            csv, format, scratch.path(), QUrl::fromLocalFile(profile.filePath(u"p"_s)).toString(),
            { u"--infilter=CSV:44,34,76,1"_s });
        ASSERT_FALSE(sheet.isEmpty());
        useRealConverter();
        const auto action
            = std::make_shared<VKTImportSurveyAction>(project, QUrl::fromLocalFile(sheet));
        const VKTActionResultPtr result = run(action);
        if (first) {
            ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
            EXPECT_EQ(quotationsOf(document(u"Ann"_s)),
                      (QStringList { u"1 Fine & well [How are you?]"_s, u"2 Because [Why?]"_s }));
        } else {
            ASSERT_TRUE(result->isFailure());
            EXPECT_EQ(result->error().code(), 261);
        }
        EXPECT_EQ(project->documents().size(), 2);
        first = false;
    }
}

TEST_F(SurveyImport, DocumentGroupsGiveWayToGroupsOfAnotherKind)
{
    addGroup(u"Region"_s, 8);
    addGroup(u"Region-2"_s, 8);
    VKTEntityGroup *kept = addGroup(u"wave"_s, 3);
    const VKTActionResultPtr result = importCSV("#name,#groups,Q\nAnn,Region;Region-2;Wave,yes\n");
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(groupsOf(document(u"Ann"_s)),
              (QStringList { u"Region-01"_s, u"Region-2-3"_s, u"wave"_s }));
    EXPECT_TRUE(kept->includedDocuments().contains(document(u"Ann"_s)));
}

TEST_F(SurveyImport, ASheetWithoutCasesSucceedsWithNothing)
{
    const VKTActionResultPtr result = importCSV("#name,Q\n");
    EXPECT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_TRUE(project->documents().isEmpty());
}

TEST_F(SurveyImport, FailedAndCancelledRunsLeaveEverythingAsItWas)
{
    const QStringList filesBefore = libraryFiles();
    const QStringList tempBefore
        = QDir(QDir::tempPath()).entryList({ u"VKTConverter*"_s }, QDir::Dirs);
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><survey><dataSources>";
    struct Case
    {
        const char *name;
        std::function<VKTActionResultPtr()> importing;
        qint64 code;
        qint64 underlying = 262; // -1: the parser's own
    };
    const Case cases[] = {
        { "cancelled after the second case",
          [&] {
              return importCSV("#name,Q\nA,1\nB,2\nC,3\nD,4\n", [&] {
                  qsizetype made = 0;
                  for (Platform::ManagedObject *object : childProject->insertedObjects())
                      made += dynamic_cast<VKTDocument *>(object) ? 1 : 0;
                  return made >= 2;
              });
          },
          -1 },
        { "a text outside the request folder",
          [&] {
              return importXML(head
                               + "<dataSource id=\"c\" loc=\"/etc/passwd\" mime=\"text/plain\"/>"
                                 "</dataSources></survey>");
          },
          128 },
        { "a text one folder up",
          [&] {
              return importXML(head
                               + "<dataSource id=\"c\" loc=\"../x\" mime=\"text/plain\"/>"
                                 "</dataSources></survey>");
          },
          128 },
        { "an unknown content type",
          [&] {
              return importXML(head
                               + "<dataSource id=\"c\" loc=\"answer.xml\" mime=\"image/png\"/>"
                                 "</dataSources></survey>");
          },
          128 },
        { "a quotation without its ids",
          [&] {
              return importXML(head
                               + "<dataSource id=\"c\" loc=\"answer.xml\" mime=\"text/plain\"/>"
                                 "</dataSources><documents><primDoc id=\"d_x\" name=\"D\" "
                                 "loc=\"c\"/></documents><q id=\"q1\" startID=\"1\"/>"
                                 "</survey>");
          },
          128 },
        // Read as a case already known before: a broken answer must not pass for one.
        { "a case that is not well-formed",
          [&] { return importXML(head + "<dataSource id=\"c\" loc=\"answer.xml\""); }, 128, -1 },
        { "a case with a document type declaration",
          [&] { return importXML("<?xml version=\"1.0\"?><!DOCTYPE survey []><survey/>"); }, 128,
          -1 },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const VKTActionResultPtr result = row.importing();
        if (row.code < 0) {
            EXPECT_TRUE(result->isCancelled()) << result->error().debugDescription().toStdString();
        } else {
            ASSERT_TRUE(result->isFailure());
            EXPECT_EQ(result->error().code(), row.code);
            EXPECT_EQ(result->error().localizedDescription(),
                      u"Error in line   1; import cancelled. Project remains unchanged."_s);
            if (row.underlying >= 0)
                EXPECT_EQ(result->error().underlyingError().code(), row.underlying);
        }
        EXPECT_TRUE(project->documents().isEmpty());
        EXPECT_TRUE(project->tags().isEmpty());
        EXPECT_EQ(libraryFiles(), filesBefore);
        EXPECT_EQ(QDir(QDir::tempPath()).entryList({ u"VKTConverter*"_s }, QDir::Dirs), tempBefore);
    }
}

TEST_F(SurveyImport, ReadsDatesAndKeepsWhatACaseCouldNotReadInFull)
{
    const VKTActionResultPtr result = importXML(
        "<survey><dataSources><dataSource id=\"c\" loc=\"answer.xml\" mime=\"text/plain\"/>"
        "</dataSources><documents><primDoc id=\"d_x\" name=\"Timed%20case\" loc=\"c\" "
        "cDate=\"2019-05-03T14:22:10\" mDate=\"2019-05-03\" comment=\"gone\"/></documents>"
        "<documentGroups><documentGroup name=\"Wave\"><item id=\"d_x\"/></documentGroup>"
        "<documentGroup name=\"\"/></documentGroups></survey>");
    ASSERT_TRUE(result->isMixed()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(result->error().code(), 261);
    // A comment whose text is not there stays without one.
    EXPECT_EQ(
        reportLines(result),
        (QStringList { u"2 Row 1: Could not load comment."_s, u"2 Row 1: Group has no name."_s }));
    VKTDocument *timed = document(u"Timed case"_s);
    ASSERT_TRUE(timed);
    EXPECT_EQ(timed->creationDate(),
              QDateTime(QDate(2019, 5, 3), QTime(14, 22, 10), QTimeZone::utc()));
    // A date without its time is no date: the import's time stands in.
    EXPECT_LT(qAbs(timed->modificationDate().secsTo(QDateTime::currentDateTimeUtc())), 120);
    EXPECT_EQ(groupsOf(timed), QStringList { u"Wave"_s });
    ASSERT_EQ(timed->comments().size(), 1);
    EXPECT_TRUE(timed->comments().first()->plainText().isEmpty());
}

} // namespace
