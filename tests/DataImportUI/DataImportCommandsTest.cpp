// The import commands' makers: registered at start-up they make the imports the project
// controller performs (each a spreadsheet import that takes the encoding and separator the open
// panel found); unregistered, the commands have no maker and stay disabled.

#include "DataImportUI/VKTDataImportUI.h"

#include "../ModelKit/ModelStores.h"

#include "Conversion/VKTConverterImporter.h"
#include "DataImport/VKTImportCodebookAction.h"
#include "DataImport/VKTImportCodelistAction.h"
#include "DataImport/VKTImportDocumentGroupsAction.h"
#include "DataImport/VKTImportSurveyAction.h"
#include "DataImport/VKTImportTranscriptsAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTProject.h"
#include "ProjectControllerUI/VKTProjectImportActions.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// Looks up makers by selector, calls them with a project and file URLs, and checks by dynamic cast
// which action comes out. No action is performed, so the paths are only carried along and
// compared. The registry is shared by the tests: each registers the commands first and unregisters
// them at its end, which is also how it checks that the makers disappear.
TEST(DataImportCommands, RegisteredMakersMakeTheSpreadsheetImports)
{
    ModelKitTest::ModelStores stores;
    auto *project = VKTProject::insertInManagedObjectContext(stores.project());
    const QUrl file = QUrl::fromLocalFile(u"/data/list.xlsx"_s);
    VKTDataImportUI::registerDataImportCommands();
    struct Case
    {
        QString selector;
        // The lambdas return the cast pointer, which turns into the bool: null, for an action of
        // another type, counts as false.
        std::function<bool(const VKTAction *)> isExpected;
    };
    const Case cases[] = {
        { u"importSurvey:"_s,
          [](const VKTAction *a) { return dynamic_cast<const VKTImportSurveyAction *>(a); } },
        { u"importCodelist:"_s,
          [](const VKTAction *a) { return dynamic_cast<const VKTImportCodelistAction *>(a); } },
        { u"importDocumentGroups:"_s,
          [](const VKTAction *a) {
              return dynamic_cast<const VKTImportDocumentGroupsAction *>(a);
          } },
    };
    for (const Case &row : cases) {
        // Names the row in a failure message, as all rows run through the same assertions.
        SCOPED_TRACE(row.selector.toStdString());
        const VKTProjectImportActions::Maker maker = VKTProjectImportActions::maker(row.selector);
        ASSERT_TRUE(maker);
        const VKTActionPtr action = maker(project, file);
        ASSERT_TRUE(action);
        EXPECT_TRUE(row.isExpected(action.get()));
        // The setters belong to the base the three imports share, so one non-const cast serves
        // every row.
        auto *importing = dynamic_cast<VKTImportDataAction *>(action.get());
        ASSERT_TRUE(importing);
        importing->setSeparator(';');
        importing->setEncodingToConverterEncoding(1252);
        EXPECT_EQ(importing->separator(), ';');
        // The number set above has to reach the importer's argument as decimal text: 1252 becomes
        // "encoding=1252".
        EXPECT_EQ(importing->importer()->encodingArgument(), u"encoding=1252"_s);
        EXPECT_EQ(importing->URL(), file);
    }
    VKTDataImportUI::unregisterDataImportCommands();
    // Walks the same table again, so a selector added there is checked for removal too.
    for (const Case &row : cases)
        EXPECT_FALSE(VKTProjectImportActions::maker(row.selector)) << row.selector.toStdString();
}

// Kept out of the table above, whose rows must also be spreadsheet imports with a separator and an
// encoding; here the action's type is enough.
TEST(DataImportCommands, TheCodebookMakerMakesTheImportOfTheChosenFile)
{
    ModelKitTest::ModelStores stores;
    auto *project = VKTProject::insertInManagedObjectContext(stores.project());
    VKTDataImportUI::registerDataImportCommands();
    const VKTProjectImportActions::Maker maker
        = VKTProjectImportActions::maker(u"importCodebook:"_s);
    ASSERT_TRUE(maker);
    const VKTActionPtr action = maker(project, QUrl::fromLocalFile(u"/data/book.qdc"_s));
    EXPECT_TRUE(dynamic_cast<const VKTImportCodebookAction *>(action.get()));
    VKTDataImportUI::unregisterDataImportCommands();
    EXPECT_FALSE(VKTProjectImportActions::maker(u"importCodebook:"_s));
}

// Transcripts have a maker type of their own, looked up without a selector: it takes a list of
// files and the media document they belong to.
TEST(DataImportCommands, TheTranscriptMakerMakesTheImportForTheMediaDocument)
{
    ModelKitTest::ModelStores stores;
    auto *project = VKTProject::insertInManagedObjectContext(stores.project());
    auto *media = VKTDocument::insertInManagedObjectContext(stores.project());
    media->setProject(project);
    const QList<QUrl> files { QUrl::fromLocalFile(u"/data/a.txt"_s),
                              QUrl::fromLocalFile(u"/data/b.docx"_s) };
    VKTDataImportUI::registerDataImportCommands();
    const VKTProjectImportActions::TranscriptMaker maker
        = VKTProjectImportActions::transcriptMaker();
    ASSERT_TRUE(maker);
    const VKTActionPtr action = maker(project, files, media);
    const auto *transcripts = dynamic_cast<const VKTImportTranscriptsAction *>(action.get());
    ASSERT_TRUE(transcripts);
    // List equality includes the order, so the files must come back as they were given.
    EXPECT_EQ(transcripts->URLs(), files);
    // An empty list gives a null action instead of an import with nothing to do, so a caller has
    // to test the result before using it.
    EXPECT_FALSE(maker(project, {}, media)) << "no file, no import";
    // The reader is registered and removed by the same two calls as the maker. It takes the action
    // itself, so the action must be kept until its list has been read.
    const VKTProjectImportActions::TranscriptSynchroListReader reader
        = VKTProjectImportActions::transcriptSynchroListReader();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader(*action), nullptr) << "not run yet";
    VKTDataImportUI::unregisterDataImportCommands();
    // Maker and reader are looked up separately, so the removal of each needs its own check.
    EXPECT_FALSE(VKTProjectImportActions::transcriptMaker());
    EXPECT_FALSE(VKTProjectImportActions::transcriptSynchroListReader());
}

} // namespace
