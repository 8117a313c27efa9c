// Numbering documents and quotations again through the pipeline: repeats and gaps closed in the
// stored order (ties by creation date, then UUID text), quotations per layer, only what changes
// is stamped, kinds without numbers, a cancelled run, undo and redo.

#include "EditingActions/VKTMakeNumbersUniqueAction.h"

#include "GroupFixture.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Positions/VKTTextLocator.h"

#include <QUuid>

using namespace GroupTest;

namespace {

// Fixture for the renumbering tests. It gives each document a layer and fixed old dates, adds
// documents and quotations with chosen numbers, and runs the action. Because everything starts
// with the old modification date, a test can tell what a run stamped by comparing with longAgo().
class Renumbering : public Groups
{
protected:
    void SetUp() override
    {
        // The base has to run first, since the loop below needs its store and its documents.
        Groups::SetUp();
        // The three documents of the fixture are 1, 2, 3 and stamped long ago.
        stored([&](Platform::ManagedObjectContext *c) {
            for (VKTDocument *document : std::as_const(documents)) {
                document->setCreationDate(longAgo());
                document->setModificationDate(longAgo());
                auto *layer = VKTLayer::insertInManagedObjectContext(c);
                layer->setDocument(document);
                // Appended in the order of the documents, so layers[i] belongs to documents[i].
                // Documents added later through addDocument get no layer.
                layers.append(layer);
            }
        });
    }
    // Stores numbers a consistent store would refuse (repeats), as a damaged or merged project
    // holds them.
    template<class Build> void storedUnchecked(Build build)
    {
        // The former setting is read before the checks are switched off and put back after the
        // store step, so only this one step is exempt and the run under test meets the setting the
        // fixture had.
        const bool extended = VKTModel::useExtendedValidations(projectContext().get());
        VKTModel::setUseExtendedValidations(projectContext().get(), false);
        stored(build);
        VKTModel::setUseExtendedValidations(projectContext().get(), extended);
    }
    // Appends to the fixture's list, which therefore stays in the order of creation in the test,
    // not in the order of numbers. Without a uuid the document keeps the one it has after
    // insertion.
    VKTDocument *addDocument(quint64 number, const QDateTime &created, const QString &uuid = {})
    {
        VKTDocument *made = nullptr;
        storedUnchecked([&](Platform::ManagedObjectContext *c) {
            made = VKTDocument::insertInManagedObjectContext(c);
            made->setNumberValue(number);
            made->setName(u"Added %1"_s.arg(documents.size() + 1));
            made->setProject(project());
            made->setCreationDate(created);
            made->setModificationDate(longAgo());
            if (!uuid.isEmpty())
                made->setUUID(QUuid::fromString(uuid));
        });
        documents.append(made);
        return made;
    }
    // The minutes move the creation date later, which decides the order of quotations with equal
    // numbers. The text range comes from the number: 3 gives VKTNaturalRangeMake(30, 5), so
    // repeats in one layer share the same range.
    VKTQuotation *addQuotation(VKTLayer *layer, quint64 number, int minutes = 0)
    {
        VKTQuotation *made = nullptr;
        storedUnchecked([&](Platform::ManagedObjectContext *c) {
            made = VKTQuotation::insertInManagedObjectContext(c);
            made->setLayer(layer);
            made->setNumberValue(number);
            made->setLocatorObject(
                std::make_shared<VKTTextLocator>(VKTNaturalRangeMake(number * 10, 5)).get());
            made->setCreationDate(longAgo().addSecs(60 * minutes));
            made->setModificationDate(longAgo());
        });
        return made;
    }
    // Gives the numbers in the order of the list passed in, unsorted, so an expected list shows
    // which entity got which number.
    template<class T> static QList<quint64> numbers(const QList<T *> &entities)
    {
        QList<quint64> list;
        for (T *entity : entities)
            list.append(entity->numberValue());
        return list;
    }
    // Without an argument the action gets no set of types and numbers both documents and
    // quotations; a set limits the run to the kinds in it.
    VKTActionResultPtr renumber(std::optional<QSet<VKTEntityType>> types = {})
    {
        return perform(std::make_shared<VKTMakeNumbersUniqueAction>(project(), types));
    }

    QList<VKTLayer *> layers;
};

TEST_F(Renumbering, ClosesRepeatsAndGapsInTheStoredOrder)
{
    // 1, 2, 3 stand; added: 2 created before the stored 2, 2 created at the same time as that one
    // (its UUID text sorts first among equals), and 9.
    VKTDocument *early = addDocument(2, longAgo().addDays(-1));
    VKTDocument *sameTime = addDocument(2, longAgo(), u"00000000-0000-4000-8000-000000000001"_s);
    VKTDocument *last = addDocument(9, longAgo());
    // A precondition of the test, not a result: the tie below comes out as expected only if the
    // fixed UUID sorts before that of documents[1], compared as upper-case text without braces.
    ASSERT_LT(sameTime->UUID().toString(QUuid::WithoutBraces).toUpper(),
              documents[1]->UUID().toString(QUuid::WithoutBraces).toUpper());

    // Sorted, the stored numbers are 1, 2 (early), 2 (sameTime), 2 (documents[1]), 3 and 9, which
    // become 1 to 6. So documents[1] moves from 2 to 4 and documents[2] from 3 to 5.
    const VKTActionResultPtr result = renumber();
    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(undoName(), u"Re-number Entities"_s);
    EXPECT_EQ(documents[0]->numberValue(), 1u);
    EXPECT_EQ(early->numberValue(), 2u);
    EXPECT_EQ(sameTime->numberValue(), 3u);
    EXPECT_EQ(documents[1]->numberValue(), 4u);
    EXPECT_EQ(documents[2]->numberValue(), 5u);
    EXPECT_EQ(last->numberValue(), 6u);
    // Only what moved is stamped.
    EXPECT_EQ(documents[0]->modificationDate(), longAgo());
    // It is one of the repeats, but as the oldest of them it keeps the 2 it had, so it is not
    // stamped.
    EXPECT_EQ(early->modificationDate(), longAgo());
    EXPECT_NE(last->modificationDate(), longAgo());
    EXPECT_EQ(last->modifyingUser(), me);
    expectSaves();

    controller->undoManager()->undo();
    // Undo has to bring back even the repeated 2s. The list runs in the fixture's order: the three
    // original documents, then early, sameTime and last.
    EXPECT_EQ(numbers(documents), (QList<quint64> { 1, 2, 3, 2, 2, 9 }));
    EXPECT_EQ(last->modificationDate(), longAgo());
    controller->undoManager()->redo();
    EXPECT_EQ(numbers(documents), (QList<quint64> { 1, 4, 5, 2, 3, 6 }));
}

TEST_F(Renumbering, NumbersTheQuotationsOfEachLayerFromOne)
{
    // The first two share number 3, and the second of them is a minute older. It becomes 1, the
    // other 2, and the 7 closes up to 3.
    QList<VKTQuotation *> first { addQuotation(layers[0], 3, 1), addQuotation(layers[0], 3, 0),
                                  addQuotation(layers[0], 7) };
    QList<VKTQuotation *> second { addQuotation(layers[1], 2) };
    QList<VKTQuotation *> third { addQuotation(layers[2], 1) };

    ASSERT_TRUE(renumber()->isSuccess());
    EXPECT_EQ(numbers(first), (QList<quint64> { 2, 1, 3 }));
    EXPECT_EQ(numbers(second), (QList<quint64> { 1 }));
    EXPECT_EQ(numbers(third), (QList<quint64> { 1 }));
    // The third layer's quotation was 1 already and keeps its stamp, while the second layer's
    // moved from 2 to 1 and got the current user.
    EXPECT_EQ(third[0]->modificationDate(), longAgo());
    EXPECT_EQ(second[0]->modifyingUser(), me);
    expectSaves();
}

// The rows run one after another on the same store, so each starts from what the row before left.
// The document goes from 7 to 4 only in the third row, and the last row finds nothing to do
// because the two before it did the work. Reordering the rows changes the expected numbers.
TEST_F(Renumbering, ChangesOnlyTheKindsAskedFor)
{
    VKTDocument *gap = addDocument(7, longAgo());
    VKTQuotation *quotation = addQuotation(layers[0], 4);

    struct Case
    {
        const char *name;
        std::optional<QSet<VKTEntityType>> types;
        bool changes;
        quint64 document;
        quint64 quotation;
    };
    const Case cases[] = {
        { "codes, memos, networks", QSet<VKTEntityType> { 8, 7, 12 }, false, 7, 4 },
        { "quotations", QSet<VKTEntityType> { 6 }, true, 7, 1 },
        { "documents", QSet<VKTEntityType> { 3 }, true, 4, 1 },
        { "all, numbered already", std::nullopt, false, 4, 1 },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // Earlier rows leave their own undo step, so an unchanged run is checked against the name
        // before it rather than against an empty one.
        const QString before = undoName();
        const VKTActionResultPtr result = renumber(row.types);
        EXPECT_EQ(result->type(),
                  row.changes ? VKTActionResult::Success : VKTActionResult::Unchanged);
        EXPECT_EQ(gap->numberValue(), row.document);
        EXPECT_EQ(quotation->numberValue(), row.quotation);
        if (!row.changes)
            EXPECT_EQ(undoName(), before);
    }
    // A run that changes nothing makes no undo step and stamps nothing.
    EXPECT_EQ(documents[0]->modificationDate(), longAgo());
    expectSaves();
}

// The run answers a cancelled monitor before it numbers anything: nothing is stored or stamped
// and there is no undo step.
TEST_F(Renumbering, ACancelledRunStoresNothing)
{
    // Both numbers leave a gap that a full run would close, 7 to 4 and 4 to 1, so finding them
    // unchanged shows that nothing was numbered.
    VKTDocument *gap = addDocument(7, longAgo());
    VKTQuotation *quotation = addQuotation(layers[0], 4);
    const auto renumbering = std::make_shared<VKTMakeNumbersUniqueAction>(project());
    const auto cancelled = PipelineTest::scripted(
        u"Cancel"_s, PipelineTest::ScriptedAction::Needs::Project, [&](VKTActionContext &context) {
            // The monitor is cancelled from inside the outer action, before the inner one starts,
            // so the renumbering meets a cancelled monitor from its first step.
            VKTProjectActionSupport::currentMonitor()->setCancelled(true);
            return context.performAction(renumbering);
        });

    const VKTActionResultPtr result = perform(cancelled);

    // The outer action returns the inner result as it is, so this is the renumbering's own answer.
    EXPECT_TRUE(result->isCancelled()) << result->description().toStdString();
    EXPECT_EQ(gap->numberValue(), 7u);
    EXPECT_EQ(quotation->numberValue(), 4u);
    EXPECT_EQ(gap->modificationDate(), longAgo());
    EXPECT_FALSE(controller->undoManager()->canUndo());
    expectSaves();
}

} // namespace
