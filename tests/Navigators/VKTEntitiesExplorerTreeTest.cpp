// The explorer's tree rules over a project store: the project's fixed kind items with their
// counts, the search text pruning each level by itself, code links by their relation's
// symmetry, the query-term rules, the transcripts keys, and a code chain far deeper than any
// recursion could walk.

#include "Navigators/VKTEntitiesExplorerTree.h"
#include "Navigators/VKTEntitiesExplorerItem.h"

#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTDocumentNode.h"
#include "ModelKit/Model/VKTEntityAssociation.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTEntityGroupNode.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "Query/VKTQueryModelHooks.h"
#include "TestSupport/TavrelTest.h"
#include "TestSupport/TestEnvironment.h"

using namespace Qt::StringLiterals;

namespace {

namespace Kinds = VKTEntitiesExplorerKindItems;

class ExplorerTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        project = VKTProject::insertInManagedObjectContext(stores.project());
        project->setName(u"Study"_s);
    }

    Platform::ManagedObjectContext *context() const { return stores.project(); }

    VKTTag *code(const QString &name)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setName(name);
        tag->setProject(project);
        return tag;
    }
    // \a source links to \a target: shown below the target (and below the source when the
    // relation is symmetric).
    void link(VKTTag *source, VKTTag *target, bool symmetric = false)
    {
        auto *relation = VKTRelation::insertInManagedObjectContext(stores.project());
        relation->setName(symmetric ? u"is associated with"_s : u"is part of"_s);
        relation->setSymmetricValue(symmetric);
        auto *stored = VKTTagTagLink::insertInManagedObjectContext(stores.project());
        stored->setSource(source);
        stored->setTarget(target);
        stored->setRelation(relation);
    }
    VKTQueryTerm *term(quint64 operation, const QList<VKTQueryTerm *> &subTerms = {},
                       VKTTag *tag = nullptr)
    {
        auto *term = VKTQueryTerm::insertInManagedObjectContext(stores.project());
        term->setOperationValue(operation);
        term->setRepresentedTag(tag);
        term->setSubTerms(subTerms);
        return term;
    }

    VKTDocument *document(const QString &name)
    {
        auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
        document->setName(name);
        document->setProject(project);
        return document;
    }
    void save()
    {
        Platform::Error error;
        ASSERT_TRUE(stores.project()->save(&error)) << error.localizedDescription().toStdString();
    }
    // A filter of \a entities (\a inputType) with its concrete filter for \a resultType; the
    // concrete filter holds its filter weakly, so the fixture keeps both.
    std::shared_ptr<VKTConcreteEntityFilter> filterOf(const QSet<VKTEntity *> &entities,
                                                      const VKTResultType &inputType,
                                                      const VKTResultType &resultType)
    {
        filters.push_back(VKTEntityFilter::make(entities, inputType, VKTEntityFilterModeAny));
        return filters.back()->concreteEntityFilterForResultType(resultType);
    }
    VKTEntityGroup *documentGroup(const QList<VKTDocument *> &members)
    {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(stores.project());
        group->setName(u"Group %1"_s.arg(filters.size()));
        group->setItemEntityTypeValue(3);
        group->setIncludedDocuments(members);
        return group;
    }

    std::unique_ptr<VKTEntitiesExplorerTree> tree(VKTEntitiesExplorerViewMode mode)
    {
        return std::make_unique<VKTEntitiesExplorerTree>(project, stores.project(), mode);
    }
    // The titles of the objects (a link row by its far end).
    static QStringList titles(VKTEntitiesExplorerTree &tree,
                              const std::optional<QVariantList> &objects)
    {
        QStringList shown;
        for (const QVariant &object : objects.value_or(QVariantList()))
            shown.append(tree.titleOfObject(object));
        return shown;
    }

    ModelKitTest::ModelStores stores;
    VKTProject *project = nullptr;
    std::vector<std::shared_ptr<VKTEntityFilter>> filters;
};

TEST_F(ExplorerTree, AnEmptyProjectHasTheNineKindItemsWithNothingBelowThem)
{
    auto explorer = tree(VKTEntitiesExplorerViewModeProject);
    const auto roots = explorer->childrenOfObject({});
    ASSERT_EQ(roots->size(), 1);
    EXPECT_EQ(Platform::objectCast<VKTProject>(roots->front()), project);
    const auto kinds = explorer->childrenOfObject(roots->front());
    QStringList names;
    for (const QVariant &kind : *kinds)
        names.append(kind.toString());
    EXPECT_EQ(names,
              (QStringList { u"VKTDocumentsItem"_s, u"VKTTagsItem"_s, u"VKTMemosItem"_s,
                             u"VKTNetworksItem"_s, u"VKTDocumentGroupsItem"_s,
                             u"VKTTagGroupsItem"_s, u"VKTMemoGroupsItem"_s,
                             u"VKTNetworkGroupsItem"_s, u"VKTSynchroListsItem"_s }));
    EXPECT_EQ(titles(*explorer, kinds),
              (QStringList { u"Documents (0)"_s, u"Codes (0)"_s, u"Memos (0)"_s, u"Networks (0)"_s,
                             u"Document Groups (0)"_s, u"Code Groups (0)"_s, u"Memo Groups (0)"_s,
                             u"Network Groups (0)"_s, u"Multimedia Transcripts (0)"_s }));
    for (const QVariant &kind : *kinds)
        EXPECT_EQ(explorer->entityOfObject(kind), nullptr);

    code(u"Planning"_s);
    EXPECT_EQ(explorer->titleOfObject(Kinds::tags), u"Codes (1)"_s);
    explorer->setSearchString(u"xyz"_s);
    EXPECT_EQ(explorer->titleOfObject(Kinds::tags), u"Codes (0)"_s)
        << "the count follows the search";
}

// The search text is matched at each level by itself, ignoring case: a code whose name lacks
// it goes with everything below it; a quotation without a name never matches.
TEST_F(ExplorerTree, SearchTextPrunesEachLevel)
{
    VKTTag *planning = code(u"Planning"_s);
    VKTTag *methods = code(u"Methods"_s);
    VKTTag *annotation = code(u"Annotation"_s);
    link(annotation, methods);
    auto forest = tree(VKTEntitiesExplorerViewModeCodeForest);
    EXPECT_EQ(titles(*forest, forest->childrenOfObject({})),
              (QStringList { u"Methods"_s, u"Planning"_s }));
    forest->setSearchString(u"ann"_s);
    const auto roots = forest->childrenOfObject({});
    EXPECT_EQ(titles(*forest, roots), QStringList { u"Planning"_s });
    EXPECT_EQ(Platform::objectCast<VKTTag>(roots->front()), planning);

    auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
    document->setName(u"Annual report"_s);
    document->setProject(project);
    auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
    layer->setDocument(document);
    for (const QString &name : { u""_s, u"Canned answer"_s, u"Other"_s }) {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
        quotation->setLayer(layer);
        if (!name.isEmpty())
            quotation->setName(name);
    }
    auto objects = tree(VKTEntitiesExplorerViewModeProject);
    objects->setSearchString(u"ANN"_s);
    EXPECT_EQ(objects->childrenOfObject(Kinds::documents)->size(), 1);
    const auto quotations = objects->childrenOfObject(Platform::objectVariant(document));
    ASSERT_EQ(quotations->size(), 1);
    EXPECT_EQ(Platform::objectCast<VKTQuotation>(quotations->front())->name(), u"Canned answer"_s);
}

// A code lists the codes linking to it; a symmetric link shows on both sides. The row of a
// link is the linked code.
TEST_F(ExplorerTree, CodeLinksShowByTheirRelation)
{
    VKTTag *a = code(u"A"_s);
    VKTTag *b = code(u"B"_s);
    VKTTag *c = code(u"C"_s);
    link(a, b, true);
    link(c, a);
    auto explorer = tree(VKTEntitiesExplorerViewModeProject);
    EXPECT_EQ(titles(*explorer, explorer->childrenOfObject(Platform::objectVariant(a))),
              (QStringList { u"B"_s, u"C"_s }));
    const auto belowB = explorer->childrenOfObject(Platform::objectVariant(b));
    EXPECT_EQ(titles(*explorer, belowB), QStringList { u"A"_s });
    EXPECT_EQ(explorer->entityOfObject(belowB->front()), a);
    EXPECT_NE(Platform::objectCast<VKTEntityAssociation>(belowB->front()), nullptr);
    EXPECT_TRUE(explorer->childrenOfObject(Platform::objectVariant(c))->isEmpty())
        << "a link shows below its target only";
    EXPECT_EQ(explorer->childrenOfObject(Platform::objectVariant(b)), belowB)
        << "the same link rows again";
}

// Same-operation chains are flattened, other set operations are listed as they are.
TEST_F(ExplorerTree, QueryTermsListTheirOperands)
{
    VKTTag *a = code(u"A"_s);
    VKTTag *b = code(u"B"_s);
    VKTTag *c = code(u"C"_s);
    const struct
    {
        quint64 inner;
        QStringList listed;
    } cases[] = {
        { VKTQueryOperationIntersection, { u"A"_s, u"B"_s, u"C"_s } },
        { VKTQueryOperationUnion, { u"A"_s, u"*"_s } },
    };
    auto explorer = tree(VKTEntitiesExplorerViewModeProject);
    for (const auto &example : cases) {
        VKTQueryTerm *inner = term(example.inner, { term(2, {}, b), term(2, {}, c) });
        VKTQueryTerm *root = term(VKTQueryOperationIntersection, { term(2, {}, a), inner });
        const auto children = explorer->childrenOfObject(Platform::objectVariant(root));
        QStringList listed;
        for (const QVariant &child : *children) {
            auto *tag = Platform::objectCast<VKTTag>(child);
            listed.append(tag ? tag->name() : u"*"_s);
        }
        EXPECT_EQ(listed, example.listed) << example.inner;
        if (example.inner == VKTQueryOperationUnion) {
            EXPECT_EQ(Platform::objectCast<VKTQueryTerm>(children->back()), inner);
            EXPECT_EQ(explorer->childrenOfObject(children->back())->size(), 2);
        }
    }
}

// Two document filters: a document is listed only when both allow it. The filters' results are
// the query engine's, computed on later passes.
TEST_F(ExplorerTree, FiltersOfOneKindIntersect)
{
    VKTDocument *one = document(u"One"_s);
    VKTDocument *two = document(u"Two"_s);
    VKTDocument *three = document(u"Three"_s);
    VKTEntityGroup *first = documentGroup({ one, two });
    VKTEntityGroup *second = documentGroup({ two, three });
    save();
    const VKTResultType documents = VKTResultTypeWithEntityType(3);
    const VKTResultType groups = VKTResultTypeWithItemEntityType(3);
    auto explorer = tree(VKTEntitiesExplorerViewModeProject);
    EXPECT_FALSE(explorer->filteredEntitiesWithResultType(documents).has_value());
    explorer->setConcreteEntityFilters(
        { filterOf({ first }, groups, documents), filterOf({ second }, groups, documents) });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return explorer->filteredEntitiesWithResultType(documents) == QSet<VKTEntity *> { two };
    }));
    EXPECT_EQ(titles(*explorer, explorer->childrenOfObject(Kinds::documents)),
              QStringList { u"Two"_s });
    EXPECT_EQ(explorer->titleOfObject(Kinds::documents), u"Documents (1)"_s);
    EXPECT_FALSE(explorer->filteredEntitiesWithResultType(VKTResultTypeWithEntityType(8)))
        << "no code filter: codes unrestricted";
}

// The co-occurrence explorer: codes, then documents; a document lists the codes used in it as
// pairs, a pair the document's quotations coded with the code. The quotation filter is built
// once and kept across refreshes until the filters change, so lists loaded between refreshes
// use it too; the pair terms go with it.
TEST_F(ExplorerTree, TheCooccurrenceModeListsPairsAndKeepsItsFilter)
{
    VKTDocument *report = document(u"Report"_s);
    auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
    layer->setDocument(report);
    auto *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
    quotation->setLayer(layer);
    quotation->setName(u"Coded"_s);
    VKTTag *tag = code(u"Theme"_s);
    auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(stores.project());
    coding->setSource(tag);
    coding->setTarget(quotation);
    save();

    auto explorer = tree(VKTEntitiesExplorerViewModeCodeCooccurrence);
    const auto roots = explorer->childrenOfObject({});
    ASSERT_EQ(roots->size(), 2);
    EXPECT_EQ(roots->at(0).toString(), Kinds::tags);
    EXPECT_EQ(roots->at(1).toString(), Kinds::documents);

    std::optional<QVariantList> pairs;
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        pairs = explorer->childrenOfObject(Platform::objectVariant(report));
        return pairs && pairs->size() == 1;
    }));
    EXPECT_EQ(explorer->entityOfObject(pairs->front()), tag);
    EXPECT_EQ(explorer->iconNameOfObject(pairs->front()), u"VKTNewIcon_Code"_s);
    EXPECT_EQ(explorer->childrenOfObject(Platform::objectVariant(report)), pairs)
        << "the same pair object again";
    std::optional<QVariantList> coded;
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        coded = explorer->childrenOfObject(pairs->front());
        return coded && coded->size() == 1;
    }));
    EXPECT_EQ(Platform::objectCast<VKTQuotation>(coded->front()), quotation);
    EXPECT_EQ(explorer->cachedPairTermCount(), 1);
    EXPECT_FALSE(explorer->childrenOfObject(Platform::objectVariant(quotation)).has_value());

    const VKTResultType quotations = VKTResultTypeWithEntityType(6);
    explorer->setConcreteEntityFilters(
        { filterOf({ tag }, VKTResultTypeWithEntityType(8), quotations) });
    EXPECT_EQ(explorer->cachedPairTermCount(), 0);
    explorer->beginRefresh();
    const auto during = explorer->quotationsFilterTerm();
    ASSERT_NE(during, nullptr);
    explorer->endRefresh();
    EXPECT_EQ(explorer->quotationsFilterTerm(), during) << "kept between refreshes";
    explorer->beginRefresh();
    EXPECT_EQ(explorer->quotationsFilterTerm(), during);
    explorer->endRefresh();
    explorer->setConcreteEntityFilters({});
    EXPECT_EQ(explorer->quotationsFilterTerm(), nullptr);
}

// A network lists what its nodes show by kind: documents, then the groups by item type
// ascending (memo groups, 7, before code groups, 8), each once. A smart code lists its linked
// codes first and its term last; a smart group its term first, then its members.
TEST_F(ExplorerTree, NetworksAndSmartEntitiesListInTheirOrder)
{
    auto group = [&](const QString &name, quint64 itemType) {
        auto *made = VKTEntityGroup::insertInManagedObjectContext(stores.project());
        made->setName(name);
        made->setItemEntityTypeValue(itemType);
        return made;
    };
    VKTEntityGroup *codeGroup = group(u"Code group"_s, 8);
    VKTEntityGroup *memoGroup = group(u"Memo group"_s, 7);
    VKTDocument *report = document(u"Report"_s);
    auto *network = VKTNetwork::insertInManagedObjectContext(stores.project());
    network->setName(u"Map"_s);
    for (VKTEntityGroup *shown : { codeGroup, memoGroup, codeGroup }) {
        auto *node = VKTEntityGroupNode::insertInManagedObjectContext(stores.project());
        node->setNetwork(network);
        node->setRepresentedEntity(shown);
    }
    auto *documentNode = VKTDocumentNode::insertInManagedObjectContext(stores.project());
    documentNode->setNetwork(network);
    documentNode->setRepresentedEntity(report);
    auto explorer = tree(VKTEntitiesExplorerViewModeProject);
    EXPECT_EQ(titles(*explorer, explorer->childrenOfObject(Platform::objectVariant(network))),
              (QStringList { u"Report"_s, u"Memo group"_s, u"Code group"_s }));

    VKTTag *smart = code(u"Smart"_s);
    VKTTag *linked = code(u"Linked"_s);
    link(linked, smart);
    VKTQueryTerm *definition = term(2, {}, linked);
    definition->setOwningTag(smart);
    const auto belowSmart = explorer->childrenOfObject(Platform::objectVariant(smart));
    ASSERT_EQ(belowSmart->size(), 2);
    EXPECT_EQ(explorer->entityOfObject(belowSmart->front()), linked);
    EXPECT_EQ(Platform::objectCast<VKTQueryTerm>(belowSmart->back()), definition);

    VKTEntityGroup *smartGroup = group(u"Smart group"_s, 8);
    VKTQueryTerm *groupTerm = term(2, {}, linked);
    groupTerm->setOwningGroup(smartGroup);
    const auto belowGroup = explorer->childrenOfObject(Platform::objectVariant(smartGroup));
    ASSERT_FALSE(belowGroup->isEmpty());
    EXPECT_EQ(Platform::objectCast<VKTQueryTerm>(belowGroup->front()), groupTerm);
}

TEST_F(ExplorerTree, TranscriptsKeysDifferByStage)
{
    auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
    const VKTEntitiesExplorerAdocObject first(document, true);
    const VKTEntitiesExplorerAdocObject again(document, true);
    const VKTEntitiesExplorerAdocObject later(document, false);
    EXPECT_TRUE(first.isEqual(again));
    EXPECT_EQ(first.storedHash(), again.storedHash());
    EXPECT_FALSE(first.isEqual(later));
    EXPECT_NE(first.storedHash(), later.storedHash());
    EXPECT_EQ(first.storedHash() ^ later.storedHash(), 0x8109A27EBull ^ 0x17A69E23Bull);
    EXPECT_EQ(TavrelTest::reasonOf([] { VKTEntitiesExplorerAdocObject none(nullptr, true); }),
              u"Invalid parameter not satisfying: document"_s);
}

// The transcripts item lists audio and video documents with a transcript the filters and the
// search text keep, never a text document; a transcript is kept by a document filter when all
// of its documents are, and by the search text by its own name, like every row.
TEST_F(ExplorerTree, TranscriptsListRecordingsWithATranscriptLeft)
{
    // Documents sort by number: numbered in the order they are made.
    quint64 number = 0;
    const auto recording = [&](const QString &name, const QString &type) {
        VKTDocument *made = document(name);
        made->setRendererType(type);
        made->setNumberValue(++number);
        return made;
    };
    const auto transcript = [&](const QString &name, const QList<VKTDocument *> &documents) {
        auto *list = VKTSynchroList::insertInManagedObjectContext(stores.project());
        list->setName(name);
        list->setDocuments(documents);
        list->setProject(project);
    };
    VKTDocument *interview = recording(u"Interview audio"_s, VKTRendererTypeAudio);
    VKTDocument *interviewText = recording(u"Interview text"_s, VKTRendererTypeText);
    VKTDocument *session = recording(u"Session video"_s, VKTRendererTypeVideo);
    VKTDocument *sessionText = recording(u"Session text"_s, VKTRendererTypeText);
    VKTDocument *notes = recording(u"Notes"_s, VKTRendererTypeText);
    VKTDocument *notesText = recording(u"Notes text"_s, VKTRendererTypeText);
    transcript(u"Interview transcript"_s, { interview, interviewText });
    transcript(u"Session transcript"_s, { session, sessionText });
    transcript(u"Notes transcript"_s, { notes, notesText });
    save();
    auto explorer = tree(VKTEntitiesExplorerViewModeProject);
    const std::optional<QVariantList> recordings = explorer->childrenOfObject(Kinds::synchroLists);
    EXPECT_EQ(titles(*explorer, recordings),
              (QStringList { u"Interview audio"_s, u"Session video"_s }));
    ASSERT_EQ(recordings.value_or(QVariantList()).size(), 2);
    const std::optional<QVariantList> reached = explorer->childrenOfObject(recordings->front());
    EXPECT_EQ(titles(*explorer, reached), QStringList { u"Interview text"_s });
    ASSERT_EQ(reached.value_or(QVariantList()).size(), 1);
    EXPECT_EQ(explorer->childrenOfObject(reached->front()), QVariantList()) << "second stage";
    EXPECT_EQ(explorer->childrenOfObject(Kinds::synchroLists)->front(), recordings->front())
        << "one object per document and stage";

    const struct
    {
        const char *search;
        QStringList listed;
    } searches[] = {
        { "INTERVIEW", { u"Interview audio"_s } },
        { "audio", {} }, // the recording's name only: its transcript's name lacks it
        { "transcript", {} }, // the transcript's name only
        { "i", { u"Interview audio"_s, u"Session video"_s } },
    };
    for (const auto &example : searches) {
        explorer->setSearchString(QString::fromUtf8(example.search));
        EXPECT_EQ(titles(*explorer, explorer->childrenOfObject(Kinds::synchroLists)),
                  example.listed)
            << example.search;
    }
    explorer->setSearchString({});

    // The interview's transcript has a document the filter leaves out.
    VKTEntityGroup *allowed = documentGroup({ interview, session, sessionText });
    save();
    explorer->setConcreteEntityFilters({ filterOf({ allowed }, VKTResultTypeWithItemEntityType(3),
                                                  VKTResultTypeWithEntityType(3)) });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return titles(*explorer, explorer->childrenOfObject(Kinds::synchroLists))
            == QStringList { u"Session video"_s };
    }));
    EXPECT_EQ(explorer->titleOfObject(Kinds::synchroLists), u"Multimedia Transcripts (1)"_s);
}

// A chain of 5,000 codes, each linking to the one before, expanded to its end, reloaded and
// searched; then closed into a circle, which the tree cuts where a code repeats.
TEST_F(ExplorerTree, AChainThousandsDeepLoadsReloadsAndCutsItsCircle)
{
    constexpr int depth = 5000;
    std::vector<VKTTag *> chain;
    for (int i = 0; i < depth; ++i) {
        chain.push_back(code(u"Code %1"_s.arg(i)));
        if (i > 0)
            link(chain[i], chain[i - 1]);
    }
    auto forest = tree(VKTEntitiesExplorerViewModeCodeForest);
    VKTEntitiesExplorerItemTree items(
        [&](const QVariant &object) { return forest->childrenOfObject(object); });
    items.reload();
    ASSERT_EQ(items.rootItems().size(), 1);
    VKTEntitiesExplorerItemPtr item = items.rootItems().front();
    int levels = 1;
    while (!items.childrenOfItem(item).isEmpty()) {
        item = items.childrenOfItem(item).front();
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(forest->entityOfObject(item->representedObject()), chain.back());

    EXPECT_TRUE(items.reload().changedItems.isEmpty());
    forest->setSearchString(u"Code 0"_s);
    const auto pruned = items.reload();
    EXPECT_EQ(pruned.changedItems, VKTEntitiesExplorerItemList { items.rootItems().front() });
    EXPECT_TRUE(items.rootItems().front()->childItems()->isEmpty());

    // Closed into a circle and shown from its first code: the rows are links below the root, so
    // the first repeated row is the link to the second code, met again below the last one; it
    // is cut. (The link rows are kept objects: equal links are the very same row object.)
    forest->setSearchString({});
    link(chain.front(), chain.back());
    forest->setRootEntities(QList<VKTEntity *> { chain.front() });
    items.reload();
    item = items.rootItems().front();
    levels = 1;
    while (!items.childrenOfItem(item).isEmpty()) {
        item = items.childrenOfItem(item).front();
        ++levels;
    }
    EXPECT_EQ(levels, depth + 2);
    EXPECT_EQ(forest->entityOfObject(item->representedObject()), chain[1]);
    EXPECT_FALSE(item->childItemsByObject().has_value());
}

} // namespace
