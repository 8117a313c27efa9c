// Reading relationships of many objects at once: after the prefetch the relationships along the
// key paths are read and the objects reached are loaded, and every object answers what it
// answers without it, pending changes of the context included, for few owners (chunks) and
// many (one read of the whole entity).

#include "ContextFixture.h"

#include "Platform/ObjectStore/ManagedObjectContext_p.h"
#include "Platform/ObjectStore/ManagedObject_p.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

using namespace Platform;
using namespace StoreTest;
using namespace Qt::StringLiterals;

namespace {

class RelationshipPrefetchTest : public ::testing::Test, public ContextFixture
{
protected:
    // \a quotations quotations, each linked to code i % 3, every even one to code 0 as well;
    // saved.
    void makeStore(int quotations)
    {
        QList<ManagedObject *> codes;
        for (int c = 0; c < 3; ++c)
            codes.append(make(*context, u"Code"_s, u"C%1"_s.arg(c)));
        for (int i = 0; i < quotations; ++i) {
            ManagedObject *quotation = make(*context, u"Quotation"_s, u"Q%1"_s.arg(i));
            quotation->setValue(u"number"_s, i);
            link(*context, quotation, codes.at(i % 3));
            if (i % 2 == 0)
                link(*context, quotation, codes.at(0));
        }
        save(*context);
    }
    ManagedObject *link(ManagedObjectContext &in, ManagedObject *quotation, ManagedObject *code)
    {
        ManagedObject *made = make(in, u"CodeLink"_s);
        made->setToOne(u"quotation"_s, quotation);
        made->setToOne(u"code"_s, code);
        return made;
    }
    // The quotations of a fresh context, as faults, by number.
    static QList<ManagedObject *> quotationsOf(ManagedObjectContext &in)
    {
        FetchRequest request(u"Quotation"_s);
        request.sortDescriptors = { SortDescriptor(u"number"_s, true) };
        return in.fetch(request).value_or(QList<ManagedObject *>());
    }
    // Each quotation's code names, sorted, as the object graph answers them.
    static QStringList codesOf(const QList<ManagedObject *> &quotations)
    {
        QStringList all;
        for (ManagedObject *quotation : quotations) {
            QStringList names;
            for (ManagedObject *made : quotation->toMany(u"links"_s)) {
                ManagedObject *code = made->toOne(u"code"_s);
                names.append(code ? code->value(u"name"_s).toString() : u"-"_s);
            }
            names.sort();
            all.append(quotation->value(u"name"_s).toString() + u':' + names.join(u','));
        }
        return all;
    }
    // Whether the object's values are here: loaded, or a fault whose row came with a fetch
    // (it takes it on first use without a read).
    static bool rowAtHand(ManagedObject *object)
    {
        const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        return !od->fault || od->prefetched;
    }
    static bool linksRead(ManagedObject *quotation)
    {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(quotation);
        return !od->fault && od->values.relationships.at(od->relationshipIndex(u"links"_s)).loaded;
    }
};

} // namespace

TEST_F(RelationshipPrefetchTest, ReadsAlongTheKeyPathsAndChangesNoAnswer)
{
    struct Case
    {
        const char *name;
        int quotations;
        QStringList keyPaths;
        bool linksLoaded;
        bool codesLoaded;
    };
    const int many = int(RelationshipPrefetch::WholeEntityThreshold);
    for (const Case &c :
         { Case { "how many links, in chunks", 300, { u"links.@count"_s }, false, false },
           Case { "through the links to their codes", 300, { u"links.code"_s }, true, false },
           Case { "to the codes' names", 300, { u"links.code.name"_s }, true, true },
           Case { "many: one read of the entity", many, { u"links.code.name"_s }, true, true } }) {
        SCOPED_TRACE(c.name);
        context.reset();
        coordinator.reset();
        ASSERT_TRUE(QFile::remove(storePath()));
        useModel(objectModel);
        makeStore(c.quotations);

        auto plain = makeContext();
        const QStringList expected = codesOf(quotationsOf(*plain));

        auto reader = makeContext();
        const QList<ManagedObject *> quotations = quotationsOf(*reader);
        ASSERT_EQ(quotations.size(), c.quotations);
        RelationshipPrefetch::prefetch(*reader, quotations, c.keyPaths);
        EXPECT_TRUE(std::all_of(quotations.cbegin(), quotations.cend(), linksRead));
        ManagedObjectPrivate *first = ManagedObjectPrivate::get(quotations.first());
        const RelationshipSlot &links
            = first->values.relationships.at(first->relationshipIndex(u"links"_s));
        ASSERT_FALSE(links.members.isEmpty());
        for (ManagedObject *made : links.members) {
            EXPECT_EQ(rowAtHand(made), c.linksLoaded) << "the rows of the links";
            if (c.linksLoaded) {
                EXPECT_EQ(rowAtHand(made->toOne(u"code"_s)), c.codesLoaded) << "of their codes";
            }
        }
        EXPECT_EQ(codesOf(quotations), expected);
    }
}

TEST_F(RelationshipPrefetchTest, PendingChangesOfTheContextStay)
{
    makeStore(10);
    auto reader = makeContext();
    QList<ManagedObject *> quotations = quotationsOf(*reader);
    ASSERT_EQ(quotations.size(), 10);
    // Unread relationships that already hold changes here: a new link of Q0, a deleted one of
    // Q1, an inserted quotation with a link of its own.
    FetchRequest codeRequest(u"Code"_s, Predicate::equal(u"name"_s, u"C2"_s));
    ManagedObject *c2 = reader->fetch(codeRequest).value_or(QList<ManagedObject *>()).value(0);
    ASSERT_NE(c2, nullptr);
    link(*reader, quotations.at(0), c2);
    FetchRequest linkRequest(u"Link"_s, Predicate::equal(u"quotation.name"_s, u"Q1"_s));
    const QList<ManagedObject *> linksOfQ1
        = reader->fetch(linkRequest).value_or(QList<ManagedObject *>());
    ASSERT_EQ(linksOfQ1.size(), 1);
    reader->deleteObject(linksOfQ1.first());
    ManagedObject *fresh = make(*reader, u"Quotation"_s, u"Q10"_s);
    link(*reader, fresh, c2);
    reader->processPendingChanges();
    quotations.append(fresh);

    // The same edits in a context that reads everything on first use.
    auto plain = makeContext();
    QList<ManagedObject *> plainQuotations = quotationsOf(*plain);
    ManagedObject *plainC2 = plain->fetch(codeRequest).value_or(QList<ManagedObject *>()).value(0);
    link(*plain, plainQuotations.at(0), plainC2);
    plain->deleteObject(plain->fetch(linkRequest).value_or(QList<ManagedObject *>()).value(0));
    ManagedObject *plainFresh = make(*plain, u"Quotation"_s, u"Q10"_s);
    link(*plain, plainFresh, plainC2);
    plain->processPendingChanges();
    plainQuotations.append(plainFresh);

    RelationshipPrefetch::prefetch(*reader, quotations,
                                   { u"links.code.name"_s, u"nothing.at.all"_s });
    EXPECT_EQ(codesOf(quotations), codesOf(plainQuotations));
    EXPECT_EQ(codesOf({ quotations.at(0) }), QStringList({ u"Q0:C0,C0,C2"_s }));
    EXPECT_EQ(codesOf({ quotations.at(1) }), QStringList({ u"Q1:"_s }));
}
