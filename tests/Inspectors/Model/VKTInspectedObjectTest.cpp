// Inspector categories over a real project store. One table holds every model class with its
// list, plus the classes that are not inspectable; a second table the selections of two kinds
// whose shared categories decide which panes show (a coding never shares Comment). Associations
// and directed links have their own cases: a non-inspectable target, and the DirectedLink
// category, which depends on the link type, the agreement mode of the link's project and the end
// the link is seen from.

#include "Inspectors/Model/VKTInspectedObject.h"

#include "../../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityAssociation.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Object.h"
#include "TestSupport/TavrelTest.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Turns short names into full category names, for example "Tag" into "VKTInspectorCategoryTag".
// Building the strings here, not from the program's constants, makes the tests pin their spelling
// too. The result is a set, so the order of names in the tables has no meaning and a repeated name
// would vanish.
QSet<QString> categoriesNamed(const QStringList &shortNames)
{
    QSet<QString> categories;
    for (const QString &name : shortNames)
        categories.insert(u"VKTInspectorCategory"_s + name);
    return categories;
}

// Gives each test its own project store, and the helpers that fill it. The parameterised fixtures
// below derive from it and add their row type through WithParamInterface.
class InspectedObjectStore : public ::testing::Test
{
protected:
    VKTManagedObjectContext *context() const { return stores.project(); }

    // Inserts an object of the class and sets none of its relationships, so the class tables test
    // what a class answers by itself, without a project or any neighbours.
    Platform::ManagedObject *make(const QString &className)
    {
        return context()->insertNewObject(VKTEntityNameFromClassName(className));
    }

    // Sets the ends through their keys as plain managed objects. That lets a test build a link
    // whose source is of an unusual kind, such as the layer and the network further down.
    VKTLink *link(VKTLinkType type, Platform::ManagedObject *source,
                  Platform::ManagedObject *target)
    {
        Platform::ManagedObject *link = context()->insertNewObject(VKTEntityNameFromLinkType(type));
        link->setToOne(u"source"_s, source);
        link->setToOne(u"target"_s, target);
        // Gives null when the entity's class is not a VKTLink, which callers can assert on.
        return dynamic_cast<VKTLink *>(link);
    }

    // A code and a quotation of one document of \a project.
    std::pair<VKTTag *, VKTQuotation *> codeAndQuotation(VKTProject *project)
    {
        // The quotation reaches the project through its layer and that layer's document, whereas
        // the code holds the project directly. Taking the layer away therefore leaves the
        // quotation without a project and the code with one.
        auto *document = VKTDocument::insertInManagedObjectContext(context());
        document->setProject(project);
        auto *layer = VKTLayer::insertInManagedObjectContext(context());
        layer->setDocument(document);
        auto *quotation = VKTQuotation::insertInManagedObjectContext(context());
        quotation->setLayer(layer);
        auto *tag = VKTTag::insertInManagedObjectContext(context());
        tag->setProject(project);
        return { tag, quotation };
    }

    ModelKitTest::ModelStores stores;
};

struct ClassCase
{
    const char *className;
    // The optional keeps two answers apart: no value means the class cannot be inspected, an empty
    // list would mean it can but has no category.
    std::optional<QStringList> categories; // short names; none: not inspectable
};

// WithParamInterface and not TestWithParam, because the latter is itself a ::testing::Test and
// InspectedObjectStore already brings that base.
class InspectorCategoriesOfClass : public InspectedObjectStore,
                                   public ::testing::WithParamInterface<ClassCase>
{
};

TEST_P(InspectorCategoriesOfClass, AnswersTheClassList)
{
    const ClassCase &c = GetParam();
    Platform::ManagedObject *object = make(QString::fromLatin1(c.className));
    ASSERT_NE(object, nullptr);
    const std::optional<QSet<QString>> categories = VKTInspectedObject::inspectorCategories(object);
    if (!c.categories) {
        EXPECT_EQ(categories, std::nullopt);
        return;
    }
    // Compares an optional with a plain set: should the object unexpectedly have no categories,
    // the two are unequal and the case fails without dereferencing anything.
    EXPECT_EQ(categories, categoriesNamed(*c.categories));
}

// Several rows break the pattern of their neighbours and are easy to "correct" by mistake.
// VKTTagQuotationLink is the one link here without Comment. VKTEntityGroupNode has no Node
// category, unlike the other inspectable nodes. VKTNetworkNode lacks the GroupMembership that
// VKTNetwork has, while the document, code and memo nodes keep theirs.
const ClassCase classCases[] = {
    { "VKTProject", QStringList { u"Project"_s, u"Comment"_s } },
    { "VKTDocument",
      QStringList { u"Document"_s, u"Ownership"_s, u"GroupMembership"_s, u"Comment"_s } },
    { "VKTQuotation", QStringList { u"Quotation"_s, u"Ownership"_s, u"Links"_s, u"Comment"_s } },
    { "VKTTag",
      QStringList { u"Tag"_s, u"Ownership"_s, u"Links"_s, u"GroupMembership"_s, u"Comment"_s } },
    { "VKTMemo",
      QStringList { u"Memo"_s, u"Ownership"_s, u"Links"_s, u"GroupMembership"_s, u"Comment"_s } },
    { "VKTNetwork",
      QStringList { u"Network"_s, u"Ownership"_s, u"GroupMembership"_s, u"Comment"_s } },
    { "VKTEntityGroup", QStringList { u"Group"_s, u"Member"_s, u"Ownership"_s, u"Comment"_s } },
    { "VKTUser", QStringList { u"User"_s, u"Ownership"_s, u"Comment"_s } },
    { "VKTRelation", QStringList { u"Relation"_s, u"Ownership"_s, u"Comment"_s } },
    { "VKTTagTagLink", QStringList { u"Link"_s, u"Ownership"_s, u"Comment"_s } },
    { "VKTQuotationQuotationLink", QStringList { u"Link"_s, u"Ownership"_s, u"Comment"_s } },
    { "VKTMemoTagLink", QStringList { u"Link"_s, u"Ownership"_s, u"Comment"_s } },
    { "VKTMemoQuotationLink", QStringList { u"Link"_s, u"Ownership"_s, u"Comment"_s } },
    { "VKTMemoMemoLink", QStringList { u"Link"_s, u"Ownership"_s, u"Comment"_s } },
    { "VKTTagQuotationLink", QStringList { u"Link"_s, u"Ownership"_s } },
    { "VKTDocumentNode",
      QStringList { u"Node"_s, u"Document"_s, u"Ownership"_s, u"GroupMembership"_s,
                    u"Comment"_s } },
    { "VKTQuotationNode",
      QStringList { u"Node"_s, u"Quotation"_s, u"Links"_s, u"Ownership"_s, u"Comment"_s } },
    { "VKTTagNode",
      QStringList { u"Node"_s, u"Tag"_s, u"Ownership"_s, u"Links"_s, u"GroupMembership"_s,
                    u"Comment"_s } },
    { "VKTMemoNode",
      QStringList { u"Node"_s, u"Memo"_s, u"Ownership"_s, u"Links"_s, u"GroupMembership"_s,
                    u"Comment"_s } },
    { "VKTNetworkNode", QStringList { u"Node"_s, u"Network"_s, u"Ownership"_s, u"Comment"_s } },
    { "VKTEntityGroupNode", QStringList { u"Group"_s, u"Member"_s, u"Ownership"_s, u"Comment"_s } },
    { "VKTComment", std::nullopt },
    { "VKTLayer", std::nullopt },
    { "VKTLayerNode", std::nullopt },
    { "VKTMedium", std::nullopt },
    { "VKTQuery", std::nullopt },
    { "VKTSynchroList", std::nullopt },
};

// The class name doubles as the test name, so a class can have one row in this table.
INSTANTIATE_TEST_SUITE_P(Classes, InspectorCategoriesOfClass, ::testing::ValuesIn(classCases),
                         [](const auto &info) { return std::string(info.param.className); });

struct SharedCase
{
    const char *name;
    const char *first;
    const char *second;
    QStringList shared;
};

class SharedInspectorCategories : public InspectedObjectStore,
                                  public ::testing::WithParamInterface<SharedCase>
{
};

// Imitates a selection of two objects of different kinds: the panes left are the intersection of
// both lists.
TEST_P(SharedInspectorCategories, OnlyTheCommonPanesRemain)
{
    const SharedCase &c = GetParam();
    auto first = VKTInspectedObject::inspectorCategories(make(QString::fromLatin1(c.first)));
    auto second = VKTInspectedObject::inspectorCategories(make(QString::fromLatin1(c.second)));
    // Both classes of a row must be inspectable, since the optionals are dereferenced next.
    ASSERT_TRUE(first && second);
    // QSet::intersect changes the set it is called on and returns it, so after this line first
    // holds the shared categories and no longer the full list.
    EXPECT_EQ(first->intersect(*second), categoriesNamed(c.shared));
}

// Traced for DocumentAndCode: Document, Links and Tag each occur on one side and drop out;
// Ownership, GroupMembership and Comment remain. For CodingAndProject, { Link, Ownership } and {
// Project, Comment } have nothing in common, so the result is an empty set although both objects
// are inspectable.
const SharedCase sharedCases[] = {
    { "DocumentAndCode",
      "VKTDocument",
      "VKTTag",
      { u"Ownership"_s, u"GroupMembership"_s, u"Comment"_s } },
    { "DocumentAndProject", "VKTDocument", "VKTProject", { u"Comment"_s } },
    { "QuotationAndUser", "VKTQuotation", "VKTUser", { u"Ownership"_s, u"Comment"_s } },
    { "CodingAndCodeCodeLink",
      "VKTTagQuotationLink",
      "VKTTagTagLink",
      { u"Link"_s, u"Ownership"_s } },
    { "CodingAndProject", "VKTTagQuotationLink", "VKTProject", {} },
};

INSTANTIATE_TEST_SUITE_P(Selections, SharedInspectorCategories, ::testing::ValuesIn(sharedCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(InspectedObjectStore, NothingAndPlainObjectsAreNotInspectable)
{
    EXPECT_EQ(VKTInspectedObject::inspectorCategories(nullptr), std::nullopt);
    // An object that is no managed object and so belongs to no model class.
    Platform::Object plain;
    EXPECT_EQ(VKTInspectedObject::inspectorCategories(&plain), std::nullopt);
}

TEST_F(InspectedObjectStore, AssociationAnswersItsTargetsCategories)
{
    Platform::ManagedObject *memo = make(u"VKTMemo"_s);
    // The memo is the source and a code the target. The expected set has Tag and no Memo, which
    // shows that the source adds nothing of its own.
    const VKTEntityAssociation toCode(memo, make(u"VKTTag"_s));
    EXPECT_EQ(VKTInspectedObject::inspectorCategories(&toCode),
              categoriesNamed(
                  { u"Tag"_s, u"Ownership"_s, u"Links"_s, u"GroupMembership"_s, u"Comment"_s }));
    // The target's missing answer is passed on as it is; the inspectable memo at the other end
    // does not stand in for it.
    const VKTEntityAssociation toLayer(memo, make(u"VKTLayer"_s));
    EXPECT_EQ(VKTInspectedObject::inspectorCategories(&toLayer), std::nullopt);
}

struct DirectedCase
{
    const char *name;
    bool agreementMode;
    bool coding; // a code-quotation link, else a code-code link
    bool fromCode; // seen from the code, else from the other end
    bool withDirectedLink;
};

class DirectedLinkCategories : public InspectedObjectStore,
                               public ::testing::WithParamInterface<DirectedCase>
{
};

// Builds one link in a project of the wanted mode, looks at it from the wanted end, and expects
// the target's categories plus, for a coding in agreement mode, DirectedLink.
TEST_P(DirectedLinkCategories, DirectedLinkOnlyForCodingsInAgreementMode)
{
    const DirectedCase &c = GetParam();
    auto *project = VKTProject::insertInManagedObjectContext(context());
    project->setInIntercoderAgreementMode(c.agreementMode);
    const auto [tag, quotation] = codeAndQuotation(project);
    // The end opposite the code: the quotation for a coding, a second code of the same project for
    // a code-code link.
    Platform::ManagedObject *other = quotation;
    if (!c.coding) {
        auto *otherTag = VKTTag::insertInManagedObjectContext(context());
        otherTag->setProject(project);
        other = otherTag;
    }
    VKTLink *stored = link(c.coding ? VKTLinkTypeTagQuotation : VKTLinkTypeTagTag, tag, other);
    ASSERT_NE(stored, nullptr);
    // The argument is the end the link is seen from, so the target is the opposite one: seen from
    // the code, a coding's target is the quotation.
    const std::shared_ptr<VKTDirectedLink> directed
        = c.fromCode ? stored->directedLinkForSource(tag) : stored->directedLinkForSource(other);
    // Holds in all rows, including those without the DirectedLink category, so a missing category
    // there comes from the mode or the link type and not from a project that was not found.
    EXPECT_EQ(VKTInspectedObject::projectForDirectedLink(*directed), project);

    // Taken from the target instead of being spelled out, because the class table already fixes
    // those lists. Dereferencing is fine here: the target is a code or a quotation, and both are
    // inspectable.
    QSet<QString> expected = *VKTInspectedObject::inspectorCategories(directed->target());
    if (c.withDirectedLink)
        expected.insert(VKTInspectorCategoryDirectedLink);
    EXPECT_EQ(VKTInspectedObject::inspectorCategories(directed.get()), expected);
}

// Each later row changes one condition of the first: the end, the mode, or the link type.
// CodingSeenFromTheQuotation, for example, has the code as target and expects the code's five
// categories and DirectedLink.
const DirectedCase directedCases[] = {
    { "CodingInAgreementMode", true, true, true, true },
    { "CodingSeenFromTheQuotation", true, true, false, true },
    { "CodingOutsideAgreementMode", false, true, true, false },
    { "CodeCodeLinkInAgreementMode", true, false, true, false },
};

INSTANTIATE_TEST_SUITE_P(Links, DirectedLinkCategories, ::testing::ValuesIn(directedCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(InspectedObjectStore, DirectedLinkWithoutProjectCountsAsOutsideAgreementMode)
{
    auto *project = VKTProject::insertInManagedObjectContext(context());
    // The mode is on, and the code keeps this project when the quotation loses its layer. If the
    // project were looked up at the target end it would be found and DirectedLink would appear, so
    // the test also fixes that the source end is asked.
    project->setInIntercoderAgreementMode(true);
    auto [tag, quotation] = codeAndQuotation(project);
    // A quotation outside any layer has no project to ask.
    quotation->setLayer(nullptr);
    VKTLink *coding = link(VKTLinkTypeTagQuotation, tag, quotation);
    const std::shared_ptr<VKTDirectedLink> fromQuotation = coding->directedLinkForSource(quotation);
    EXPECT_EQ(VKTInspectedObject::projectForDirectedLink(*fromQuotation), nullptr);
    EXPECT_EQ(VKTInspectedObject::inspectorCategories(fromQuotation.get()),
              VKTInspectedObject::inspectorCategories(tag));
}

// Only codes, documents, memos and quotations lead to a project: a coding whose source is a layer
// or a network of a project in agreement mode (a damaged or hand-made graph) has none, so it
// shows only what its target shows.
TEST_F(InspectedObjectStore, ADirectedLinkFromALayerOrANetworkHasNoProject)
{
    auto *project = VKTProject::insertInManagedObjectContext(context());
    project->setInIntercoderAgreementMode(true);
    const auto [tag, quotation] = codeAndQuotation(project);
    Platform::ManagedObject *network = make(u"VKTNetwork"_s);
    // The network does have a project, in agreement mode. The null expected below is therefore due
    // to the kind of the source, not to an unset relationship.
    network->setToOne(u"project"_s, project);
    // The cast gives both list elements one type, which a braced list in a range-for needs. The
    // trace names the source's entity, as a failure would otherwise not tell which round it came
    // from.
    for (Platform::ManagedObject *source :
         { static_cast<Platform::ManagedObject *>(quotation->layer()), network }) {
        SCOPED_TRACE(source->entity().name().toStdString());
        VKTLink *coding = link(VKTLinkTypeTagQuotation, source, quotation);
        ASSERT_NE(coding, nullptr);
        // Seen from its source end (a layer is no entity, so it is not even answered as the
        // source).
        const auto directed = std::make_shared<VKTDirectedLink>(coding, true);
        // Confirms that the flag passed above means the source end: the quotation is what the link
        // leads to.
        ASSERT_EQ(directed->target(), quotation);
        EXPECT_EQ(VKTInspectedObject::projectForDirectedLink(*directed), nullptr);
        EXPECT_EQ(VKTInspectedObject::inspectorCategories(directed.get()),
                  VKTInspectedObject::inspectorCategories(quotation));
    }
}

// A kept selection outlives what it holds: a directed link whose coding is deleted and saved, then
// let go by the context, answers no project and no category.
TEST_F(InspectedObjectStore, ADirectedLinkOfAGoneCodingHasNoCategories)
{
    auto *project = VKTProject::insertInManagedObjectContext(context());
    project->setInIntercoderAgreementMode(true);
    const auto [tag, quotation] = codeAndQuotation(project);
    VKTLink *coding = link(VKTLinkTypeTagQuotation, tag, quotation);
    // Taken while the coding still exists; it is the one object of this test that is used after
    // the reset.
    const std::shared_ptr<VKTDirectedLink> directed = coding->directedLinkForSource(quotation);
    // Saved once with the coding in it, so that the deletion below removes a stored object and not
    // one that was merely inserted.
    ASSERT_TRUE(context()->save());
    context()->deleteObject(coding);
    ASSERT_TRUE(context()->save());
    // From here on the pointers to the project, code, quotation and coding must not be used; the
    // checks go through the directed link alone.
    context()->reset();

    EXPECT_EQ(directed->target(), nullptr);
    EXPECT_EQ(VKTInspectedObject::projectForDirectedLink(*directed), nullptr);
    const std::optional<QSet<QString>> categories
        = VKTInspectedObject::inspectorCategories(directed.get());
    // Both no value and an empty set are accepted, as neither leaves a category to show.
    EXPECT_TRUE(!categories || categories->isEmpty());
}

} // namespace
