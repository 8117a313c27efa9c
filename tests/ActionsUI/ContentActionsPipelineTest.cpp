// The text document update and the media compaction performed through the pipeline on a
// temporary library, as the editor and the close perform them: a text update saved as one undo
// step that undo takes back whole (medium, positions, tables), and a compaction that fails on a
// damaged chain, leaving every version as it was.

#include "Library/VKTCompactMediaAction.h"
#include "Library/VKTUpdateTextDocumentAction.h"

#include "PipelineFixture.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTDeleteTextTransformation.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTInsertTextTransformation.h"
#include "Positions/VKTLookupTablePageData.h"
#include "Positions/VKTTextLocator.h"
#include "Project/VKTUndoManager.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;
using namespace PipelineTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// The ranges below count characters of the text, not of the markup: Hello is 0 to 4, brave 6 to 10
// and new world 12 to 20. The two texts differ by the six characters from 6 to 11, brave and the
// space after it.
const QString before = u"<p id=\"1\">Hello brave new world</p>"_s;
const QString after = u"<p id=\"1\">Hello new world</p>"_s;

// Ranges can only be turned into locators against a table of the same markup, so the old and the
// new text each need their own.
std::shared_ptr<VKTHTMLLookupTable> tableFor(const QString &html)
{
    const auto dom = Platform::DOM::HTMLParser::parseDocument(html);
    return VKTHTMLLookupTable::tableWithLUTData(VKTLookupTablePageData::pageDataForDocument(*dom));
}

class ContentActionsPipeline : public ::testing::Test, public PipelineFixture
{
protected:
    // A fatal failure here keeps the test body from running, which uses the controller without
    // checking it.
    void SetUp() override { ASSERT_TRUE(controller); }

    // The handle is made in the library's context, while the documents, media and quotations live
    // in the project's. This is why the set-up below has to settle both contexts.
    VKTContentHandle *handle(const QByteArray &bytes, const QString &type)
    {
        return VKTContentHandle::contentHandleWithData(bytes, QString(), type,
                                                       libraryContext().get());
    }
    // Objects made outside any undo step, as an opened project has them.
    template<class Build> void unrecorded(Build build)
    {
        VKTUndoManager *undo = controller->undoManager();
        undo->disableUndoRegistration();
        build();
        // Both contexts process their changes while registration is still off. Left pending, these
        // changes could be recorded once it is on again and would count as an undo step.
        projectContext()->processPendingChanges();
        libraryContext()->processPendingChanges();
        undo->enableUndoRegistration();
    }
    // Empty when the store has no project, since the cast of a null object gives null.
    VKTProject *project() const
    {
        return dynamic_cast<VKTProject *>(
            Store::findFirst(*projectContext(), VKTProject::entityName()));
    }
};

// The set-up must leave the undo stack empty, because the test proves there was one step by
// undoing once and finding nothing more to undo.
TEST_F(ContentActionsPipeline, ATextUpdateIsOneUndoStepThatUndoTakesBackWhole)
{
    VKTDocument *document = nullptr;
    VKTQuotation *world = nullptr;
    VKTQuotation *brave = nullptr;
    // One table serves both the stored metadatum and the two locators, so the positions match what
    // the action finds on the medium.
    const auto table = tableFor(before);
    unrecorded([&] {
        Platform::ManagedObjectContext *context = projectContext().get();
        document = VKTDocument::insertInManagedObjectContext(context);
        document->setNumberValue(1);
        document->setRendererType(VKTRendererTypeText);
        document->setProject(project());
        auto *medium = VKTMedium::insertInManagedObjectContext(context);
        medium->setContentHandle(handle(before.toUtf8(), u"com.tavrel.qhtml2"_s));
        document->setMedium(medium);
        // The medium carries its lookup table as an archived metadatum; the update needs the old
        // positions as well as the new table it is given.
        auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(context);
        metadatum->setName(VKTMediumMetadatumNameTextLookupTable);
        metadatum->setMedium(medium);
        metadatum->setContentHandle(
            handle(Platform::KeyedArchiver::archivedDataWithRootObject(
                       QVariant::fromValue(Platform::CodingPtr(table)), false),
                   u"public.data"_s));
        auto *layer = VKTLayer::insertInManagedObjectContext(context);
        layer->setDocument(document);
        int number = 0;
        for (VKTQuotation **q : { &world, &brave }) {
            *q = VKTQuotation::insertInManagedObjectContext(context);
            (*q)->setLayer(layer);
            (*q)->setNumberValue(++number);
        }
        // Covers new world, from 12 to the end of the text at 21. It lies wholly behind the
        // deleted part, so the quotation survives but its position has to move.
        world->setLocatorObject(VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(
                                    VKTNaturalRangeMake(12, 9), *table)
                                    .get());
        // Covers brave, 6 to 10, wholly inside the deleted range, so no text is left for this
        // quotation.
        brave->setLocatorObject(VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(
                                    VKTNaturalRangeMake(6, 5), *table)
                                    .get());
    });
    // Kept to tell a restored medium from a merely equal one after the undo.
    VKTMedium *original = document->medium();
    const QByteArray worldBefore = world->locator();
    VKTUndoManager *undo = controller->undoManager();
    // Without this check, the final test for a single step would prove nothing.
    ASSERT_FALSE(undo->canUndo());

    // The log has to describe exactly the change from the old text to the new one, since positions
    // are carried over by it: six characters removed at 6 move new world from 12 to 6.
    auto log = std::make_shared<VKTTextTransformationLog>();
    log->pushTransformation(
        std::make_shared<VKTDeleteTextTransformation>(VKTNaturalRangeMake(6, 6)));
    const VKTActionResultPtr result = VKTActions::performAction(
        controller,
        std::make_shared<VKTUpdateTextDocumentAction>(document, after, QList<VKTContent *> {},
                                                      tableFor(after), log));

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    // The update puts a new medium in place rather than changing the old one, which is what lets
    // undo bring back the same object.
    ASSERT_NE(document->medium(), original);
    EXPECT_NE(world->locator(), worldBefore);
    EXPECT_TRUE(brave->isDeleted());
    EXPECT_EQ(undo->undoActionName(), u"Change Document"_s);

    undo->undo();
    // Settles the changes made by the undo before the store is queried and counted.
    projectContext()->processPendingChanges();

    EXPECT_FALSE(undo->canUndo()) << "the whole update was one step";
    EXPECT_EQ(document->medium(), original);
    EXPECT_EQ(world->locator(), worldBefore);
    const auto restored = Store::findAll(*projectContext(), VKTQuotation::entityName());
    EXPECT_EQ(restored.size(), 2) << "the deleted quotation is back";
    // The medium made by the update must be gone, not just detached from the document; the
    // original keeps its one metadatum, the lookup table.
    EXPECT_EQ(Store::countOf(*projectContext(), VKTMedium::entityName()), 1);
    EXPECT_EQ(original->metadata().size(), 1);
}

// The chain runs from shown back to broken and on to first. Compacting it means joining the logs
// between versions, and the one from first to broken is absent.
TEST_F(ContentActionsPipeline, AFailedCompactionLeavesEveryVersionAsItWas)
{
    VKTMedium *first = nullptr;
    VKTMedium *broken = nullptr;
    VKTMedium *shown = nullptr;
    unrecorded([&] {
        Platform::ManagedObjectContext *context = projectContext().get();
        auto *document = VKTDocument::insertInManagedObjectContext(context);
        document->setNumberValue(1);
        document->setRendererType(VKTRendererTypeText);
        document->setProject(project());
        const auto log = std::make_shared<VKTTextTransformationLog>();
        log->pushTransformation(std::make_shared<VKTInsertTextTransformation>(0, 1));
        first = VKTMedium::insertInManagedObjectContext(context);
        // All three versions are marked temporary, so the failure comes from the absent log and
        // not from a version that had to be kept.
        first->setTemporaryValue(true);
        // A temporary version between the first and the shown one, without its log.
        broken = VKTMedium::insertInManagedObjectContext(context);
        broken->setTemporaryValue(true);
        broken->setPredecessor(first);
        shown = VKTMedium::insertInManagedObjectContext(context);
        shown->setTemporaryValue(true);
        shown->setPredecessor(broken);
        // Only this link gets a log, an insertion of one character at 0. The chain is therefore
        // sound at its newest end and damaged one step further back.
        shown->setContentTransformationFromPredecessor(log->data());
        document->setMedium(shown);
    });
    Platform::CapturingDiagnosticsSink sink;

    const VKTActionResultPtr result
        = VKTActions::performAction(controller, std::make_shared<VKTCompactMediaAction>());

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 133));
    // The links are checked from both sides of the damaged version, so a partial compaction that
    // skipped or removed it would be noticed.
    EXPECT_FALSE(broken->isDeleted());
    EXPECT_EQ(shown->predecessor(), broken);
    EXPECT_EQ(broken->predecessor(), first);
    // The set-up was not recorded, so any step found here would come from the failed action.
    EXPECT_FALSE(controller->undoManager()->canUndo());
}

} // namespace
