// The report nodes of real stores: the reported entities (selection, filter, all), the top nodes
// ungrouped and grouped with their count nodes, and the related lists the ticked options
// expand, down to the empty list.

#include "ProjectDataFixture.h"

#include "ReportOptionLookup.h"

#include "Exports/Reports/VKTReportOptionTree.h"
#include "Exports/VKTReportInfo.h"
#include "Exports/VKTWorkbookCells.h"
#include "Interface/NSArray+VKTGrouping.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Presentation/VKTQuotation+VKTView.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTQueryModelHooks.h"

using namespace Qt::StringLiterals;
using namespace ReportTest;

namespace {

// A node as a line per node, indented by depth: its entity's name or its title, and its infos
// in hexadecimal when it has any; a directed link shows its target's name after "->".
void outline(const QList<VKTReportNode> &nodes, int depth, QStringList &lines)
{
    for (const VKTReportNode &node : nodes) {
        QString line = QString(depth * 2, u' ');
        if (node.entity())
            line += node.entity()->valueForKey(u"name"_s).toString();
        else if (node.directedLink())
            line += u"-> "_s
                + dynamic_cast<VKTEntity *>(node.directedLink()->target())
                      ->valueForKey(u"name"_s)
                      .toString();
        else
            line += node.title();
        if (node.infos())
            line += u" [%1]"_s.arg(node.infos(), 0, 16);
        lines.append(line);
        outline(node.childNodes(), depth + 1, lines);
    }
}

QStringList outline(const std::optional<QList<VKTReportNode>> &nodes)
{
    QStringList lines;
    if (nodes)
        outline(*nodes, 0, lines);
    return lines;
}

class ReportNodes : public ExportsTest::ProjectDataFixture
{
protected:
    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        ProjectDataFixture::SetUp();
    }
    VKTEntity *entity(const QString &kind, const QString &name)
    {
        return dynamic_cast<VKTEntity *>(named(kind, name));
    }
    // Two documents with three quotations: "Q1" coded Anger and Joy, "Q2" coded Joy, "Q3"
    // uncoded (in the second document).
    void makeCodedProject()
    {
        const QString html
            = u"<html><body><p id=\"1\">Some words to quote here.</p></body></html>"_s;
        const auto table = tableFor(html);
        interview = textDocument(html);
        other = textDocument(html);
        q1 = quotation(interview, *textLocator(*table, 0, 4));
        q2 = quotation(interview, *textLocator(*table, 5, 5));
        q3 = quotation(other, *textLocator(*table, 11, 2));
        q1->setName(u"Q1"_s);
        q2->setName(u"Q2"_s);
        q3->setName(u"Q3"_s);
        anger = entity(u"Tag"_s, u"Anger"_s);
        joy = entity(u"Tag"_s, u"Joy"_s);
        code(anger, q1);
        code(joy, q1);
        code(joy, q2);
        stores.project()->processPendingChanges();
    }
    QList<VKTEntity *> all(const VKTResultType &type,
                           const QList<VKTConcreteEntityFilterPointer> &filters = {})
    {
        return VKTReportOptionTree::currentEntities(std::nullopt, type, nullptr, filters, {},
                                                    stores.project());
    }

    // The group nodes of \a entities, each "group: members" in order, expected equal to what
    // grouping them by the grouping's key path gives.
    QStringList expectGroupsAsTheKeyReads(const QList<VKTEntity *> &entities,
                                          const VKTResultType &type, VKTEntityGrouping grouping)
    {
        const auto name = [](Platform::Object *object) {
            return object ? object->valueForKey(u"name"_s).toString() : u"(none)"_s;
        };
        VKTReportOptionTree tree(type);
        tree.setGrouping(grouping);
        const VKTReportOptionTree::Snapshot taken = tree.snapshot();
        const auto nodes = VKTReportOptionTree::reportNodesForEntities(
            entities, grouping, type, *taken.entityOption, taken.groupingOption.get());
        EXPECT_TRUE(nodes);
        QStringList made;
        for (const VKTReportNode &node : nodes.value_or(QList<VKTReportNode>())) {
            QStringList members;
            const VKTReportNode counted = node.childNodes().value(0);
            for (const VKTReportNode &member : counted.childNodes())
                members.append(name(member.entity()));
            made.append(name(node.entity()) + u": "_s + members.join(u", "_s));
        }

        const QList<VKTObjectGroup> groups = VKTGrouping::groupsByKeyPath(
            QList<Platform::Object *>(entities.cbegin(), entities.cend()),
            VKTEntityGroupings::keyPathForGrouping(grouping, type, true),
            VKTEntityGroupings::sortDescriptorsForGrouping(grouping, type)
                .value_or(QList<Platform::SortDescriptor>()));
        QStringList read;
        for (const VKTObjectGroup &each : groups) {
            QStringList members;
            for (Platform::Object *member : each.objects)
                members.append(name(member));
            read.append(name(Platform::objectCast<Platform::Object>(each.object)) + u": "_s
                        + members.join(u", "_s));
        }
        EXPECT_EQ(made, read);
        return made;
    }

    VKTDocument *interview = nullptr;
    VKTDocument *other = nullptr;
    VKTQuotation *q1 = nullptr, *q2 = nullptr, *q3 = nullptr;
    VKTEntity *anger = nullptr, *joy = nullptr;
};

} // namespace

// No entities give no nodes, grouped or not.
TEST_F(ReportNodes, NoEntitiesGiveNoNodes)
{
    VKTReportOptionTree tree(quotations);
    tree.setGrouping(2);
    EXPECT_FALSE(VKTReportOptionTree::reportNodesForEntities({}, 0, quotations,
                                                             *tree.entityOption(), nullptr));
    EXPECT_FALSE(VKTReportOptionTree::reportNodesForEntities(
        {}, 2, quotations, *tree.entityOption(), tree.groupingOption().get()));
}

// The selection as it stands now, in its order, one entity deleted meanwhile; without one,
// every entity or the filter term's result in the default order, narrowed only by concrete
// filters of the same type.
TEST_F(ReportNodes, ReportedEntities)
{
    VKTEntity *cedar = entity(u"Tag"_s, u"Cedar"_s);
    VKTEntity *ash = entity(u"Tag"_s, u"Ash"_s);
    VKTEntity *birch = entity(u"Tag"_s, u"Birch"_s);
    Platform::ManagedObject *trees = group(u"Trees"_s, 8, u"includedTags"_s, { cedar, birch });
    stores.project()->processPendingChanges();
    const QList<Platform::ObjectID> selection { cedar->objectID(), ash->objectID(),
                                                birch->objectID() };
    stores.project()->deleteObject(ash);
    stores.project()->processPendingChanges();

    EXPECT_EQ(
        VKTReportOptionTree::currentEntities(selection, codes, nullptr, {}, {}, stores.project()),
        (QList<VKTEntity *> { cedar, birch }));
    EXPECT_EQ(all(codes), (QList<VKTEntity *> { birch, cedar }));
    // An empty selection is no selection.
    EXPECT_EQ(VKTReportOptionTree::currentEntities(QList<Platform::ObjectID>(), codes, nullptr, {},
                                                   {}, stores.project()),
              (QList<VKTEntity *> { birch, cedar }));

    VKTEntity *lone = entity(u"Tag"_s, u"Alder"_s);
    stores.project()->processPendingChanges();
    const VKTEntityFilterPointer filter = VKTEntityFilter::make(
        { dynamic_cast<VKTEntity *>(trees) }, codeGroups, VKTEntityFilterModeAny);
    EXPECT_EQ(all(codes, { filter->concreteEntityFilterForResultType(documents) }),
              (QList<VKTEntity *> { lone, birch, cedar }));
    EXPECT_EQ(all(codes, { filter->concreteEntityFilterForResultType(codes) }),
              (QList<VKTEntity *> { birch, cedar }));
    // Descending by name.
    EXPECT_EQ(VKTReportOptionTree::currentEntities(std::nullopt, codes, nullptr, {},
                                                   { Platform::SortDescriptor(u"name"_s, false) },
                                                   stores.project()),
              (QList<VKTEntity *> { cedar, birch, lone }));

    // As the preview work looks them up: in a private child of the project's context, an
    // entity not yet saved among them.
    VKTEntity *fresh = entity(u"Tag"_s, u"Fresh"_s);
    stores.project()->processPendingChanges();
    auto worker = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    worker->setParentContext(stores.project()->shared_from_this());
    QStringList names;
    worker->performAndWait([&] {
        for (VKTEntity *found : VKTReportOptionTree::currentEntities(
                 QList<Platform::ObjectID> { fresh->objectID(), ash->objectID(),
                                             cedar->objectID() },
                 codes, nullptr, {}, {}, worker.get())) {
            EXPECT_EQ(found->managedObjectContext(), worker.get());
            names.append(found->valueForKey(u"name"_s).toString());
        }
    });
    EXPECT_EQ(names, (QStringList { u"Fresh"_s, u"Cedar"_s }));

    // A filter query term: its valid result in the default order, narrowed by the concrete
    // filters of the reported type.
    const auto identity = [](VKTEntity *entity) {
        VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
        term->setResultType(codes);
        term->setOperation(VKTComputationQueryOperationIdentity);
        term->setEntity(entity);
        return term;
    };
    VKTEphemeralQueryTermPointer either = VKTEphemeralQueryTerm::make();
    either->setResultType(codes);
    either->setOperation(VKTComputationQueryOperationSetUnion);
    either->setSubTerms({ identity(cedar), identity(lone) });
    EXPECT_EQ(
        VKTReportOptionTree::currentEntities(std::nullopt, codes, either, {}, {}, stores.project()),
        (QList<VKTEntity *> { lone, cedar }));
    EXPECT_EQ(VKTReportOptionTree::currentEntities(
                  std::nullopt, codes, either,
                  { filter->concreteEntityFilterForResultType(codes),
                    filter->concreteEntityFilterForResultType(documents) },
                  {}, stores.project()),
              QList<VKTEntity *> { cedar });
}

// Quotations in their default order come out as a sort by their "sortableObject" keys puts
// them: by document number, then by their own number, both as numbers; a quotation without layer
// or of a document without number as document 0; equal keys in the order fetched or given;
// deleted ones left out; documents renumbered since the last report in their new places. Any
// other order, or a list that is not all quotations, takes the keys.
TEST_F(ReportNodes, QuotationsInTheirDefaultOrderSortAsTheirKeysRead)
{
    const QString html = u"<html><body><p id=\"1\">Some words to quote here.</p></body></html>"_s;
    const auto table = tableFor(html);
    VKTDocument *first = textDocument(html); // number 1, with a second layer
    VKTDocument *second = textDocument(html); // number 2
    VKTDocument *unnumbered = textDocument(html);
    unnumbered->setValue(u"number"_s, QVariant());
    auto *extraLayer = VKTLayer::insertInManagedObjectContext(stores.project());
    extraLayer->setDocument(first);
    const auto make = [&](VKTDocument *document, const QString &name, const QVariant &number) {
        VKTQuotation *made = quotation(document, *textLocator(*table, 0, 4));
        made->setName(name);
        made->setValue(u"number"_s, number);
        return made;
    };
    make(second, u"2:5 first"_s, 5);
    make(first, u"1:10"_s, 10);
    make(first, u"1:2 other layer"_s, 2)->setLayer(extraLayer);
    make(second, u"2:5 second"_s, 5);
    make(first, u"no layer 3"_s, 3)->setLayer(nullptr);
    make(unnumbered, u"unnumbered 1"_s, 1);
    make(second, u"no number"_s, QVariant());
    VKTQuotation *gone = make(first, u"deleted"_s, 1);
    stores.project()->processPendingChanges();
    stores.project()->deleteObject(gone);
    stores.project()->processPendingChanges();

    const auto names = [](const QList<VKTEntity *> &entities) {
        QStringList result;
        for (VKTEntity *entity : entities)
            result.append(entity->valueForKey(u"name"_s).toString());
        return result;
    };
    const QStringList ascending { u"unnumbered 1"_s, u"no layer 3"_s, u"1:2 other layer"_s,
                                  u"1:10"_s,         u"no number"_s,  u"2:5 first"_s,
                                  u"2:5 second"_s };
    const QList<VKTEntity *> reported = all(quotations);
    EXPECT_EQ(names(reported), ascending);

    // The same list through the keys: shuffled first, so that ties show the order given.
    QList<Platform::ManagedObject *> given(reported.crbegin(), reported.crend());
    const Platform::SortDescriptor byKey(u"sortableObject"_s);
    const auto throughKeys = [](const QList<Platform::ManagedObject *> &objects,
                                const QList<Platform::SortDescriptor> &order) {
        QList<VKTEntity *> result;
        for (Platform::ManagedObject *object : VKTWorkbookCells::sorted(objects, order))
            result.append(dynamic_cast<VKTEntity *>(object));
        return result;
    };
    const std::optional<QList<Platform::ManagedObject *>> direct
        = VKTQuotationView::sortedBySortableObject(given);
    ASSERT_TRUE(direct);
    EXPECT_EQ(*direct, VKTWorkbookCells::sorted(given, { byKey }));
    QStringList directNames;
    for (Platform::ManagedObject *object : *direct)
        directNames.append(object->valueForKey(u"name"_s).toString());
    EXPECT_EQ(directNames.mid(5), (QStringList { u"2:5 second"_s, u"2:5 first"_s }));

    struct Case
    {
        const char *what;
        QList<Platform::SortDescriptor> order;
    };
    const QList<Case> cases {
        { "default", {} },
        { "the key asked for", { byKey } },
        { "descending", { Platform::SortDescriptor(u"sortableObject"_s, false) } },
        { "by name", { Platform::SortDescriptor(u"name"_s) } },
        { "key, then name", { byKey, Platform::SortDescriptor(u"name"_s, false) } },
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        const QList<Platform::ManagedObject *> fetched(reported.cbegin(), reported.cend());
        EXPECT_EQ(VKTReportOptionTree::currentEntities(std::nullopt, quotations, nullptr, {},
                                                       each.order, stores.project()),
                  throughKeys(fetched, each.order.isEmpty() ? QList { byKey } : each.order));
    }

    // Documents renumbered between two reports: the second reads the new numbers.
    first->setValue(u"number"_s, 3);
    second->setValue(u"number"_s, 1);
    stores.project()->processPendingChanges();
    const QList<VKTEntity *> renumbered = all(quotations);
    EXPECT_EQ(names(renumbered),
              (QStringList { u"unnumbered 1"_s, u"no layer 3"_s, u"no number"_s, u"2:5 first"_s,
                             u"2:5 second"_s, u"1:2 other layer"_s, u"1:10"_s }));
    const QList<Platform::ManagedObject *> again(renumbered.cbegin(), renumbered.cend());
    EXPECT_EQ(throughKeys(again, { byKey }), renumbered);

    // Not all quotations: none, and the report sorts them through their keys.
    QList<Platform::ManagedObject *> mixed = given;
    mixed.append(named(u"Tag"_s, u"A code"_s));
    EXPECT_FALSE(VKTQuotationView::sortedBySortableObject(mixed));
    QList<Platform::ManagedObject *> withNull = given;
    withNull.insert(1, nullptr);
    EXPECT_FALSE(VKTQuotationView::sortedBySortableObject(withNull));
}

// Ungrouped: a node per entity with the root's information set; a ticked list without ticked
// children adds its bit, one with a ticked child becomes a caption node over the related
// entities (directed links for the coding), the empty list "0 …" without colon or children.
TEST_F(ReportNodes, RelatedListsTheTicksExpand)
{
    makeCodedProject();
    VKTReportOptionTree tree(documents);
    const OptionPointer quotationList
        = optionTitled(tree.entityOption()->options(), u"Quotations"_s);
    const OptionPointer codeList = optionTitled(tree.entityOption()->options(), u"Codes"_s);
    tree.selectOption(codeList, true);
    const OptionPointer coding = optionTitled(quotationList->options(), u"Coding"_s);
    tree.selectOption(optionTitled(coding->options(), u"Comments"_s), true);
    tree.selectOption(optionTitled(quotationList->options(), u"Content"_s), true);

    const VKTReportOptionTree::Snapshot taken = tree.snapshot();
    const auto nodes = VKTReportOptionTree::reportNodesForEntities(all(documents), 0, documents,
                                                                   *taken.entityOption, nullptr);
    EXPECT_EQ(outline(nodes),
              (QStringList { u"Interview 1 [11]"_s, u"  2 Quotations:"_s, u"    Q1 [1000]"_s,
                             u"      2 Coding:"_s, u"        -> Anger [800]"_s,
                             u"        -> Joy [800]"_s, u"    Q2 [1000]"_s, u"      1 Coding:"_s,
                             u"        -> Joy [800]"_s, u"Interview 2 [11]"_s, u"  1 Quotations:"_s,
                             u"    Q3 [1000]"_s, u"      0 Coding"_s }))
        << outline(nodes).join(u'\n').toStdString();
}

// Lists of one relationship number under different entity types, and different lists under
// one type, keep their own titles: a document's codes and quotations, each code's documents
// ("Used In Documents") beside each quotation's document ("In Document").
TEST_F(ReportNodes, ListsOfOneTypeOrOneRelationshipKeepTheirTitles)
{
    makeCodedProject();
    VKTReportOptionTree tree(documents);
    const OptionPointer quotationList
        = optionTitled(tree.entityOption()->options(), u"Quotations"_s);
    const OptionPointer codeList = optionTitled(tree.entityOption()->options(), u"Codes"_s);
    const OptionPointer inDocument = optionTitled(quotationList->options(), u"In Document"_s);
    const OptionPointer usedIn = optionTitled(codeList->options(), u"Used In Documents"_s);
    tree.selectOption(optionTitled(inDocument->options(), u"Comments"_s), true);
    tree.selectOption(optionTitled(usedIn->options(), u"Comments"_s), true);

    const VKTReportOptionTree::Snapshot taken = tree.snapshot();
    const auto nodes = VKTReportOptionTree::reportNodesForEntities(all(documents), 0, documents,
                                                                   *taken.entityOption, nullptr);
    EXPECT_EQ(outline(nodes),
              (QStringList { u"Interview 1 [1]"_s,
                             u"  2 Quotations:"_s,
                             u"    Q1"_s,
                             u"      1 In Document:"_s,
                             u"        Interview 1 [800]"_s,
                             u"    Q2"_s,
                             u"      1 In Document:"_s,
                             u"        Interview 1 [800]"_s,
                             u"  2 Codes:"_s,
                             u"    Anger"_s,
                             u"      1 Used In Documents:"_s,
                             u"        Interview 1 [800]"_s,
                             u"    Joy"_s,
                             u"      1 Used In Documents:"_s,
                             u"        Interview 1 [800]"_s,
                             u"Interview 2 [1]"_s,
                             u"  1 Quotations:"_s,
                             u"    Q3"_s,
                             u"      1 In Document:"_s,
                             u"        Interview 2 [800]"_s,
                             u"  0 Codes"_s }))
        << outline(nodes).join(u'\n').toStdString();
}

// Grouped by codes: a group node per code with the grouping option's set, one count node
// "%lu %@:" and the quotations below it with the root's set; the uncoded quotations under a
// title; a grouping by values that are no entities titles its nodes and gives them no set.
TEST_F(ReportNodes, GroupedWithCountNodes)
{
    makeCodedProject();
    VKTReportOptionTree tree(quotations);
    tree.setGrouping(2);
    tree.selectOption(optionTitled(tree.groupingChildOptions(), u"Comments"_s), true);
    VKTReportOptionTree::Snapshot taken = tree.snapshot();
    auto nodes = VKTReportOptionTree::reportNodesForEntities(
        all(quotations), 2, quotations, *taken.entityOption, taken.groupingOption.get());
    ASSERT_TRUE(nodes);
    const QStringList lines = outline(nodes);
    EXPECT_EQ(
        lines.mid(0, 7),
        (QStringList { u"Anger [800]"_s, u"  1 Quotations:"_s, u"    Q1 [1000]"_s, u"Joy [800]"_s,
                       u"  2 Quotations:"_s, u"    Q1 [1000]"_s, u"    Q2 [1000]"_s }))
        << lines.join(u'\n').toStdString();
    ASSERT_EQ(nodes->size(), 3);
    EXPECT_FALSE(nodes->at(2).entity());
    EXPECT_EQ(nodes->at(2).infos(), 0u);
    EXPECT_FALSE(nodes->at(2).title().isEmpty());
    EXPECT_EQ(lines.mid(8), (QStringList { u"  1 Quotations:"_s, u"    Q3 [1000]"_s }));

    tree.setGrouping(7); // by type of content
    taken = tree.snapshot();
    nodes = VKTReportOptionTree::reportNodesForEntities(
        all(quotations), 7, quotations, *taken.entityOption, taken.groupingOption.get());
    ASSERT_TRUE(nodes);
    ASSERT_EQ(nodes->size(), 1);
    EXPECT_FALSE(nodes->at(0).entity());
    EXPECT_FALSE(nodes->at(0).title().isEmpty());
    EXPECT_EQ(nodes->at(0).infos(), 0u);
    EXPECT_EQ(outline(nodes).mid(1, 1), QStringList { u"  3 Quotations:"_s });
}

// Every grouping by a derived relationship groups as the grouping's key reads the entities:
// the same groups in the same order with the same members, for the entities' own relationships
// (read from their terms) and one further along a path (read through the key).
TEST_F(ReportNodes, DerivedGroupingsGroupAsTheirKeysRead)
{
    makeCodedProject();
    code(anger, q3); // Anger in both documents
    group(u"Feelings"_s, 8, u"includedTags"_s, { anger, joy });
    group(u"Calm"_s, 8, u"includedTags"_s, { joy });
    group(u"Empty"_s, 8, u"includedTags"_s, {});
    group(u"Interviews"_s, 3, u"includedDocuments"_s, { interview });
    stores.project()->processPendingChanges();

    const struct
    {
        VKTResultType type;
        VKTEntityGrouping grouping;
    } rows[] = {
        { quotations, 2 }, // the quotations' codes
        { quotations, 3 }, // their code groups
        { quotations, 6 }, // their documents' groups, through the document
        { documents, 2 }, // the codes used in the documents
        { documents, 6 }, // the documents' groups
        { codes, 3 }, // the codes' groups
        { codes, 5 }, // the documents the codes are used in
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(
            u"%1 by %2"_s.arg(NSStringFromVKTResultType(row.type)).arg(row.grouping).toStdString());
        const QStringList made = expectGroupsAsTheKeyReads(all(row.type), row.type, row.grouping);
        EXPECT_GE(made.size(), 2) << made.join(u" | "_s).toStdString();
    }
}

// The same for the lists a report is made of besides a project's whole set: an entity listed
// twice, groups of codes, a quotation inserted and codings changed since the last processing
// (grouped as the key reads them), and a second report after the change, whose groups follow it.
TEST_F(ReportNodes, DerivedGroupingsFollowDuplicatesPendingObjectsAndChanges)
{
    makeCodedProject();
    group(u"Feelings"_s, 8, u"includedTags"_s, { anger, joy });
    group(u"Calm"_s, 8, u"includedTags"_s, { joy });
    stores.project()->processPendingChanges();

    EXPECT_EQ(expectGroupsAsTheKeyReads({ q2, q1, q2, q3 }, quotations, 2),
              (QStringList { u"Anger: Q1"_s, u"Joy: Q2, Q1, Q2"_s, u"(none): Q3"_s }));
    EXPECT_EQ(expectGroupsAsTheKeyReads(all(codeGroups), codeGroups, 2),
              (QStringList { u"Anger: Feelings"_s, u"Joy: Calm, Feelings"_s }));
    EXPECT_EQ(expectGroupsAsTheKeyReads(all(quotations), quotations, 2),
              (QStringList { u"Anger: Q1"_s, u"Joy: Q1, Q2"_s, u"(none): Q3"_s }));

    // Changed and not yet processed: Q3 coded Anger, a new quotation Q4 coded Joy.
    code(anger, q3);
    const QString html = u"<html><body><p id=\"1\">Other words.</p></body></html>"_s;
    VKTQuotation *q4 = quotation(interview, *textLocator(*tableFor(html), 0, 5));
    q4->setName(u"Q4"_s);
    code(joy, q4);
    expectGroupsAsTheKeyReads({ q1, q2, q3, q4 }, quotations, 2);
    stores.project()->processPendingChanges();
    EXPECT_EQ(expectGroupsAsTheKeyReads({ q4, q3, q2, q1 }, quotations, 2),
              (QStringList { u"Anger: Q3, Q1"_s, u"Joy: Q4, Q2, Q1"_s }));
}
