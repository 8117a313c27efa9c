// Related entities of the reports: one case per documented edge (a document of two layers, a
// quotation without document, a relationship with a result type but no list, links of a memo in
// both directions sorted together, a directed link standing for its target, members of groups),
// and the numbers no kind answers.

#include "../Query/QueryContextFixture.h"

#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "Presentation/VKTEntity+VKTRelatedEntities.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"

using namespace Qt::StringLiterals;

namespace {

// Builds small graphs of entities and asks for the entities related to one of them by a
// relationship number, whose meaning depends on the kind of the object asked. An answer is an
// optional list: no value means that the number gives no list for this object. Each entry holds an
// entity or a directed link standing for its target, and names() flattens both into texts for
// comparison. Result type and title are asked separately, by input type, and needn't exist
// together with a list.
class RelatedEntities : public QueryTest::QueryContextFixture
{
protected:
    void SetUp() override
    {
        // Both sets of hooks go in before the base fixture sets itself up, so they are in place
        // for whatever it creates.
        VKTQueryModelHooks::install();
        VKTPresentationModelHooks::install();
        QueryContextFixture::SetUp();
    }

    void link(VKTLinkType type, const VKTEntity *source, const VKTEntity *target)
    {
        // The link type picks the entity to insert, so one helper serves links between memos and
        // links from memo to code. The argument order sets the direction.
        Platform::ManagedObject *link = project()->insertNewObject(VKTEntityNameFromLinkType(type));
        link->setToOne(u"source"_s, project()->objectWithID(source->objectID()));
        link->setToOne(u"target"_s, project()->objectWithID(target->objectID()));
    }

    VKTMemo *memo(const QString &name)
    {
        auto *memo = VKTMemo::insertInManagedObjectContext(project());
        memo->setName(name);
        return memo;
    }

    static QStringList names(const std::optional<VKTRelatedEntities::RelatedObjects> &related)
    {
        // No value and an empty list both come out as an empty list here, so tests that care about
        // the difference ask has_value(). An entry without an entity must have a directed link, as
        // its target is read; a target that is no VKTEntity shows as a question mark.
        QStringList list;
        for (const auto &object : related.value_or(VKTRelatedEntities::RelatedObjects())) {
            const auto *entity = object.entity
                ? object.entity
                : dynamic_cast<VKTEntity *>(object.directedLink->target());
            list.append(entity ? entity->name() : u"?"_s);
        }
        return list;
    }
};

TEST_F(RelatedEntities, QuotationsOfAllLayersOnceByNumber)
{
    auto *document = VKTDocument::insertInManagedObjectContext(project());
    document->setNumberValue(1);
    // The first layer gets 3 and 4, the second 1 and 2. Only a list merged over both layers and
    // sorted by number gives 1, 2, 3, 4.
    for (const quint64 numbers : { 3u, 1u }) {
        auto *layer = VKTLayer::insertInManagedObjectContext(project());
        layer->setDocument(document);
        for (const quint64 number : { numbers, numbers + 1 }) {
            auto *quotation = VKTQuotation::insertInManagedObjectContext(project());
            quotation->setLayer(layer);
            quotation->setNumberValue(number);
            quotation->setName(QString::number(number));
        }
    }
    const auto related = VKTRelatedEntities::relatedEntitiesForObject(document, 2);
    EXPECT_EQ(names(related), (QStringList { u"1"_s, u"2"_s, u"3"_s, u"4"_s }));
    EXPECT_EQ(VKTRelatedEntities::titleForResultType(
                  VKTResultTypeWithEntityType(VKTEntityTypeDocument), 2),
              u"Quotations"_s);
}

TEST_F(RelatedEntities, QuotationWithoutDocumentHasNoList)
{
    auto *layer = VKTLayer::insertInManagedObjectContext(project());
    auto *quotation = VKTQuotation::insertInManagedObjectContext(project());
    quotation->setLayer(layer);
    // The layer has no document, so there is nothing to lead to: the answer is no list rather than
    // an empty one.
    EXPECT_FALSE(VKTRelatedEntities::relatedEntitiesForQuotation(quotation, 1).has_value());
}

TEST_F(RelatedEntities, CodesOfADocumentByLinksHaveATypeButNoListOrTitle)
{
    auto *document = VKTDocument::insertInManagedObjectContext(project());
    const VKTResultType documents = VKTResultTypeWithEntityType(VKTEntityTypeDocument);
    // Number 7 on a document still names codes as its result type, although list and title are
    // absent. A known type is therefore no proof that a list can be had.
    EXPECT_EQ(VKTRelatedEntities::resultTypeForInputType(documents, 7),
              VKTResultTypeWithEntityType(VKTEntityTypeTag));
    EXPECT_FALSE(VKTRelatedEntities::relatedEntitiesForObject(document, 7).has_value());
    EXPECT_TRUE(VKTRelatedEntities::titleForResultType(documents, 7).isNull());
}

TEST_F(RelatedEntities, LinkedMemosInBothDirectionsSortedTogether)
{
    VKTMemo *centre = memo(u"Centre"_s);
    link(VKTLinkTypeMemoMemo, centre, memo(u"c"_s));
    // This link points at the centre, so its entry must show B and not the centre itself. Listing
    // outgoing links first would give a, c, B, and sorting by character code would put B before a;
    // the expected a, B, c excludes both.
    link(VKTLinkTypeMemoMemo, memo(u"B"_s), centre);
    link(VKTLinkTypeMemoMemo, centre, memo(u"a"_s));
    save();
    const auto related = VKTRelatedEntities::relatedEntitiesForMemo(centre, 6);
    EXPECT_EQ(names(related), (QStringList { u"a"_s, u"B"_s, u"c"_s }));
    for (const auto &object : *related)
        EXPECT_NE(object.directedLink, nullptr);
}

TEST_F(RelatedEntities, DirectedLinkStandsForItsTarget)
{
    VKTMemo *note = memo(u"Note"_s);
    VKTTag *anger = code(u"Anger"_s);
    auto *group = VKTEntityGroup::insertInManagedObjectContext(project());
    group->setName(u"Feelings"_s);
    group->setItemEntityTypeValue(VKTEntityTypeTag);
    group->setIncludedTags({ anger });
    link(VKTLinkTypeMemoTag, note, anger);
    save();
    const VKTLink::DirectedLinks links = note->sortedDirectedLinksToTags();
    // The first link is used below, so the test has to stop if there is none. The list keeps the
    // link alive while its raw pointer is passed on.
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(names(VKTRelatedEntities::relatedEntitiesForObject(links.first().get(), 8)),
              (QStringList { u"Feelings"_s }));
}

TEST_F(RelatedEntities, MembersOfACodeGroupByName)
{
    auto *group = VKTEntityGroup::insertInManagedObjectContext(project());
    group->setItemEntityTypeValue(VKTEntityTypeTag);
    group->setIncludedTags({ code(u"b"_s), code(u"A"_s), code(u"a2"_s) });
    save();
    EXPECT_EQ(names(VKTRelatedEntities::relatedEntitiesForGroup(group, 9)),
              (QStringList { u"A"_s, u"a2"_s, u"b"_s }));
    // For a group, the input type is built from the type of its items, not from the group's own
    // entity type.
    EXPECT_EQ(VKTRelatedEntities::resultTypeForInputType(
                  VKTResultTypeWithItemEntityType(VKTEntityTypeTag), 9),
              VKTResultTypeWithEntityType(VKTEntityTypeTag));
}

TEST_F(RelatedEntities, NumbersNoKindAnswers)
{
    VKTTag *anger = code(u"Anger"_s);
    for (const quint64 relationship : { 0u, 4u, 10u }) {
        EXPECT_FALSE(VKTRelatedEntities::relatedEntitiesForObject(anger, relationship));
        EXPECT_EQ(VKTRelatedEntities::resultTypeForInputType(
                      VKTResultTypeWithEntityType(VKTEntityTypeTag), relationship),
                  VKTResultTypeUnknown);
    }
    // Number 8 does give groups for a code, as the directed link above shows, so here it is the
    // null object that leads to no list.
    EXPECT_FALSE(VKTRelatedEntities::relatedEntitiesForObject(nullptr, 8));
}

} // namespace
