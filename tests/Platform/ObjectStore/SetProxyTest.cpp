// The set proxy of an unordered to-many relationship (mutableSetValueForKey): what each mutation
// announces on the owner and on the inverse ends, what the members are afterwards, and the order
// the typed accessor lists them in.
//
// The announcements are a table over the six mutations, each with a mutation that changes the
// set and one that does not, because observers (lists, navigators, undo) read the change kind and
// the old and new members. Old and new members are listed sorted: a mutation given several
// objects takes them in the given set's order, which carries no meaning.
//
// The order: members added through the proxy come after the earlier ones in the order they were
// added, like addToMany() and the inverse end of a to-one; a removal keeps the rest in their
// order; a mutation that changes nothing leaves the owner unchanged.

#include "ContextFixture.h"
#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/MutableSetProxy.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/Predicate.h"

#include <functional>

using namespace Platform;
using namespace StoreTest;
using namespace Qt::StringLiterals;

namespace {

const QString Tags = QStringLiteral("tags");
const QString Documents = QStringLiteral("documents");

QStringList names(const QList<ManagedObject *> &objects)
{
    QStringList result;
    for (ManagedObject *object : objects)
        result.append(label(object));
    return result;
}

QString sortedLabels(const QVariant &value)
{
    QStringList labels;
    for (const QVariant &element : ToMany::elements(value))
        labels.append(label(objectCast<ManagedObject>(element)));
    labels.sort();
    return u'[' + labels.join(u',') + u']';
}

// "object.key kind prior|after old>new [indexes]" for every notification.
class Recorder : public KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &keyPath, Object *object,
                                const KeyValueChangeRecord &change, void *) override
    {
        QString line = label(dynamic_cast<ManagedObject *>(object)) + u'.' + keyPath + u' '
            + QString::number(int(change.kind())) + (change.isPrior() ? u" prior"_s : u" after"_s);
        if (!change.isPrior() || change.hasOldValue())
            line += u' ' + (change.hasOldValue() ? sortedLabels(change.oldValue()) : u"-"_s) + u'>'
                + (change.hasNewValue() ? sortedLabels(change.newValue()) : u"-"_s);
        if (change.hasIndexes())
            line += u" indexes"_s;
        seen.append(line);
    }
    QStringList seen;
};

class SetProxyTest : public ::testing::Test, public ContextFixture
{
public:
    // d with tags t1, t2 (added in that order); t3, t4 on their own.
    void SetUp() override
    {
        d = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
        for (const char *name : { "t1", "t2", "t3", "t4" })
            tags.insert(QString::fromLatin1(name),
                        make(*context, QStringLiteral("Tag"), QString::fromLatin1(name)));
        d->addToMany(Tags, QList<ManagedObject *> { tag("t1"), tag("t2") });
        context->processPendingChanges();
    }
    ManagedObject *tag(const char *name) const { return tags.value(QString::fromLatin1(name)); }
    ObjectSet set(std::initializer_list<const char *> names) const
    {
        ObjectSet result;
        for (const char *name : names)
            result.insert(tag(name));
        return result;
    }

    ManagedObject *d = nullptr;
    QHash<QString, ManagedObject *> tags;
};

struct MutationCase
{
    const char *name;
    std::function<void(MutableSetProxy &, const SetProxyTest &)> mutate;
    QStringList members; // d's tags afterwards, sorted
    QStringList announced;
};

class SetProxyMutationTest : public SetProxyTest, public ::testing::WithParamInterface<MutationCase>
{
};

TEST_P(SetProxyMutationTest, AnnouncesTheMembersReallyChangedOnBothEnds)
{
    const MutationCase &c = GetParam();
    Recorder recorder;
    const KeyValueObservingOptions options
        = KeyValueObservingOptionNew | KeyValueObservingOptionOld | KeyValueObservingOptionPrior;
    d->addObserver(&recorder, Tags, options, nullptr);
    for (ManagedObject *t : std::as_const(tags))
        t->addObserver(&recorder, Documents, KeyValueObservingOptionNew, nullptr);

    MutableSetProxy proxy = d->mutableSetValueForKey(Tags);
    c.mutate(proxy, *this);

    d->removeObserver(&recorder, Tags);
    for (ManagedObject *t : std::as_const(tags))
        t->removeObserver(&recorder, Documents);
    QStringList members = names(d->toMany(Tags));
    members.sort();
    EXPECT_EQ(members, c.members);
    // The inverse ends' announcements come between the owner's, in no particular order.
    QStringList seen = recorder.seen;
    if (seen.size() > 2)
        std::sort(seen.begin() + 1, seen.end() - 1);
    EXPECT_EQ(seen, c.announced);
    EXPECT_EQ(proxy.count(), c.members.size());
    for (const QString &name : { u"t1"_s, u"t2"_s, u"t3"_s, u"t4"_s }) {
        const bool member = c.members.contains(name);
        EXPECT_EQ(proxy.contains(tags.value(name)), member) << name.toStdString();
        EXPECT_EQ(tags.value(name)->toManyContains(Documents, d), member) << name.toStdString();
    }
}

const MutationCase mutationCases[] = {
    { "AddNew",
      [](MutableSetProxy &p, const SetProxyTest &f) { p.add(f.tag("t3")); },
      { u"t1"_s, u"t2"_s, u"t3"_s },
      { u"d.tags 2 prior"_s, u"t3.documents 2 after ->[d]"_s, u"d.tags 2 after ->[t3]"_s } },
    { "AddPresent",
      [](MutableSetProxy &p, const SetProxyTest &f) { p.add(f.tag("t1")); },
      { u"t1"_s, u"t2"_s },
      { u"d.tags 2 prior"_s, u"d.tags 2 after ->[]"_s } },
    { "RemovePresent",
      [](MutableSetProxy &p, const SetProxyTest &f) { p.remove(f.tag("t1")); },
      { u"t2"_s },
      { u"d.tags 3 prior [t1]>-"_s, u"t1.documents 3 after ->-"_s, u"d.tags 3 after [t1]>-"_s } },
    { "RemoveAbsent",
      [](MutableSetProxy &p, const SetProxyTest &f) { p.remove(f.tag("t3")); },
      { u"t1"_s, u"t2"_s },
      { u"d.tags 3 prior []>-"_s, u"d.tags 3 after []>-"_s } },
    { "Unite",
      [](MutableSetProxy &p, const SetProxyTest &f) {
          p.unite(f.set({ "t2", "t3", "t4" }));
      },
      { u"t1"_s, u"t2"_s, u"t3"_s, u"t4"_s },
      { u"d.tags 2 prior"_s, u"t3.documents 2 after ->[d]"_s, u"t4.documents 2 after ->[d]"_s,
        u"d.tags 2 after ->[t3,t4]"_s } },
    { "UniteEmpty",
      [](MutableSetProxy &p, const SetProxyTest &) { p.unite({}); },
      { u"t1"_s, u"t2"_s },
      { u"d.tags 2 prior"_s, u"d.tags 2 after ->[]"_s } },
    { "Subtract",
      [](MutableSetProxy &p, const SetProxyTest &f) {
          p.subtract(f.set({ "t1", "t2", "t3" }));
      },
      {},
      { u"d.tags 3 prior [t1,t2]>-"_s, u"t1.documents 3 after ->-"_s, u"t2.documents 3 after ->-"_s,
        u"d.tags 3 after [t1,t2]>-"_s } },
    { "SubtractAbsent",
      [](MutableSetProxy &p, const SetProxyTest &f) {
          p.subtract(f.set({ "t3", "t4" }));
      },
      { u"t1"_s, u"t2"_s },
      { u"d.tags 3 prior []>-"_s, u"d.tags 3 after []>-"_s } },
    { "Intersect",
      [](MutableSetProxy &p, const SetProxyTest &f) {
          p.intersect(f.set({ "t2", "t3" }));
      },
      { u"t2"_s },
      { u"d.tags 3 prior [t1]>-"_s, u"t1.documents 3 after ->-"_s, u"d.tags 3 after [t1]>-"_s } },
    { "IntersectKeepingAll",
      [](MutableSetProxy &p, const SetProxyTest &f) {
          p.intersect(f.set({ "t1", "t2", "t3" }));
      },
      { u"t1"_s, u"t2"_s },
      { u"d.tags 3 prior []>-"_s, u"d.tags 3 after []>-"_s } },
    { "SetObjects",
      [](MutableSetProxy &p, const SetProxyTest &f) {
          p.setObjects(f.set({ "t2", "t3" }));
      },
      { u"t2"_s, u"t3"_s },
      { u"d.tags 4 prior [t1]>-"_s, u"t1.documents 3 after ->-"_s, u"t3.documents 2 after ->[d]"_s,
        u"d.tags 4 after [t1]>[t3]"_s } },
    { "SetSameObjects",
      [](MutableSetProxy &p, const SetProxyTest &f) {
          p.setObjects(f.set({ "t1", "t2" }));
      },
      { u"t1"_s, u"t2"_s },
      { u"d.tags 4 prior []>-"_s, u"d.tags 4 after []>[]"_s } },
};

INSTANTIATE_TEST_SUITE_P(Mutations, SetProxyMutationTest, ::testing::ValuesIn(mutationCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SetProxyTest, MembersAddedComeAfterTheEarlierOnesInTheOrderAdded)
{
    // Enough members that the list of members is indexed.
    QList<ManagedObject *> made;
    for (int i = 0; i < 40; ++i)
        made.append(make(*context, QStringLiteral("Tag"), QStringLiteral("n%1").arg(i)));
    MutableSetProxy proxy = d->mutableSetValueForKey(Tags);
    for (ManagedObject *t : std::as_const(made))
        proxy.add(t);
    QStringList expected { u"t1"_s, u"t2"_s };
    expected += names(made);
    EXPECT_EQ(names(d->toMany(Tags)), expected);

    // A removal keeps the rest in their order; adding again puts the member last.
    proxy.remove(made.at(5));
    proxy.subtract({ made.at(0), made.at(39) });
    expected.removeOne(u"n5"_s);
    expected.removeOne(u"n0"_s);
    expected.removeOne(u"n39"_s);
    EXPECT_EQ(names(d->toMany(Tags)), expected);
    proxy.add(made.at(5));
    expected.append(u"n5"_s);
    EXPECT_EQ(names(d->toMany(Tags)), expected);
    proxy.intersect(ObjectSet(made.cbegin() + 1, made.cend()));
    expected.removeOne(u"t1"_s);
    expected.removeOne(u"t2"_s);
    EXPECT_EQ(names(d->toMany(Tags)), expected);
    EXPECT_EQ(proxy.count(), expected.size());
    EXPECT_EQ(d->valueForKey(Tags).value<ObjectSet>().size(), expected.size());
}

TEST_F(SetProxyTest, MutationThatChangesNothingLeavesTheOwnerUnchanged)
{
    QList<ManagedObject *> made;
    for (int i = 0; i < 20; ++i)
        made.append(make(*context, QStringLiteral("Tag"), QStringLiteral("n%1").arg(i)));
    d->addToMany(Tags, made);
    save(*context);
    const QStringList before = names(d->toMany(Tags));
    UndoManager undo;
    context->setUndoManager(&undo);
    MutableSetProxy proxy = d->mutableSetValueForKey(Tags);
    proxy.add(made.at(3));
    proxy.remove(tag("t3"));
    proxy.unite(ObjectSet(made.cbegin(), made.cend()));
    proxy.intersect(ObjectSet(d->toMany(Tags).cbegin(), d->toMany(Tags).cend()));
    proxy.setObjects(proxy.objects());
    // Not even for the moment until the changes are processed.
    EXPECT_FALSE(d->isUpdated());
    EXPECT_FALSE(context->hasChanges());
    context->processPendingChanges();
    EXPECT_EQ(names(d->toMany(Tags)), before);
    EXPECT_FALSE(d->hasChanges());
    EXPECT_FALSE(context->hasChanges());
    EXPECT_FALSE(undo.canUndo());
    context->setUndoManager(nullptr);
}

TEST_F(SetProxyTest, UndoOfARemovalBringsBackTheMembersInTheirOrder)
{
    QList<ManagedObject *> made;
    for (int i = 0; i < 20; ++i)
        made.append(make(*context, QStringLiteral("Tag"), QStringLiteral("n%1").arg(i)));
    d->mutableSetValueForKey(Tags).unite(ObjectSet(made.cbegin(), made.cend()));
    save(*context);
    const QStringList before = names(d->toMany(Tags));
    UndoManager undo;
    context->setUndoManager(&undo);
    d->mutableSetValueForKey(Tags).subtract({ made.at(2), made.at(11), tag("t1") });
    context->processPendingChanges();
    EXPECT_EQ(d->toMany(Tags).size(), before.size() - 3);
    EXPECT_FALSE(made.at(2)->toManyContains(Documents, d));
    undo.undo();
    EXPECT_EQ(names(d->toMany(Tags)), before);
    EXPECT_TRUE(made.at(2)->toManyContains(Documents, d));
    EXPECT_FALSE(context->hasChanges());
    context->setUndoManager(nullptr);
}

TEST_F(SetProxyTest, SavedMembersAreReadBackWhateverTheOrderAdded)
{
    QList<ManagedObject *> made;
    for (int i = 0; i < 20; ++i)
        made.append(make(*context, QStringLiteral("Tag"), QStringLiteral("n%1").arg(i)));
    MutableSetProxy proxy = d->mutableSetValueForKey(Tags);
    for (qsizetype i = made.size() - 1; i >= 0; --i)
        proxy.add(made.at(i));
    proxy.remove(tag("t2"));
    save(*context);

    auto fresh = makeContext();
    const auto found = fresh->fetch(FetchRequest(QStringLiteral("Document")));
    ASSERT_TRUE(found && found->size() == 1);
    QStringList expected { u"t1"_s };
    expected += names(made);
    // Read back in the order the members were stored in, whatever order they were added in.
    EXPECT_EQ(names(found->first()->toMany(Tags)), expected);
}

// A to-many whose owner is not loaded yet (a fault): the proxy reads it first and changes it.
TEST_F(SetProxyTest, ProxyOfAFaultLoadsTheMembersFirst)
{
    save(*context);
    auto fresh = makeContext();
    const auto found
        = fresh->fetch(FetchRequest(QStringLiteral("Tag"), *Predicate::parse(u"name == 't3'"_s)));
    ASSERT_TRUE(found && found->size() == 1);
    const auto documents = fresh->fetch(FetchRequest(QStringLiteral("Document")));
    ASSERT_TRUE(documents && documents->size() == 1);
    ManagedObject *owner = documents->first();
    fresh->refreshObject(owner, false);
    ASSERT_TRUE(owner->isFault());
    MutableSetProxy proxy = owner->mutableSetValueForKey(Tags);
    EXPECT_EQ(proxy.count(), 2);
    proxy.add(found->first());
    EXPECT_EQ(names(owner->toMany(Tags)), (QStringList { u"t1"_s, u"t2"_s, u"t3"_s }));
    EXPECT_TRUE(found->first()->toManyContains(Documents, owner));
    save(*fresh);
    EXPECT_EQ(storedNames(QStringLiteral("Tag"), u"ANY documents.name == 'd'"_s),
              (QStringList { u"t1"_s, u"t2"_s, u"t3"_s }));
}

// The same proxy changes on every path a change takes: both ends agree in the context that made
// them and in the store afterwards. The changes move quotations to another layer through the
// layer's quotations (a to-one inverse: the old layer loses them), take two out at once, and
// change a document's tags (a to-many inverse).
class SetProxyPathTest : public ::testing::Test, public ContextFixture
{
public:
    // Layers l1 (q1, q2, q3) and l2 (q4); document d with tags t1, t2; tag t3 alone; all saved.
    void SetUp() override
    {
        ManagedObject *l1 = make(*context, u"Layer"_s, u"l1"_s);
        ManagedObject *l2 = make(*context, u"Layer"_s, u"l2"_s);
        for (const QString &name : { u"q1"_s, u"q2"_s, u"q3"_s })
            make(*context, u"Quotation"_s, name)->setToOne(u"layer"_s, l1);
        make(*context, u"Quotation"_s, u"q4"_s)->setToOne(u"layer"_s, l2);
        ManagedObject *d = make(*context, u"Document"_s, u"d"_s);
        for (const QString &name : { u"t1"_s, u"t2"_s, u"t3"_s })
            make(*context, u"Tag"_s, name);
        d->mutableSetValueForKey(Tags).unite(
            { named(*context, u"Tag"_s, u"t1"_s), named(*context, u"Tag"_s, u"t2"_s) });
        save(*context);
    }

    static ManagedObject *named(ManagedObjectContext &in, const QString &entity,
                                const QString &name)
    {
        const auto found
            = in.fetch(FetchRequest(entity, *Predicate::parse(u"name == '%1'"_s.arg(name))));
        return found && found->size() == 1 ? found->first() : nullptr;
    }

    static void change(ManagedObjectContext &in)
    {
        const auto q = [&](const QString &name) { return named(in, u"Quotation"_s, name); };
        ManagedObject *l2 = named(in, u"Layer"_s, u"l2"_s);
        MutableSetProxy quotations = l2->mutableSetValueForKey(u"quotations"_s);
        quotations.add(q(u"q1"_s));
        quotations.unite({ q(u"q2"_s), q(u"q3"_s), q(u"q4"_s) });
        quotations.subtract({ q(u"q3"_s), q(u"q4"_s) });
        MutableSetProxy tags = named(in, u"Document"_s, u"d"_s)->mutableSetValueForKey(Tags);
        tags.add(named(in, u"Tag"_s, u"t3"_s));
        tags.subtract({ named(in, u"Tag"_s, u"t1"_s) });
    }

    // "l1: l2:q1,q2 q3:- q4:- d:t2,t3": each layer's quotations, the quotations without a layer,
    // and d's tags, each read from both ends; a disagreement shows as "!".
    static QString state(ManagedObjectContext &in)
    {
        QStringList parts;
        const auto sortedNames = [](const QList<ManagedObject *> &objects) {
            QStringList result = names(objects);
            result.sort();
            return result.join(u',');
        };
        for (const QString &layer : { u"l1"_s, u"l2"_s }) {
            ManagedObject *l = named(in, u"Layer"_s, layer);
            const QList<ManagedObject *> members = l->toMany(u"quotations"_s);
            QString part = layer + u':' + sortedNames(members);
            for (ManagedObject *member : members) {
                if (member->toOne(u"layer"_s) != l)
                    part += u'!';
            }
            parts.append(part);
        }
        QStringList loose;
        const auto quotations = in.fetch(FetchRequest(u"Quotation"_s));
        for (ManagedObject *quotation : quotations ? *quotations : QList<ManagedObject *>()) {
            ManagedObject *layer = quotation->toOne(u"layer"_s);
            if (!layer)
                loose.append(label(quotation) + u":-"_s);
            else if (!layer->toManyContains(u"quotations"_s, quotation))
                loose.append(label(quotation) + u'!');
        }
        loose.sort();
        parts += loose;
        ManagedObject *d = named(in, u"Document"_s, u"d"_s);
        const QList<ManagedObject *> tags = d->toMany(Tags);
        QString part = u"d:"_s + sortedNames(tags);
        const auto allTags = in.fetch(FetchRequest(u"Tag"_s));
        for (ManagedObject *tag : allTags ? *allTags : QList<ManagedObject *>()) {
            if (tag->toManyContains(Documents, d) != tags.contains(tag))
                part += u'!';
        }
        parts.append(part);
        return parts.join(u' ');
    }
};

const QString before = u"l1:q1,q2,q3 l2:q4 d:t1,t2"_s;
const QString after = u"l1: l2:q1,q2 q3:- q4:- d:t2,t3"_s;

struct PathCase
{
    const char *name;
    // Makes the change on its path and answers the state of the working context.
    std::function<QString(SetProxyPathTest &, ManagedObjectContext &)> run;
};

class SetProxyPathsTest : public SetProxyPathTest, public ::testing::WithParamInterface<PathCase>
{
};

TEST_P(SetProxyPathsTest, BothEndsAgreeInTheContextAndInTheStore)
{
    auto fresh = makeContext();
    EXPECT_EQ(GetParam().run(*this, *fresh), after);
    save(*fresh);
    EXPECT_EQ(state(*makeContext()), after);
}

const PathCase pathCases[] = {
    // Objects fetched fresh: the other ends are not read before the change.
    { "OtherEndsUnread",
      [](SetProxyPathTest &, ManagedObjectContext &in) {
          SetProxyPathTest::change(in);
          return SetProxyPathTest::state(in);
      } },
    { "OtherEndsRead",
      [](SetProxyPathTest &, ManagedObjectContext &in) {
          EXPECT_EQ(SetProxyPathTest::state(in), before);
          SetProxyPathTest::change(in);
          return SetProxyPathTest::state(in);
      } },
    { "OwnersFaulted",
      [](SetProxyPathTest &, ManagedObjectContext &in) {
          EXPECT_EQ(SetProxyPathTest::state(in), before);
          const auto all = in.registeredObjects();
          for (ManagedObject *object : all)
              in.refreshObject(object, false);
          SetProxyPathTest::change(in);
          return SetProxyPathTest::state(in);
      } },
    { "ChildSavedIntoParent",
      [](SetProxyPathTest &f, ManagedObjectContext &in) {
          EXPECT_EQ(SetProxyPathTest::state(in), before);
          auto child = f.makeChild(in.shared_from_this());
          child->performAndWait([&] {
              SetProxyPathTest::change(*child);
              EXPECT_EQ(SetProxyPathTest::state(*child), after);
              f.save(*child);
          });
          in.processPendingChanges();
          return SetProxyPathTest::state(in);
      } },
    { "UndoneAndRedone",
      [](SetProxyPathTest &, ManagedObjectContext &in) {
          UndoManager undo;
          in.setUndoManager(&undo);
          SetProxyPathTest::change(in);
          in.processPendingChanges();
          undo.undo();
          EXPECT_EQ(SetProxyPathTest::state(in), before);
          EXPECT_FALSE(in.hasChanges());
          undo.redo();
          const QString redone = SetProxyPathTest::state(in);
          in.setUndoManager(nullptr);
          return redone;
      } },
    { "SavedAndRefaulted",
      [](SetProxyPathTest &f, ManagedObjectContext &in) {
          SetProxyPathTest::change(in);
          f.save(in);
          const auto all = in.registeredObjects();
          for (ManagedObject *object : all)
              in.refreshObject(object, false);
          return SetProxyPathTest::state(in);
      } },
};

INSTANTIATE_TEST_SUITE_P(Paths, SetProxyPathsTest, ::testing::ValuesIn(pathCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Members deleted before the change, their deletion processed or not yet: the proxy takes them
// out like any other, and no live end names them (a deleted object keeps its own values).
TEST_F(SetProxyPathTest, MembersDeletedBeforeTheChange)
{
    for (const bool processed : { false, true }) {
        SCOPED_TRACE(processed ? "deletion processed, then saved"
                               : "deletion pending, rolled back");
        auto fresh = makeContext();
        EXPECT_EQ(state(*fresh), before);
        const auto find = [&](const QString &entity, const QString &name) {
            return named(*fresh, entity, name);
        };
        ManagedObject *q3 = find(u"Quotation"_s, u"q3"_s);
        ManagedObject *t1 = find(u"Tag"_s, u"t1"_s);
        fresh->deleteObject(q3);
        fresh->deleteObject(t1);
        if (processed)
            fresh->processPendingChanges();
        MutableSetProxy l2 = find(u"Layer"_s, u"l2"_s)->mutableSetValueForKey(u"quotations"_s);
        l2.add(find(u"Quotation"_s, u"q1"_s));
        l2.unite({ find(u"Quotation"_s, u"q2"_s) });
        find(u"Layer"_s, u"l1"_s)->mutableSetValueForKey(u"quotations"_s).subtract({ q3 });
        MutableSetProxy tags = find(u"Document"_s, u"d"_s)->mutableSetValueForKey(Tags);
        tags.add(find(u"Tag"_s, u"t3"_s));
        tags.subtract({ t1 });
        fresh->processPendingChanges();
        const QString expected = u"l1: l2:q1,q2,q4 d:t2,t3"_s;
        EXPECT_EQ(state(*fresh), expected);
        if (!processed) {
            fresh->rollback();
            EXPECT_EQ(state(*fresh), before);
            continue;
        }
        save(*fresh);
        EXPECT_EQ(state(*makeContext()), expected);
    }
}

} // namespace
