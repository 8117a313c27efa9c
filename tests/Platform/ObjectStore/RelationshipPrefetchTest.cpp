// Reading relationships of many objects at once: after the prefetch the relationships along the
// key paths are read and the objects reached are loaded, and every object answers what it
// answers without it, pending changes of the context included, for few owners (chunks) and
// many (one read of the whole entity).

#include "ContextFixture.h"

#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContext_p.h"
#include "Platform/ObjectStore/ManagedObject_p.h"
#include "Platform/ObjectStore/RelationshipDescription.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <functional>

using namespace Platform;
using namespace StoreTest;
using namespace Qt::StringLiterals;

namespace {

// The helpers split the work between contexts: makeStore writes and saves through the fixture's
// own context, while the tests read through fresh ones. Objects made in a context are already
// loaded there, so checking them would say nothing about what a prefetch reads.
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
        // Q0 is linked to C0 twice, Q1 to C1 once, and Q2 to C2 and C0, so owners differ in the
        // number of members and one code can occur twice for an owner. With 300 quotations this
        // makes 300 + 150 = 450 links.
        for (int i = 0; i < quotations; ++i) {
            ManagedObject *quotation = make(*context, u"Quotation"_s, u"Q%1"_s.arg(i));
            quotation->setValue(u"number"_s, i);
            link(*context, quotation, codes.at(i % 3));
            if (i % 2 == 0)
                link(*context, quotation, codes.at(0));
        }
        save(*context);
    }
    // Sets just the to-one sides. The quotation's links, which codesOf walks, have to follow from
    // them as the inverse, and that holds for links not yet saved too.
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
        // Sorted by the number and not by the name, since as text Q10 comes before Q2 and
        // positions in the list would no longer match the quotation's index. A failed fetch gives
        // an empty list, so callers check the size.
        FetchRequest request(u"Quotation"_s);
        request.sortDescriptors = { SortDescriptor(u"number"_s, true) };
        return in.fetch(request).value_or(QList<ManagedObject *>());
    }
    // Each quotation's code names, sorted, as the object graph answers them.
    static QStringList codesOf(const QList<ManagedObject *> &quotations)
    {
        // Walking the graph like this reads whatever is not loaded yet. Checks on the loaded state
        // must therefore come before it. Names are sorted because the order of the links carries
        // no meaning, and a link without a code shows as "-", so that it still counts.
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
        // Looks at the private state because asking the object for a value would load it and so
        // change what is being measured.
        const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        return !od->fault || od->prefetched;
    }
    static bool linksRead(ManagedObject *quotation)
    {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(quotation);
        // The fault test comes first and cuts the expression short, so the relationship slot is
        // looked at only for an object that has left the fault state.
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
        // What the prefetch should leave at hand one and two steps beyond the quotations. The
        // links of the quotations themselves are expected to be read in all the cases.
        bool linksLoaded;
        bool codesLoaded;
    };
    // Exactly the threshold, so the last case sits on the boundary where reading switches from
    // chunks of owners to the whole entity. A change of the constant moves the test along with it.
    const int many = int(RelationshipPrefetch::WholeEntityThreshold);
    // The last step of a path decides how deep the rows are loaded. Counting links needs to know
    // which they are but not their rows, "links.code" needs the link rows since they hold the
    // reference to the code, and only a further "name" needs the codes' own rows.
    for (const Case &c :
         { Case { "how many links, in chunks", 300, { u"links.@count"_s }, false, false },
           Case { "through the links to their codes", 300, { u"links.code"_s }, true, false },
           Case { "to the codes' names", 300, { u"links.code.name"_s }, true, true },
           Case { "many: one read of the entity", many, { u"links.code.name"_s }, true, true } }) {
        SCOPED_TRACE(c.name);
        // The context goes before the coordinator, and both go before the store file is removed,
        // so that nothing still uses it. The removal is asserted: if it failed, the quotations of
        // the previous case would be added to this one's. Calling useModel then sets up a new
        // store, and the context that makeStore writes through.
        context.reset();
        coordinator.reset();
        ASSERT_TRUE(QFile::remove(storePath()));
        useModel(objectModel);
        makeStore(c.quotations);

        // The expected answers come from a context of their own. Reading them through the reader
        // would load its objects and hide whether the prefetch did anything.
        auto plain = makeContext();
        const QStringList expected = codesOf(quotationsOf(*plain));

        auto reader = makeContext();
        const QList<ManagedObject *> quotations = quotationsOf(*reader);
        // Guards what follows as well: all_of is true for an empty list, and first() needs at
        // least one element.
        ASSERT_EQ(quotations.size(), c.quotations);
        RelationshipPrefetch::prefetch(*reader, quotations, c.keyPaths);
        EXPECT_TRUE(std::all_of(quotations.cbegin(), quotations.cend(), linksRead));
        ManagedObjectPrivate *first = ManagedObjectPrivate::get(quotations.first());
        const RelationshipSlot &links
            = first->values.relationships.at(first->relationshipIndex(u"links"_s));
        // The first quotation is Q0, which has two links, both to C0. Without members the loop
        // below would pass having checked nothing.
        ASSERT_FALSE(links.members.isEmpty());
        for (ManagedObject *made : links.members) {
            EXPECT_EQ(rowAtHand(made), c.linksLoaded) << "the rows of the links";
            // The code is asked for only when the link's row is expected to be at hand. On other
            // links toOne would itself cause the read that the test wants to see absent.
            if (c.linksLoaded) {
                EXPECT_EQ(rowAtHand(made->toOne(u"code"_s)), c.codesLoaded) << "of their codes";
            }
        }
        // Kept for last, since it walks the whole graph and loads whatever the prefetch left out.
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
    // Made before the links of Q0 have been read here. When the prefetch reads them from the
    // store, it has to add this unsaved link to the two stored ones rather than replace it.
    link(*reader, quotations.at(0), c2);
    FetchRequest linkRequest(u"Link"_s, Predicate::equal(u"quotation.name"_s, u"Q1"_s));
    const QList<ManagedObject *> linksOfQ1
        = reader->fetch(linkRequest).value_or(QList<ManagedObject *>());
    // Q1 has an odd number and so just its link to C1. The assertion also protects first() on the
    // next line.
    ASSERT_EQ(linksOfQ1.size(), 1);
    reader->deleteObject(linksOfQ1.first());
    ManagedObject *fresh = make(*reader, u"Quotation"_s, u"Q10"_s);
    link(*reader, fresh, c2);
    reader->processPendingChanges();
    // Q10 was inserted and not saved, so the prefetch is also handed an owner for which the store
    // has no row.
    quotations.append(fresh);

    // The same edits in a context that reads everything on first use.
    auto plain = makeContext();
    // The edits are repeated step by step on this context's own objects, because a managed object
    // belongs to the context that fetched it. The two contexts share nothing but the saved store,
    // which neither of them changes.
    QList<ManagedObject *> plainQuotations = quotationsOf(*plain);
    ManagedObject *plainC2 = plain->fetch(codeRequest).value_or(QList<ManagedObject *>()).value(0);
    link(*plain, plainQuotations.at(0), plainC2);
    plain->deleteObject(plain->fetch(linkRequest).value_or(QList<ManagedObject *>()).value(0));
    ManagedObject *plainFresh = make(*plain, u"Quotation"_s, u"Q10"_s);
    link(*plain, plainFresh, plainC2);
    plain->processPendingChanges();
    plainQuotations.append(plainFresh);

    // The second path names no relationship of a quotation. It has to be passed over without
    // disturbing the first path or the answers.
    RelationshipPrefetch::prefetch(*reader, quotations,
                                   { u"links.code.name"_s, u"nothing.at.all"_s });
    EXPECT_EQ(codesOf(quotations), codesOf(plainQuotations));
    // Fixed texts next to the comparison, which alone would also pass if both contexts were wrong
    // in the same way. Q0 keeps C0 twice from the store and gains C2; Q1 lost its only link, so
    // nothing follows the colon.
    EXPECT_EQ(codesOf({ quotations.at(0) }), QStringList({ u"Q0:C0,C0,C2"_s }));
    EXPECT_EQ(codesOf({ quotations.at(1) }), QStringList({ u"Q1:"_s }));
}

namespace {

// Documents D0–D2 with one layer each; quotations Q0–Q11, Q<i> in the layer of D<i % 3>, with a
// code link to C<i % 3> (and to C0 as well for even i) and, for every fourth, a relation link
// without a code; tags T0 and T1 on D0 and D1 (a join table), a list of D2, D0 (ordered); \a extra
// quotations R<i> more in L0, each with a code link to C1.
class PrefetchAnswersTest : public ::testing::Test, public ContextFixture
{
protected:
    using Edit = std::function<void(ManagedObjectContext &)>;

    // Tests start with the small store of twelve quotations. A test that needs a changed or larger
    // one removes the file and calls build itself.
    void SetUp() override { build(0); }
    void build(int extra)
    {
        QList<ManagedObject *> documents, layers, codes;
        for (int d = 0; d < 3; ++d) {
            documents.append(make(*context, u"Document"_s, u"D%1"_s.arg(d)));
            layers.append(make(*context, u"Layer"_s, u"L%1"_s.arg(d)));
            layers.last()->setToOne(u"document"_s, documents.last());
            codes.append(make(*context, u"Code"_s, u"C%1"_s.arg(d)));
        }
        for (int i = 0; i < 12; ++i) {
            ManagedObject *quotation = make(*context, u"Quotation"_s, u"Q%1"_s.arg(i));
            quotation->setValue(u"number"_s, i);
            quotation->setToOne(u"layer"_s, layers.at(i % 3));
            // The name tells which link it is: K4.0 leads to the code of 4 % 3, K4.1 is the
            // additional link to C0, and K4.2 is the relation link without a code. The edits below
            // pick links by these names, so changing the scheme means changing them too. In all
            // there are 12 + 6 + 3 = 21 links.
            const auto link = [&](const QString &entity, ManagedObject *code, int k) {
                ManagedObject *made = make(*context, entity, u"K%1.%2"_s.arg(i).arg(k));
                made->setToOne(u"quotation"_s, quotation);
                made->setToOne(u"code"_s, code);
            };
            link(u"CodeLink"_s, codes.at(i % 3), 0);
            if (i % 2 == 0)
                link(u"CodeLink"_s, codes.at(0), 1);
            if (i % 4 == 0)
                link(u"RelationLink"_s, nullptr, 2);
        }
        for (int t = 0; t < 2; ++t) {
            ManagedObject *tag = make(*context, u"Tag"_s, u"T%1"_s.arg(t));
            // Both tags get both documents, so the join table has rows that share a tag and rows
            // that share a document, while D2 starts without a tag.
            tag->addToMany(u"documents"_s, { documents.at(0), documents.at(1) });
        }
        for (int i = 0; i < extra; ++i) {
            ManagedObject *quotation = make(*context, u"Quotation"_s, u"R%1"_s.arg(i));
            quotation->setToOne(u"layer"_s, layers.at(0));
            ManagedObject *made = make(*context, u"CodeLink"_s, u"KR%1"_s.arg(i));
            made->setToOne(u"quotation"_s, quotation);
            made->setToOne(u"code"_s, codes.at(1));
        }
        ManagedObject *list = make(*context, u"List"_s, u"Li"_s);
        // D2 stands before D0 on purpose: this differs from the order of the names, so a reader
        // that loses the stored order is noticed once members are compared unsorted.
        list->addToMany(u"documents"_s, { documents.at(2), documents.at(0) });
        save(*context);
    }

    // The first match, or null when the fetch fails or finds nothing; the edits use the result
    // unchecked, so the names they ask for must exist. Asking for "Link" also finds the objects
    // made as CodeLink or RelationLink.
    static ManagedObject *named(ManagedObjectContext &in, const QString &entity,
                                const QString &name)
    {
        FetchRequest request(entity, Predicate::equal(u"name"_s, name));
        return in.fetch(request).value_or(QList<ManagedObject *>()).value(0);
    }
    // A new coding named \a name of the quotation and the code of those names, in \a in.
    static ManagedObject *codeLink(ManagedObjectContext &in, const QString &name,
                                   const QString &quotation, const QString &code)
    {
        ManagedObject *made = in.insertNewObject(u"CodeLink"_s);
        made->setValue(u"name"_s, name);
        made->setToOne(u"quotation"_s, named(in, u"Quotation"_s, quotation));
        made->setToOne(u"code"_s, named(in, u"Code"_s, code));
        return made;
    }
    static QList<ManagedObject *> all(ManagedObjectContext &in, const QString &entity)
    {
        FetchRequest request(entity);
        // Sorting by name puts Q10 before Q2, which does no harm: answers of two contexts are
        // compared line by line and only need the same order on both sides.
        request.sortDescriptors = { SortDescriptor(u"name"_s, true) };
        return in.fetch(request).value_or(QList<ManagedObject *>());
    }

    // What the object graph answers along \a path from \a object, members in name order
    // (\a sorted) or in the relationship's own.
    static QString describe(ManagedObject *object, QStringList path, bool sorted = true)
    {
        // A missing to-one ends the path with a word of its own, so a nil code stays visible in
        // the result and is not confused with an empty name.
        if (!object)
            return u"nil"_s;
        if (path.isEmpty())
            return object->value(u"name"_s).toString();
        // The path is taken by value, so each call consumes its own copy and siblings start from
        // the same remainder. For Q0, "links.code.name" goes through K0.0, K0.1 and K0.2 and gives
        // "[C0,C0,nil]".
        const QString head = path.takeFirst();
        const RelationshipDescription *relationship = object->entity().relationshipNamed(head);
        if (!relationship)
            return object->value(head).toString();
        if (!relationship->isToMany())
            return describe(object->toOne(head), path);
        const QList<ManagedObject *> members = object->toMany(head);
        // A count is answered from the members alone, without describing them. Whatever follows
        // "@count" in the path is ignored.
        if (path.value(0) == u"@count"_s)
            return QString::number(members.size());
        QStringList described;
        for (ManagedObject *member : members)
            described.append(describe(member, path, sorted));
        if (sorted)
            described.sort();
        return u'[' + described.join(u',') + u']';
    }
    static QStringList answers(const QList<ManagedObject *> &objects, const QStringList &paths,
                               bool sorted = true)
    {
        QStringList result;
        for (ManagedObject *object : objects) {
            // The object's own name opens the line, followed by one entry per path, so a failed
            // comparison shows which owner and which path differ.
            QStringList line { describe(object, {}) };
            for (const QString &path : paths)
                line.append(describe(object, path.split(u'.'), sorted));
            result.append(line.join(u' '));
        }
        return result;
    }
};

} // namespace

TEST_F(PrefetchAnswersTest, AnswersEqualThoseOfAContextThatReadsOnFirstUse)
{
    const QStringList quotationPaths { u"links.code.name"_s, u"links.@count"_s,
                                       u"layer.document.name"_s, u"links.quotation.name"_s };
    const QStringList documentPaths { u"tags.name"_s, u"lists.name"_s, u"layers.quotations.name"_s,
                                      u"layers.quotations.@count"_s };
    const auto quotationNamed = [](const QString &name) {
        // Returns a function still waiting for its context, since the same edit runs on several
        // contexts and must find each one's own object for the name. The name is captured by value
        // to outlive the call.
        return [name](ManagedObjectContext &in) { return named(in, u"Quotation"_s, name); };
    };
    struct Case
    {
        const char *name;
        QString entity; // of the owners handed over
        QStringList prefetched;
        // Saved by another context after both readers fetched their owners.
        Edit elsewhere;
        // Made in each reader, not saved, before the prefetch.
        Edit here;
        bool twice = false; // every owner twice in the list
        int extra = 0; // quotations more in the store
    };
    // Leaves the readers with owners whose stored state has moved on: Q1 loses its only link, Q2
    // is gone although both readers hold it, K4.1 passes from Q4 to Q5, and K6.0 disappears from
    // under Q6.
    const Edit deletedElsewhere = [&](ManagedObjectContext &in) {
        for (ManagedObject *made : quotationNamed(u"Q1"_s)(in)->toMany(u"links"_s))
            in.deleteObject(made);
        in.deleteObject(quotationNamed(u"Q2"_s)(in));
        named(in, u"Link"_s, u"K4.1"_s)->setToOne(u"quotation"_s, quotationNamed(u"Q5"_s)(in));
        in.deleteObject(named(in, u"Link"_s, u"K6.0"_s));
    };
    // Unsaved edits that the prefetch must not overwrite with stored rows: K0.0 passes from Q0 to
    // Q3, K8.1 loses its code, Q9 gains a link the store does not know, and Q10 loses one that the
    // store still has.
    const Edit changedHere = [&](ManagedObjectContext &in) {
        named(in, u"Link"_s, u"K0.0"_s)->setToOne(u"quotation"_s, quotationNamed(u"Q3"_s)(in));
        named(in, u"Link"_s, u"K8.1"_s)->setToOne(u"code"_s, nullptr);
        codeLink(in, u"K9.new"_s, u"Q9"_s, u"C2"_s);
        in.deleteObject(named(in, u"Link"_s, u"K10.0"_s));
    };
    const QList<Case> cases {
        { "nothing changed", u"Quotation"_s, quotationPaths, {}, {} },
        { "links, an owner's only link and a quotation deleted and a link moved elsewhere",
          u"Quotation"_s,
          quotationPaths,
          deletedElsewhere,
          {} },
        { "unsaved moves, a nil code and a new link here",
          u"Quotation"_s,
          quotationPaths,
          {},
          changedHere },
        { "many owners, changed elsewhere and here", u"Quotation"_s, quotationPaths,
          deletedElsewhere, changedHere, false, int(RelationshipPrefetch::WholeEntityThreshold) },
        { "a relationship read before it changed here",
          u"Quotation"_s,
          quotationPaths,
          {},
          [&](ManagedObjectContext &in) {
              // The links of Q7 are read first, so the slot is already loaded when K11.0 joins it.
              // The prefetch has to keep both K7.0 and K11.0 there, and Q11 is left with no link.
              ManagedObject *q7 = quotationNamed(u"Q7"_s)(in);
              (void)q7->toMany(u"links"_s);
              named(in, u"Link"_s, u"K11.0"_s)->setToOne(u"quotation"_s, q7);
          } },
        { "a layer moved elsewhere and here, its quotations with it", u"Quotation"_s,
          quotationPaths,
          [&](ManagedObjectContext &in) {
              named(in, u"Layer"_s, u"L1"_s)
                  ->setToOne(u"document"_s, named(in, u"Document"_s, u"D2"_s));
          },
          [&](ManagedObjectContext &in) {
              quotationNamed(u"Q0"_s)(in)->setToOne(u"layer"_s, nullptr);
              quotationNamed(u"Q3"_s)(in)->setToOne(u"layer"_s, named(in, u"Layer"_s, u"L2"_s));
          } },
        { "join-table, ordered and nested to-manys of documents", u"Document"_s, documentPaths,
          [&](ManagedObjectContext &in) {
              named(in, u"Tag"_s, u"T1"_s)
                  ->removeFromToMany(u"documents"_s, named(in, u"Document"_s, u"D0"_s));
          },
          [&](ManagedObjectContext &in) {
              named(in, u"Tag"_s, u"T0"_s)
                  ->addToMany(u"documents"_s, named(in, u"Document"_s, u"D2"_s));
              quotationNamed(u"Q4"_s)(in)->setToOne(u"layer"_s, named(in, u"Layer"_s, u"L0"_s));
          } },
        { "every owner twice",
          u"Quotation"_s,
          quotationPaths,
          {},
          [&](ManagedObjectContext &in) {
              // Q6 has K6.0 and K6.1 and gains K5.0, so its count has to be 3. Being handed over
              // twice must not add a member a second time.
              named(in, u"Link"_s, u"K5.0"_s)
                  ->setToOne(u"quotation"_s, quotationNamed(u"Q6"_s)(in));
          },
          true },
        { "hostile key paths",
          u"Quotation"_s,
          { u""_s, u"."_s, u".."_s, u"links..code.name"_s, u"@count"_s, u"links.@count.code.name"_s,
            u"name.links"_s, u"unknown.links.code"_s, u"links.nothing.name"_s, u"layer.@count"_s,
            u"links.code.links.quotation.layer.document.tags.name"_s, u"links.\"pk\"; DROP"_s },
          {},
          [&](ManagedObjectContext &in) {
              // The odd paths go to the prefetch only; the answers are still compared along the
              // regular ones. Those that begin with a real relationship, such as
              // "links.nothing.name", may still cause its members to be read.
              named(in, u"Link"_s, u"K3.0"_s)
                  ->setToOne(u"quotation"_s, quotationNamed(u"Q2"_s)(in));
          } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        context.reset();
        coordinator.reset();
        ASSERT_TRUE(QFile::remove(storePath()));
        useModel(objectModel);
        build(c.extra);

        auto lazy = makeContext();
        // Both contexts fetch their owners before the other one saves, so they hold objects from
        // the earlier state of the store. Fetched later, they would not contain Q2 after its
        // deletion and the case would lose its point.
        auto reader = makeContext();
        QList<ManagedObject *> lazyOwners = all(*lazy, c.entity);
        QList<ManagedObject *> owners = all(*reader, c.entity);
        ASSERT_EQ(owners.size(), lazyOwners.size());
        if (c.elsewhere) {
            auto other = makeContext();
            c.elsewhere(*other);
            save(*other);
        }
        // Applied to both contexts in the same order, so the prefetch remains the only difference
        // between them. The guards matter because calling an empty std::function throws.
        if (c.here) {
            c.here(*lazy);
            c.here(*reader);
        }
        QList<ManagedObject *> handed = owners;
        if (c.twice)
            handed += owners;
        RelationshipPrefetch::prefetch(*reader, handed, c.prefetched);
        // Read for the owners here: to-manys kept by the members' key column, not the others.
        const auto read = [](const char *name) {
            // Inspects the private state without causing a read, and so has to run before the
            // answers are collected. The key is copied into the inner lambda because that one is
            // returned.
            return [key = QString::fromLatin1(name)](ManagedObject *owner) {
                const ManagedObjectPrivate *od = ManagedObjectPrivate::get(owner);
                return !od->fault && od->values.relationships.at(od->relationshipIndex(key)).loaded;
            };
        };
        if (c.entity == u"Document"_s) {
            EXPECT_TRUE(std::all_of(owners.cbegin(), owners.cend(), read("layers")));
            // Owners are sorted by name, so index 1 is D1. The edits of this case change the tags
            // of D0 and D2, whose slots may be touched for that reason; D1 shows what the prefetch
            // itself does with a join-table relationship.
            EXPECT_FALSE(read("tags")(owners.at(1))); // D1, which no edit touches
            EXPECT_TRUE(std::none_of(owners.cbegin(), owners.cend(), read("lists")));
        } else {
            // With twelve quotations at least ten must have their links read. The allowance leaves
            // room for owners that changed underneath, such as Q2, which another context may have
            // deleted from the store by now.
            EXPECT_GE(std::count_if(owners.cbegin(), owners.cend(), read("links")),
                      owners.size() - 2);
        }
        const QStringList &paths = c.entity == u"Document"_s ? documentPaths : quotationPaths;
        EXPECT_EQ(answers(owners, paths), answers(lazyOwners, paths));
    }
}

// A child reads them through its parent in a few visits: each answers what it answers reading
// on first use (the parent's unsaved changes and deletions, the child's own, a chain of three,
// join-table and ordered to-manys), and the to-manys of the owners are read by then.
TEST_F(PrefetchAnswersTest, AChildContextAnswersWhatItsParentHolds)
{
    const QStringList quotationPaths { u"links.code.name"_s, u"layer.document.name"_s,
                                       u"links.@count"_s, u"links.quotation.name"_s };
    const QStringList documentPaths { u"tags.name"_s, u"lists.name"_s,
                                      u"layers.quotations.name"_s };
    // None of this is saved, so a child that took its values straight from the store would answer
    // with the old names and would still find K1.0 under Q1 instead of Q2.
    const Edit parentEdits = [](ManagedObjectContext &in) {
        named(in, u"Quotation"_s, u"Q0"_s)->setValue(u"name"_s, u"Q0 renamed"_s);
        named(in, u"Link"_s, u"K1.0"_s)
            ->setToOne(u"quotation"_s, named(in, u"Quotation"_s, u"Q2"_s));
        named(in, u"Code"_s, u"C1"_s)->setValue(u"name"_s, u"C1 renamed"_s);
        named(in, u"Document"_s, u"D2"_s)->setValue(u"name"_s, u"D2 renamed"_s);
    };
    // Deletions the store does not know about: Q5 must be missing from the owners the child
    // fetches, and K6.0 from the links of Q6, while K7.parent exists in the parent only.
    const Edit parentDeletions = [](ManagedObjectContext &in) {
        in.deleteObject(named(in, u"Quotation"_s, u"Q5"_s));
        in.deleteObject(named(in, u"Link"_s, u"K6.0"_s));
        codeLink(in, u"K7.parent"_s, u"Q7"_s, u"C2"_s);
        named(in, u"Tag"_s, u"T1"_s)
            ->removeFromToMany(u"documents"_s, named(in, u"Document"_s, u"D0"_s));
    };
    const Edit childEdits = [](ManagedObjectContext &in) {
        named(in, u"Link"_s, u"K0.0"_s)
            ->setToOne(u"quotation"_s, named(in, u"Quotation"_s, u"Q3"_s));
        in.deleteObject(named(in, u"Link"_s, u"K10.0"_s));
        codeLink(in, u"K9.child"_s, u"Q9"_s, u"C0"_s);
        named(in, u"Tag"_s, u"T0"_s)->addToMany(u"documents"_s, named(in, u"Document"_s, u"D2"_s));
    };
    using Concurrency = ManagedObjectContext::ConcurrencyType;
    struct Case
    {
        const char *name;
        QString entity; // of the owners handed over
        QList<Edit> inParent; // unsaved in the parent (the middle context of a chain)
        Edit here; // unsaved in the reading child, before the prefetch
        bool chain = false; // the reader is a child of a child
        Concurrency type = Concurrency::MainQueue;
        QString expectedLine = {};
    };
    // The fixed line can be traced by hand: Q0 is renamed in the parent, its links lead to C0, C0
    // and no code, its layer L0 belongs to D0, it has 3 links, and these lead back to the
    // quotation three times under the new name.
    const QList<Case> cases {
        { "the parent's changes",
          u"Quotation"_s,
          { parentEdits },
          {},
          false,
          Concurrency::MainQueue,
          u"Q0 renamed [C0,C0,nil] D0 3 [Q0 renamed,Q0 renamed,Q0 renamed]"_s },
        { "the parent's deletions and insertions", u"Quotation"_s, { parentDeletions }, {} },
        { "the child's own changes", u"Quotation"_s, { parentEdits }, childEdits },
        { "a chain of three on its own queue",
          u"Quotation"_s,
          { parentEdits, parentDeletions },
          childEdits,
          true,
          Concurrency::PrivateQueue },
        { "join-table and ordered to-manys", u"Document"_s, { parentDeletions }, childEdits },
        // The parent reads the members of owners it does not hold from the store below.
        { "a parent that holds none of the owners", u"Quotation"_s, {}, {} },
        { "a parent that holds none of them, with the child's changes",
          u"Quotation"_s,
          {},
          childEdits },
        { "join-table and ordered to-manys of owners the parent does not hold",
          u"Document"_s,
          {},
          {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList &paths = c.entity == u"Document"_s ? documentPaths : quotationPaths;
        // Contexts that read on first use, and the same with the prefetch.
        QStringList expected, got;
        bool ownersRead = true;
        // Contexts are built anew for both rounds, so unsaved edits of the first round do not leak
        // into the second. Nothing in this test saves, which is why the cases can share one store
        // without rebuilding it.
        for (const bool prefetched : { false, true }) {
            auto root = makeContext();
            auto parent = c.chain ? makeChild(root, Concurrency::MainQueue) : root;
            // Without a chain all edits land in the parent. With a chain and two edits they are
            // spread over two levels, so the child has to combine the root's renamings with the
            // middle context's deletions and its own changes.
            if (!c.chain || c.inParent.size() < 2) {
                for (const Edit &edit : c.inParent)
                    edit(*parent);
            } else {
                c.inParent.first()(*root); // the root's, then the middle context's
                c.inParent.at(1)(*parent);
            }
            parent->processPendingChanges();
            auto child = makeChild(parent, c.type);
            // The child may have a private queue, so its objects are used only inside this call.
            // It blocks until the work is done, which makes capturing the locals by reference
            // sound. An assertion that fails in here leaves the lambda, not the test.
            child->performAndWait([&] {
                if (c.here)
                    c.here(*child);
                child->processPendingChanges();
                // Fetched after the child's edits, so both rounds start from the same pending
                // state and get their owners in the same order.
                const QList<ManagedObject *> owners = all(*child, c.entity);
                ASSERT_FALSE(owners.isEmpty());
                if (!prefetched) {
                    expected = answers(owners, paths);
                    return;
                }
                RelationshipPrefetch::prefetch(*child, owners, paths);
                // The to-many whose members hold the key of their owner. For documents the check
                // is on the layers and leaves out the tags and lists, which are kept in other
                // ways.
                const QString key = c.entity == u"Document"_s ? u"layers"_s : u"links"_s;
                for (ManagedObject *owner : owners) {
                    const ManagedObjectPrivate *od = ManagedObjectPrivate::get(owner);
                    // Stands between the prefetch and the answers: collecting the answers reads
                    // what is missing, and afterwards this would hold whether or not the prefetch
                    // had done its work.
                    if (od->fault
                        || !od->values.relationships.at(od->relationshipIndex(key)).loaded)
                        ownersRead = false;
                }
                got = answers(owners, paths);
            });
        }
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(ownersRead) << "an owner's to-many was left to be read on first use";
        if (!c.expectedLine.isEmpty()) {
            // Searched for anywhere in the result, so the check does not depend on where the
            // renamed quotation sorts.
            EXPECT_TRUE(got.contains(c.expectedLine)) << got.join(u'\n').toStdString();
        }
    }
}

// Around a child's prefetch: what the child read before its parent changed, its own changes
// made after the prefetch, the order of ordered to-manys and a parent on its own queue. The
// child answers as one that reads on first use, with the same steps in the same order.
TEST_F(PrefetchAnswersTest, AChildContextAnswersAsBeforeAfterChangesAroundThePrefetch)
{
    using Concurrency = ManagedObjectContext::ConcurrencyType;
    struct Case
    {
        const char *name;
        QString entity; // of the owners handed over
        QStringList paths;
        // The steps run in a fixed order: the child's reads, the parent's edits, the fetch of the
        // owners, the prefetch if the round has one, the child's edits, then the answers. Only
        // parentEdits is called without a test for being empty, so a new case has to supply it.
        Edit childReads; // in the child, before its parent changes
        Edit parentEdits; // unsaved in the parent, after the child read
        Edit childEdits; // in the child, after the prefetch
        Concurrency parentType = Concurrency::MainQueue;
        Concurrency childType = Concurrency::MainQueue;
        Edit saved = {}; // saved below before the contexts are made
        bool inOrder = false; // members compared in the relationship's order
    };
    const QStringList quotationPaths { u"links.code.name"_s, u"links.quotation.name"_s,
                                       u"links.@count"_s };
    // Gives the child link values and the members of Q1 from before the parent's edits. The
    // prefetch then meets objects already loaded in the child, and has to leave them answering as
    // they would without it.
    const Edit readLinks = [](ManagedObjectContext &in) {
        for (ManagedObject *made : all(in, u"Link"_s))
            (void)made->toOne(u"quotation"_s);
        (void)named(in, u"Quotation"_s, u"Q1"_s)->toMany(u"links"_s);
    };
    // Q1 gives K1.0 away and receives K4.0, so its count stays 1 while the member is another one.
    // A comparison by count alone would miss that, hence the names along the other paths.
    const Edit moveInParent = [](ManagedObjectContext &in) {
        named(in, u"Link"_s, u"K1.0"_s)
            ->setToOne(u"quotation"_s, named(in, u"Quotation"_s, u"Q2"_s));
        named(in, u"Link"_s, u"K4.0"_s)
            ->setToOne(u"quotation"_s, named(in, u"Quotation"_s, u"Q1"_s));
        in.deleteObject(named(in, u"Link"_s, u"K6.1"_s));
    };
    const Edit changeInChild = [](ManagedObjectContext &in) {
        named(in, u"Link"_s, u"K0.0"_s)
            ->setToOne(u"quotation"_s, named(in, u"Quotation"_s, u"Q3"_s));
        in.deleteObject(named(in, u"Link"_s, u"K8.0"_s));
        codeLink(in, u"K9.child"_s, u"Q9"_s, u"C1"_s);
    };
    // Holds the same documents as the first list, so D0 and D2 belong to two ordered to-manys at
    // once. It also brings the number of lists to the two that the size assertion below demands.
    const Edit secondList = [](ManagedObjectContext &in) {
        ManagedObject *other = in.insertNewObject(u"List"_s);
        other->setValue(u"name"_s, u"Lj"_s);
        for (const QString &name : { u"D2"_s, u"D0"_s })
            other->addToMany(u"documents"_s, named(in, u"Document"_s, name));
    };
    // Reads a plain value only, which brings in the lists themselves without asking for their
    // documents.
    const Edit readLists = [](ManagedObjectContext &in) {
        for (ManagedObject *list : all(in, u"List"_s))
            (void)list->value(u"name"_s);
    };
    // D1 goes to the front of both lists, making the order D1, D2, D0 in the parent while the
    // store still has D2, D0.
    const Edit reorderInParent = [](ManagedObjectContext &in) {
        for (const QString &name : { u"Li"_s, u"Lj"_s }) {
            named(in, u"List"_s, name)
                ->insertIntoToMany(u"documents"_s, named(in, u"Document"_s, u"D1"_s), 0);
        }
    };
    // D0 is already a member of the list, so this edit concerns its position. It is made after the
    // prefetch and therefore works on the order the prefetch brought from the parent.
    const Edit reorderInChild = [](ManagedObjectContext &in) {
        ManagedObject *list = named(in, u"List"_s, u"Li"_s);
        list->insertIntoToMany(u"documents"_s, named(in, u"Document"_s, u"D0"_s), 0);
    };
    const QList<Case> cases {
        { "links read by the child, then moved and deleted in the parent",
          u"Quotation"_s,
          quotationPaths,
          readLinks,
          moveInParent,
          {} },
        { "links the child moves, deletes and makes after the prefetch",
          u"Quotation"_s,
          quotationPaths,
          {},
          moveInParent,
          changeInChild },
        { "ordered to-manys read by the child, reordered in the parent, then in the child",
          u"List"_s,
          { u"documents.name"_s },
          readLists,
          reorderInParent,
          reorderInChild,
          Concurrency::MainQueue,
          Concurrency::MainQueue,
          secondList,
          true },
        { "the parent on its own queue", u"Quotation"_s, quotationPaths, readLinks, moveInParent,
          changeInChild, Concurrency::PrivateQueue, Concurrency::MainQueue },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Saved in the store and kept there for the cases that follow, as this test does not
        // rebuild it. The later case asks about quotations and their links, which an additional
        // list does not affect.
        if (c.saved) {
            auto before = makeContext();
            c.saved(*before);
            save(*before);
        }
        QStringList expected, got;
        for (const bool prefetched : { false, true }) {
            auto parent = makeContext(c.parentType);
            auto child = makeChild(parent, c.childType);
            if (c.childReads)
                child->performAndWait([&] { c.childReads(*child); });
            // The parent may have a queue of its own, so its edits run there. The call waits for
            // them, so they are complete before the child fetches.
            parent->performAndWait([&] {
                c.parentEdits(*parent);
                parent->processPendingChanges();
            });
            child->performAndWait([&] {
                const QList<ManagedObject *> owners = all(*child, c.entity);
                ASSERT_GE(owners.size(), 2);
                if (prefetched)
                    RelationshipPrefetch::prefetch(*child, owners, c.paths);
                // Comes after the prefetch, so the members just read must take part in later
                // changes like those read on first use. In the round without a prefetch the edits
                // stand at the same point, to keep the two comparable.
                if (c.childEdits)
                    c.childEdits(*child);
                child->processPendingChanges();
                (prefetched ? got : expected) = answers(owners, c.paths, !c.inOrder);
            });
        }
        // Both lists were filled with the same flag for sorting. In the case that compares the
        // order, members stay as the relationship gives them, and a mere change of sequence is
        // enough to fail here.
        EXPECT_EQ(got, expected);
    }
}
