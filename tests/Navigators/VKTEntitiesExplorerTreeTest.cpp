// The explorer's tree rules over a project store: the project's fixed kind items with their
// counts, the search text pruning each level by itself, code links by their relation's
// symmetry, the query-term rules, the transcripts keys, and a code chain far deeper than any
// recursion could walk.

#include "Navigators/VKTEntitiesExplorerTree.h"
#include "Navigators/VKTEntitiesExplorerItem.h"

#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityAssociation.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"
#include "TestSupport/TavrelTest.h"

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
