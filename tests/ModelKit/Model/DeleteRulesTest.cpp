// Delete rules of the project model, checked on the stored rows: every relationship of the
// model gets a fresh owner and member, saved, reopened, the owner deleted, saved and reopened
// again. A member the owner owns is gone; any other member stays, and nothing of it still points
// at the deleted owner. Relationships without an inverse are also checked from the other side:
// deleting their destination clears the reference. The delete actions rely on these rules for
// everything they do not name, so a missing cascade leaves orphans (a link with a nil end, a
// query term without its smart code) and a wrong one deletes live data.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/RelationshipDescription.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// What an owner takes with it. Every relationship not named here is nullified.
const QSet<QString> &cascades()
{
    static const QSet<QString> rules {
        // A document owns its layers, a layer its quotations.
        u"Document.layers"_s,
        u"Layer.quotations"_s,
        // Links never outlive an end.
        u"Memo.linksFromMemos"_s,
        u"Memo.linksToMemos"_s,
        u"Memo.linksToQuotations"_s,
        u"Memo.linksToTags"_s,
        u"Quotation.linksFromMemos"_s,
        u"Quotation.linksFromQuotations"_s,
        u"Quotation.linksFromTags"_s,
        u"Quotation.linksToQuotations"_s,
        u"Tag.linksFromMemos"_s,
        u"Tag.linksFromTags"_s,
        u"Tag.linksToQuotations"_s,
        u"Tag.linksToTags"_s,
        // Nodes showing an entity.
        u"Document.nodes"_s,
        u"EntityGroup.nodes"_s,
        u"Layer.nodes"_s,
        u"Memo.nodes"_s,
        u"Network.nodes"_s,
        u"Quotation.nodes"_s,
        u"Tag.nodes"_s,
        // A network's own nodes.
        u"Network.documentNodes"_s,
        u"Network.entityGroupNodes"_s,
        u"Network.layerNodes"_s,
        u"Network.memoNodes"_s,
        u"Network.networkNodes"_s,
        u"Network.quotationNodes"_s,
        u"Network.tagNodes"_s,
        // Comments.
        u"Document.comments"_s,
        u"EntityGroup.comments"_s,
        u"Layer.comments"_s,
        u"Medium.comments"_s,
        u"Memo.comments"_s,
        u"MemoMemoLink.comments"_s,
        u"MemoQuotationLink.comments"_s,
        u"MemoTagLink.comments"_s,
        u"Network.comments"_s,
        u"Project.comments"_s,
        u"Query.comments"_s,
        u"Quotation.comments"_s,
        u"QuotationQuotationLink.comments"_s,
        u"Relation.comments"_s,
        u"Tag.comments"_s,
        u"TagQuotationLink.comments"_s,
        u"TagTagLink.comments"_s,
        u"User.comments"_s,
        // Query terms: a smart code's, a smart group's and a query's own term, and sub-terms.
        u"Tag.queryTerm"_s,
        u"EntityGroup.queryTerm"_s,
        u"Query.term"_s,
        u"QueryTerm.subTerms"_s,
        // Lists.
        u"WordList.words"_s,
        u"SynchroList.entries"_s,
    };
    return rules;
}

// One relationship's fixture: the object deleted and the one looked at afterwards.
struct Pair
{
    QString rule; // "Entity.relationship"
    const Platform::RelationshipDescription *relationship;
    bool destinationDeleted; // the destination is deleted, the owner checked
    Platform::ObjectID deleted;
    Platform::ObjectID kept;
};

class StoredDeleteRules : public ::testing::Test
{
protected:
    void SetUp() override { plain(); }

    // Extended validations would refuse the bare fixtures (numbers, link ends); the rules do not
    // depend on them.
    void plain() { VKTModel::setUseExtendedValidations(stores.project(), false); }
    VKTManagedObjectContext *context() const { return stores.project(); }

    void saveAndReopen()
    {
        Platform::Error error;
        ASSERT_TRUE(context()->save(&error)) << error.debugDescription().toStdString();
        stores.reopen();
        plain();
    }

    Platform::ManagedObject *stored(const Platform::ObjectID &id)
    {
        Platform::Error error;
        return context()->existingObjectWithID(id, &error);
    }

    qint64 count(const QString &entity)
    {
        Platform::Error error;
        const std::optional<qint64> n = context()->count(Platform::FetchRequest(entity), &error);
        EXPECT_TRUE(n.has_value()) << error.debugDescription().toStdString();
        return n.value_or(-1);
    }

    ModelKitTest::ModelStores stores;
};

void relate(Platform::ManagedObject *owner, const Platform::RelationshipDescription &relationship,
            Platform::ManagedObject *member)
{
    if (relationship.isToMany())
        owner->addToMany(relationship.name(), member);
    else
        owner->setToOne(relationship.name(), member);
    // A comment must belong to exactly one object: one that the relationship leaves without a
    // parent gets a memo of its own.
    for (Platform::ManagedObject *object : { owner, member }) {
        if (object->entityName() != u"Comment"_s)
            continue;
        const QStringList &parents = VKTComment::commentableEntityKeyPaths();
        if (std::none_of(parents.cbegin(), parents.cend(),
                         [object](const QString &key) { return object->toOne(key); }))
            object->setToOne(u"memo"_s, object->managedObjectContext()->insertNewObject(u"Memo"_s));
    }
    // A link only takes a relation of its own kind.
    for (auto [link, relation] : { std::pair { owner, member }, std::pair { member, owner } }) {
        if (auto *typed = dynamic_cast<VKTLink *>(link);
            typed && dynamic_cast<VKTRelation *>(relation))
            relation->setValue(u"relationType"_s, QVariant::fromValue(qint64(typed->linkType())));
    }
    // A group holds members of its item type only.
    for (auto [group, key] : { std::pair { owner, relationship.name() },
                               std::pair { member, relationship.inverseRelationshipName() } }) {
        if (group->entity().name() != u"EntityGroup"_s)
            continue;
        const qint64 itemType = key == u"includedMemos"_s ? 7
            : key == u"includedTags"_s                    ? 8
            : key == u"includedNetworks"_s                ? 12
                                                          : 3;
        group->setValue(u"itemEntityType"_s, QVariant::fromValue(itemType));
    }
}

// A medium must have a document or a successor: each medium the rules insert gets one of its
// own that no rule looks at (a successor with a document when \a checkedKey, the key checked on
// the medium afterwards, is its documents; else a document), so it stays valid whatever goes.
void supportMedium(Platform::ManagedObjectContext *context, Platform::ManagedObject *object,
                   const QString &checkedKey)
{
    if (object->entityName() != u"Medium"_s)
        return;
    Platform::ManagedObject *document = context->insertNewObject(u"Document"_s);
    if (checkedKey != u"documents"_s) {
        document->setToOne(u"medium"_s, object);
        return;
    }
    Platform::ManagedObject *successor = context->insertNewObject(u"Medium"_s);
    successor->setToOne(u"predecessor"_s, object);
    document->setToOne(u"medium"_s, successor);
}

// A query term needs an owner (a smart code, a smart group or a parent term) to be saved; one
// that its fixture leaves without gets a smart code of its own.
void supportQueryTerm(Platform::ManagedObjectContext *context, Platform::ManagedObject *object)
{
    if (object->entityName() != u"QueryTerm"_s)
        return;
    for (const QString &owner : { u"owningTag"_s, u"owningGroup"_s, u"superTerm"_s }) {
        if (!object->toOneObjectID(owner).isNull())
            return;
    }
    context->insertNewObject(u"Tag"_s)->setToOne(u"queryTerm"_s, object);
}

// Whether \a object still refers to anything through \a key (its fixture related it to one
// object only, the deleted one).
bool refersToAnything(const Platform::ManagedObject *object,
                      const Platform::RelationshipDescription &key)
{
    if (!key.isToMany())
        return !object->toOneObjectID(key.name()).isNull();
    return object->toManyCount(key.name()) > 0;
}

TEST_F(StoredDeleteRules, EveryRelationshipCascadesOrNullifiesAsListed)
{
    QList<Pair> pairs;
    QList<std::pair<Platform::ManagedObject *, Platform::ManagedObject *>> objects;
    for (const Platform::EntityDescription *entity : context()->model().entities()) {
        for (const Platform::RelationshipDescription &relationship : entity->relationships()) {
            const QString rule = entity->name() + u'.' + relationship.name();
            // A group or a code that query terms stand for cannot be deleted (EntityGroupsTest,
            // CodesTest: their delete guards); the terms' side is checked through
            // QueryTerm.representedGroup and QueryTerm.representedTag.
            if (rule == u"EntityGroup.usedInQueryTerms"_s || rule == u"Tag.usedInQueryTerms"_s)
                continue;
            const auto add = [&](bool destinationDeleted) {
                Platform::ManagedObject *owner = context()->insertNewObject(entity->name());
                Platform::ManagedObject *member
                    = context()->insertNewObject(relationship.destinationEntityName());
                relate(owner, relationship, member);
                const Platform::RelationshipDescription *inverse
                    = relationship.inverseRelationship();
                supportQueryTerm(context(), owner);
                supportQueryTerm(context(), member);
                supportMedium(context(), destinationDeleted ? member : owner, {});
                supportMedium(context(), destinationDeleted ? owner : member,
                              destinationDeleted ? relationship.name()
                                                 : (inverse ? inverse->name() : QString()));
                pairs.append({ rule, &relationship, destinationDeleted, {}, {} });
                objects.append(destinationDeleted ? std::pair { member, owner }
                                                  : std::pair { owner, member });
            };
            add(false);
            if (!relationship.inverseRelationship())
                add(true);
        }
    }
    Platform::Error error;
    ASSERT_TRUE(context()->save(&error)) << error.debugDescription().toStdString();
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        pairs[i].deleted = objects.at(i).first->objectID();
        pairs[i].kept = objects.at(i).second->objectID();
    }
    objects.clear();
    stores.reopen();
    plain();

    for (const Pair &pair : pairs) {
        Platform::ManagedObject *object = stored(pair.deleted);
        ASSERT_TRUE(object) << pair.rule.toStdString();
        context()->deleteObject(object);
    }
    saveAndReopen();

    for (const Pair &pair : pairs) {
        SCOPED_TRACE(pair.rule.toStdString()
                     + (pair.destinationDeleted ? " (destination deleted)" : ""));
        Platform::ManagedObject *kept = stored(pair.kept);
        if (!pair.destinationDeleted && cascades().contains(pair.rule)) {
            EXPECT_EQ(kept, nullptr) << "an owned object outlived its owner";
            continue;
        }
        ASSERT_NE(kept, nullptr) << "a nullified relationship deleted its other end";
        const Platform::RelationshipDescription *back = pair.destinationDeleted
            ? pair.relationship
            : pair.relationship->inverseRelationship();
        if (back) {
            EXPECT_FALSE(refersToAnything(kept, *back)) << "a reference dangles";
        }
    }
}

TEST_F(StoredDeleteRules, RulesNameRelationshipsOfTheModel)
{
    // A rule for a renamed or dropped relationship would silently test nothing.
    for (const QString &rule : cascades()) {
        const QString entityName = rule.section(u'.', 0, 0);
        const Platform::EntityDescription *entity = context()->model().entityNamed(entityName);
        ASSERT_TRUE(entity) << rule.toStdString();
        EXPECT_TRUE(entity->hasRelationship(rule.section(u'.', 1))) << rule.toStdString();
    }
}

// A document taken out with its whole coding: layer, quotation, the quotation's code link,
// comment and node go; the code, its node and the network stay, without the link.
TEST_F(StoredDeleteRules, DocumentTakesItsCodingWithIt)
{
    Platform::ManagedObject *document = context()->insertNewObject(u"Document"_s);
    Platform::ManagedObject *layer = context()->insertNewObject(u"Layer"_s);
    Platform::ManagedObject *quotation = context()->insertNewObject(u"Quotation"_s);
    Platform::ManagedObject *code = context()->insertNewObject(u"Tag"_s);
    Platform::ManagedObject *coding = context()->insertNewObject(u"TagQuotationLink"_s);
    Platform::ManagedObject *comment = context()->insertNewObject(u"Comment"_s);
    Platform::ManagedObject *network = context()->insertNewObject(u"Network"_s);
    Platform::ManagedObject *node = context()->insertNewObject(u"QuotationNode"_s);
    Platform::ManagedObject *codeNode = context()->insertNewObject(u"TagNode"_s);
    layer->setToOne(u"document"_s, document);
    quotation->setToOne(u"layer"_s, layer);
    coding->setToOne(u"source"_s, code);
    coding->setToOne(u"target"_s, quotation);
    comment->setToOne(u"quotation"_s, quotation);
    node->setToOne(u"representedEntity"_s, quotation);
    node->setToOne(u"network"_s, network);
    codeNode->setToOne(u"representedEntity"_s, code);
    codeNode->setToOne(u"network"_s, network);
    saveAndReopen();

    Platform::Error error;
    const std::optional<QList<Platform::ManagedObject *>> documents
        = context()->fetch(Platform::FetchRequest(u"Document"_s), &error);
    ASSERT_TRUE(documents && documents->size() == 1) << error.debugDescription().toStdString();
    context()->deleteObject(documents->first());
    saveAndReopen();

    for (const QString &gone : { u"Document"_s, u"Layer"_s, u"Quotation"_s, u"TagQuotationLink"_s,
                                 u"Comment"_s, u"QuotationNode"_s })
        EXPECT_EQ(count(gone), 0) << gone.toStdString();
    EXPECT_EQ(count(u"Tag"_s), 1);
    EXPECT_EQ(count(u"TagNode"_s), 1);
    const std::optional<QList<Platform::ManagedObject *>> networks
        = context()->fetch(Platform::FetchRequest(u"Network"_s), &error);
    ASSERT_TRUE(networks && networks->size() == 1);
    EXPECT_EQ(networks->first()->toManyCount(u"quotationNodes"_s), 0);
    EXPECT_EQ(networks->first()->toManyCount(u"tagNodes"_s), 1);
    const std::optional<QList<Platform::ManagedObject *>> codes
        = context()->fetch(Platform::FetchRequest(u"Tag"_s), &error);
    ASSERT_TRUE(codes && codes->size() == 1);
    EXPECT_EQ(codes->first()->toManyCount(u"linksToQuotations"_s), 0);
}

} // namespace
