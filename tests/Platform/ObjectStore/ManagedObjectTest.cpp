// Managed objects on their own and in a context: values and their coercion, key-value observing
// of attributes and of both ends of a relationship (set mutations for unordered to-manys,
// indexed insertions and removals for ordered ones, key paths whose earlier step changes with a
// to-many change through the ordered-set proxy), equal writes that change nothing, faults
// that load on first access, and the model's class registry.
//
// The inverse cases are a table over the relationship shapes of the test model (one-to-many
// set from either end, many-to-many, ordered one-to-many, ordered many-to-many, moving an
// object from one owner to another), because each shape takes its own path through the
// inverse maintenance.

#include "ContextFixture.h"
#include "StoreTestModel.h"
#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/MutableArrayProxy.h"
#include "Platform/Foundation/MutableSetProxy.h"
#include "Platform/ObjectStore/EntityDescription.h"

#include <functional>

using namespace Platform;
using namespace StoreTest;

namespace {

const QString Name = QStringLiteral("name");

// Collects each delivered change twice, in step: a compact "object.key:kind" string for comparing
// order, and the whole record for values and indexes. The object's label is read at delivery, so a
// rename that has already taken effect shows: a document made as "d" can be recorded as
// "d2.layers:1".
class Recorder : public KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &keyPath, Object *object,
                                const KeyValueChangeRecord &change, void *) override
    {
        auto *managed = dynamic_cast<ManagedObject *>(object);
        // The kind is written as its number, which the expected strings in the tables use: 1 is a
        // setting, 2 an insertion, 3 a removal.
        seen.append(label(managed) + u'.' + keyPath + u':' + QString::number(int(change.kind())));
        changes.append(change);
    }
    QStringList seen;
    QList<KeyValueChangeRecord> changes;
};

// Keeps the order of the list, so comparisons with the result depend on order, for unordered
// relationships too.
QStringList names(const QList<ManagedObject *> &objects)
{
    QStringList result;
    for (ManagedObject *object : objects)
        result.append(label(object));
    return result;
}

class ManagedObjectTest : public ::testing::Test, public ContextFixture
{
};

// Saves first so that the document starts with no changes; each later check of isUpdated or
// hasChanges then speaks only of the write just before it.
TEST_F(ManagedObjectTest, ValuesAreCoercedAndEqualWritesChangeNothing)
{
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    context->processPendingChanges();
    save(*context);
    EXPECT_EQ(document->value(QStringLiteral("number")), QVariant(qint64(0))); // the default
    document->setValue(QStringLiteral("number"), 7);
    // The value was written as an int, yet reads back as a 64-bit integer, the type of the
    // attribute rather than that of the caller's variant.
    EXPECT_EQ(document->value(QStringLiteral("number")).typeId(), QMetaType::LongLong);
    EXPECT_TRUE(document->isUpdated());
    // Only keys that differ from the saved values are listed, so the name set before the save is
    // absent.
    EXPECT_EQ(document->changedValues().keys(), QStringList { QStringLiteral("number") });

    // Writing 7 and then 0 ends where the save left off. Once pending changes are processed,
    // neither the object nor the context may still count as changed.
    document->setValue(QStringLiteral("number"), 0); // back to the saved value
    context->processPendingChanges();
    EXPECT_FALSE(document->isUpdated());
    EXPECT_FALSE(context->hasChanges());

    // Made after the document has become clean again, so any record in it could only come from the
    // equal write of the name that follows.
    ChangeRecorder recorder(context.get());
    document->setValue(Name, QStringLiteral("d"));
    context->processPendingChanges();
    EXPECT_TRUE(recorder.records.isEmpty());
    EXPECT_FALSE(document->hasChanges());
    // A string that cannot be turned into a number must be refused with an exception. This stays
    // the last step, since the checks above need the document unchanged.
    EXPECT_THROW(document->setValue(QStringLiteral("number"), QStringLiteral("seven")),
                 InternalInconsistency);
}

TEST_F(ManagedObjectTest, KeyValueCodingReachesAttributesAndRelationships)
{
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    ManagedObject *layer = make(*context, QStringLiteral("Layer"), QStringLiteral("l"));
    // The to-one end is set by key with a wrapped object pointer. The next checks read the other
    // end, so they fail if this route skips the inverse.
    layer->setValueForKey(QStringLiteral("document"), objectVariant(document));
    EXPECT_EQ(document->valueForKeyPath(QStringLiteral("layers.@count")).toInt(), 1);
    EXPECT_EQ(layer->valueForKeyPath(QStringLiteral("document.name")).toString(),
              QStringLiteral("d"));
    EXPECT_EQ(ToMany::kind(document->valueForKey(QStringLiteral("layers"))), ToMany::Kind::Set);

    // The runtime's mutable proxies keep inverses too.
    ManagedObject *tag = make(*context, QStringLiteral("Tag"), QStringLiteral("t"));
    // The tag is added through the proxy on the document and looked for on the tag's own end,
    // which nothing here writes directly.
    document->mutableSetValueForKey(QStringLiteral("tags")).add(tag);
    EXPECT_EQ(names(tag->toMany(QStringLiteral("documents"))), QStringList { QStringLiteral("d") });
}

// One row of the inverse table. The act runs on objects the test has already made and is already
// observing, so whatever it does to a watched key ends up in the announcements.
struct InverseCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *name;
    // Builds the relationship; the recorder watches the named objects' keys.
    std::function<void(ManagedObjectContext &, QHash<QString, ManagedObject *> &)> act;
    // Listed in the order of the test's watched keys, with empty relationships left out; an act
    // that leaves nothing connected therefore expects an empty list.
    QStringList expected; // "object.key" members after the act
    QStringList announced; // "object.key:kind" in order
};

class InverseTest : public ::testing::TestWithParam<InverseCase>, public ContextFixture
{
};

// Makes the same nine objects for every row, observes both ends of each relationship, runs the
// act, then compares the final members and the exact sequence of announcements. An inverse that
// changes silently fails the second comparison, and one that is announced but not changed fails
// the first.
TEST_P(InverseTest, BothEndsChangeAndAreAnnounced)
{
    const InverseCase &c = GetParam();
    QHash<QString, ManagedObject *> objects;
    const auto add = [&](const QString &entity, const QString &name) {
        objects.insert(name, make(*context, entity, name));
    };
    add(QStringLiteral("Document"), QStringLiteral("d1"));
    add(QStringLiteral("Document"), QStringLiteral("d2"));
    add(QStringLiteral("Layer"), QStringLiteral("l1"));
    add(QStringLiteral("Layer"), QStringLiteral("l2"));
    add(QStringLiteral("Tag"), QStringLiteral("t1"));
    add(QStringLiteral("List"), QStringLiteral("s1"));
    add(QStringLiteral("Term"), QStringLiteral("p"));
    add(QStringLiteral("Term"), QStringLiteral("c1"));
    add(QStringLiteral("Term"), QStringLiteral("c2"));
    // Puts l2 into d1 before any observer is added, so this is not recorded. Rows that move or
    // remove l2 start from here, and rows that don't touch it still list "d1.layers=l2" and
    // "l2.document=d1".
    objects.value(QStringLiteral("l2"))
        ->setToOne(QStringLiteral("document"), objects.value(QStringLiteral("d1")));
    Recorder recorder;
    // The order of these pairs fixes the order of the expected members, not that of the
    // announcements. Moving a pair, or adding one whose relationship is not empty, changes the
    // expected lists below.
    const QList<std::pair<QString, QString>> watched = {
        { QStringLiteral("d1"), QStringLiteral("layers") },
        { QStringLiteral("d2"), QStringLiteral("layers") },
        { QStringLiteral("l1"), QStringLiteral("document") },
        { QStringLiteral("l2"), QStringLiteral("document") },
        { QStringLiteral("d1"), QStringLiteral("tags") },
        { QStringLiteral("t1"), QStringLiteral("documents") },
        { QStringLiteral("s1"), QStringLiteral("documents") },
        { QStringLiteral("d1"), QStringLiteral("lists") },
        { QStringLiteral("p"), QStringLiteral("subTerms") },
        { QStringLiteral("c1"), QStringLiteral("superTerm") },
        { QStringLiteral("c2"), QStringLiteral("superTerm") },
    };
    for (const auto &[object, key] : watched)
        objects.value(object)->addObserver(&recorder, key, KeyValueObservingOptionNew, nullptr);
    c.act(*context, objects);
    // The recorder is a local that dies before the fixture's objects, so it has to be detached
    // here. Detaching also comes before the values are read, which keeps the recorded sequence to
    // the act alone.
    for (const auto &[object, key] : watched)
        objects.value(object)->removeObserver(&recorder, key);

    QStringList members;
    for (const auto &[object, key] : watched) {
        ManagedObject *owner = objects.value(object);
        const QVariant value = owner->valueForKey(key);
        QStringList memberNames;
        // A to-one value yields one label and a to-many value its labels in order. A nil to-one
        // matches neither branch and leaves the list empty, so the key is skipped below.
        if (ManagedObject *one = objectCast<ManagedObject>(value))
            memberNames.append(label(one));
        else if (ToMany::isToMany(value))
            memberNames = names(owner->toMany(key));
        if (!memberNames.isEmpty())
            members.append(object + u'.' + key + u'=' + memberNames.join(u','));
    }
    EXPECT_EQ(members, c.expected);
    EXPECT_EQ(recorder.seen, c.announced);
}

// Gives a null pointer for a name that was not inserted, so a misspelt name in a table row leads
// to a call on null rather than a readable failure.
ManagedObject *at(QHash<QString, ManagedObject *> &objects, const char *name)
{
    return objects.value(QString::fromLatin1(name));
}

// The announcements follow a rule: the end that was written comes first, then its inverse. When a
// to-one moves, the old owner's removal comes before the new owner's insertion.
const InverseCase inverseCases[] = {
    { "ToOneSet",
      [](ManagedObjectContext &, QHash<QString, ManagedObject *> &o) {
          // d1 already holds l2, so l1 joins after it and the members read "l2,l1". The to-one end
          // is a setting (1), the to-many end an insertion (2).
          at(o, "l1")->setToOne(QStringLiteral("document"), at(o, "d1"));
      },
      { QStringLiteral("d1.layers=l2,l1"), QStringLiteral("l1.document=d1"),
        QStringLiteral("l2.document=d1") },
      { QStringLiteral("l1.document:1"), QStringLiteral("d1.layers:2") } },
    { "ToOneMovedToAnotherOwner",
      [](ManagedObjectContext &, QHash<QString, ManagedObject *> &o) {
          // Three keys change for one write: l2.document is set, d1.layers loses l2, d2.layers
          // gains it. d1.layers is then empty and drops out of the expected members.
          at(o, "l2")->setToOne(QStringLiteral("document"), at(o, "d2"));
      },
      { QStringLiteral("d2.layers=l2"), QStringLiteral("l2.document=d2") },
      { QStringLiteral("l2.document:1"), QStringLiteral("d1.layers:3"),
        QStringLiteral("d2.layers:2") } },
    { "ToManyAddedFromTheOwner",
      [](ManagedObjectContext &, QHash<QString, ManagedObject *> &o) {
          // Ends in the same state as the previous row but starts from the to-many end, so
          // d2.layers is announced first and the old owner's removal last.
          at(o, "d2")->addToMany(QStringLiteral("layers"), at(o, "l2"));
      },
      { QStringLiteral("d2.layers=l2"), QStringLiteral("l2.document=d2") },
      { QStringLiteral("d2.layers:2"), QStringLiteral("l2.document:1"),
        QStringLiteral("d1.layers:3") } },
    { "ToManyRemoved",
      [](ManagedObjectContext &, QHash<QString, ManagedObject *> &o) {
          // l2 was the only connected layer, so nothing is left to list. The inverse is still
          // announced, as a setting to nil.
          at(o, "d1")->removeFromToMany(QStringLiteral("layers"), at(o, "l2"));
      },
      {},
      { QStringLiteral("d1.layers:3"), QStringLiteral("l2.document:1") } },
    { "ManyToMany",
      [](ManagedObjectContext &, QHash<QString, ManagedObject *> &o) {
          // Neither end has a single value to set, so both are announced as insertions.
          at(o, "t1")->addToMany(QStringLiteral("documents"), at(o, "d1"));
      },
      { QStringLiteral("d1.layers=l2"), QStringLiteral("l2.document=d1"),
        QStringLiteral("d1.tags=t1"), QStringLiteral("t1.documents=d1") },
      { QStringLiteral("t1.documents:2"), QStringLiteral("d1.tags:2") } },
    { "OrderedOneToManyInsertAndRemoveAt",
      [](ManagedObjectContext &, QHash<QString, ManagedObject *> &o) {
          // The list goes from [c1] to [c2,c1], and removing index 1 takes out c1 and leaves [c2].
          // Inserting c2 in front makes the removal depend on the index: going by insertion order
          // would take c2 instead.
          at(o, "p")->insertIntoToMany(QStringLiteral("subTerms"), at(o, "c1"), 0);
          at(o, "p")->insertIntoToMany(QStringLiteral("subTerms"), at(o, "c2"), 0);
          at(o, "p")->removeFromToManyAt(QStringLiteral("subTerms"), 1);
      },
      { QStringLiteral("d1.layers=l2"), QStringLiteral("l2.document=d1"),
        QStringLiteral("p.subTerms=c2"), QStringLiteral("c2.superTerm=p") },
      { QStringLiteral("p.subTerms:2"), QStringLiteral("c1.superTerm:1"),
        QStringLiteral("p.subTerms:2"), QStringLiteral("c2.superTerm:1"),
        QStringLiteral("p.subTerms:3"), QStringLiteral("c1.superTerm:1") } },
    { "OrderedInverseSetFromTheToOne",
      [](ManagedObjectContext &, QHash<QString, ManagedObject *> &o) {
          // Setting the to-one end gives no index, so the ordered inverse appends: c1 then c2, in
          // the order of the two writes.
          at(o, "c1")->setToOne(QStringLiteral("superTerm"), at(o, "p"));
          at(o, "c2")->setToOne(QStringLiteral("superTerm"), at(o, "p"));
      },
      { QStringLiteral("d1.layers=l2"), QStringLiteral("l2.document=d1"),
        QStringLiteral("p.subTerms=c1,c2"), QStringLiteral("c1.superTerm=p"),
        QStringLiteral("c2.superTerm=p") },
      { QStringLiteral("c1.superTerm:1"), QStringLiteral("p.subTerms:2"),
        QStringLiteral("c2.superTerm:1"), QStringLiteral("p.subTerms:2") } },
    { "OrderedManyToMany",
      [](ManagedObjectContext &, QHash<QString, ManagedObject *> &o) {
          at(o, "s1")->insertIntoToMany(QStringLiteral("documents"), at(o, "d1"), 0);
      },
      { QStringLiteral("d1.layers=l2"), QStringLiteral("l2.document=d1"),
        QStringLiteral("s1.documents=d1"), QStringLiteral("d1.lists=s1") },
      { QStringLiteral("s1.documents:2"), QStringLiteral("d1.lists:2") } },
};

// Names each test after its row, so a failure shows the shape and not just a number.
INSTANTIATE_TEST_SUITE_P(Shapes, InverseTest, ::testing::ValuesIn(inverseCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ManagedObjectTest, OrderedChangesCarryTheirIndexes)
{
    ManagedObject *parent = make(*context, QStringLiteral("Term"), QStringLiteral("p"));
    ManagedObject *a = make(*context, QStringLiteral("Term"), QStringLiteral("a"));
    ManagedObject *b = make(*context, QStringLiteral("Term"), QStringLiteral("b"));
    // Gives [a,b] before the recorder is attached, so b sits at index 1 and only the move is
    // recorded.
    parent->addToMany(QStringLiteral("subTerms"), { a, b });
    Recorder recorder;
    parent->addObserver(&recorder, QStringLiteral("subTerms"),
                        KeyValueObservingOptionNew | KeyValueObservingOptionOld, nullptr);
    // b is already a member, so it may not appear twice. It leaves index 1 and enters index 0,
    // turning [a,b] into [b,a].
    parent->insertIntoToMany(QStringLiteral("subTerms"), b, 0); // a move: removal, insertion
    parent->removeObserver(&recorder, QStringLiteral("subTerms"));
    // Stops the test on a wrong count, since the indexed reads below need both records.
    ASSERT_EQ(recorder.changes.size(), 2);
    EXPECT_EQ(recorder.changes.at(0).kind(), KeyValueChange::Removal);
    EXPECT_EQ(recorder.changes.at(0).indexes(), IndexSet(1));
    EXPECT_EQ(recorder.changes.at(1).kind(), KeyValueChange::Insertion);
    EXPECT_EQ(recorder.changes.at(1).indexes(), IndexSet(0));
    EXPECT_EQ(names(parent->toMany(QStringLiteral("subTerms"))),
              (QStringList { QStringLiteral("b"), QStringLiteral("a") }));
    // The removal half of a move must not leave the inverse cleared: b still belongs to the same
    // parent.
    EXPECT_EQ(b->toOne(QStringLiteral("superTerm")), parent);
}

// The value of a key path as the changes show it: nil, an object's label, or labels in brackets.
QString describeValue(const KeyValueChangeRecord &change, bool before)
{
    // "-" says the change carries no such value at all, which differs from "nil", a value that is
    // present but empty. An insertion has no old value and so starts with "-".
    if (!(before ? change.hasOldValue() : change.hasNewValue()))
        return QStringLiteral("-");
    const QVariant value = before ? change.oldValue() : change.newValue();
    if (!value.isValid())
        return QStringLiteral("nil");
    // An empty to-many gives "[]", so a relationship without members can be told from a path that
    // ends in nil.
    if (ToMany::isToMany(value)) {
        QStringList labels;
        for (const QVariant &element : ToMany::elements(value))
            labels.append(label(objectCast<ManagedObject>(element)));
        return u'[' + labels.join(u',') + u']';
    }
    return label(objectCast<ManagedObject>(value));
}

struct PathChangeCase
{
    const char *name;
    const char *keyPath; // observed on c1
    std::function<void(QHash<QString, ManagedObject *> &)> act;
    // For example "2 1 ->[c2]" reads as kind 2, index 1, no old value, new value [c2]. A "-" in
    // place of the indexes means the change carries none.
    QStringList delivered; // "kind indexes old>new" in order
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the type. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const PathChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class PathThroughInverseTest : public ::testing::TestWithParam<PathChangeCase>,
                               public ContextFixture
{
};

// Terms q > p > c1: c1.superTerm is p, p.superTerm is q, p.subTerms is [c1]; c2 stands alone.
TEST_P(PathThroughInverseTest, EarlierStepChangedWithTheToManyIsASetting)
{
    const PathChangeCase &c = GetParam();
    QHash<QString, ManagedObject *> objects;
    for (const char *name : { "q", "p", "c1", "c2" })
        objects.insert(QString::fromLatin1(name),
                       make(*context, QStringLiteral("Term"), QString::fromLatin1(name)));
    // The chain is linked before the recorder exists, so these settings are not among the
    // delivered changes.
    at(objects, "p")->setToOne(QStringLiteral("superTerm"), at(objects, "q"));
    at(objects, "c1")->setToOne(QStringLiteral("superTerm"), at(objects, "p"));

    Recorder recorder;
    // Kept in one variable because the observer must be removed under the same key path it was
    // added with.
    const QString keyPath = QString::fromLatin1(c.keyPath);
    at(objects, "c1")
        ->addObserver(&recorder, keyPath, KeyValueObservingOptionNew | KeyValueObservingOptionOld,
                      nullptr);
    c.act(objects);
    at(objects, "c1")->removeObserver(&recorder, keyPath);

    QStringList delivered;
    // The constant view keeps the range loop from detaching the Qt list, which would copy it.
    for (const KeyValueChangeRecord &change : std::as_const(recorder.changes)) {
        QStringList indexes;
        for (const qint64 index : ToMany::indexList(change.indexes()))
            indexes.append(QString::number(index));
        delivered.append(QString::number(int(change.kind())) + u' '
                         + (change.hasIndexes() ? indexes.join(u',') : QStringLiteral("-")) + u' '
                         + describeValue(change, true) + u'>' + describeValue(change, false));
    }
    EXPECT_EQ(delivered, c.delivered);
}

// Edits made through the returned proxy reach the relationship of the named object, so the rows
// can change it as if it were an ordinary array.
MutableArrayProxy subTerms(QHash<QString, ManagedObject *> &objects, const char *name)
{
    return at(objects, name)->mutableOrderedSetValueForKey(QStringLiteral("subTerms"));
}

// The observer sits on c1, so what matters is whether the act changes c1's own superTerm. If it
// does, the whole path gets a new value and one setting is expected; if only the last list
// changes, its kind and index come through. Removing c1 from p is the first sort: [c1] before, nil
// after.
const PathChangeCase pathChangeCases[] = {
    { "ProxyRemovalClearsTheOwner",
      "superTerm.subTerms",
      [](QHash<QString, ManagedObject *> &o) { subTerms(o, "p").removeAt(0); },
      { QStringLiteral("1 - [c1]>nil") } },
    { "ProxyReplacementClearsTheOwner",
      "superTerm.subTerms",
      [](QHash<QString, ManagedObject *> &o) {
          // p.subTerms becomes [c2], but c1 no longer has an owner to reach it through. The path
          // therefore goes to nil, and the replacement and c2 do not appear.
          subTerms(o, "p").replaceAt(0, objectVariant(at(o, "c2")));
      },
      { QStringLiteral("1 - [c1]>nil") } },
    { "ProxyInsertionMovesToAnotherOwner",
      "superTerm.superTerm.subTerms",
      [](QHash<QString, ManagedObject *> &o) {
          // Before, the path runs c1, p, q and ends at [p]. Appending c1 to q makes q its owner,
          // and q has none of its own, so the second step is now nil.
          subTerms(o, "q").append(objectVariant(at(o, "c1")));
      },
      { QStringLiteral("1 - [p]>nil") } },
    // A change of the last key alone keeps its kind and indexes.
    { "ProxyInsertionOfAnotherMember",
      "superTerm.subTerms",
      [](QHash<QString, ManagedObject *> &o) {
          // c1 keeps its owner, so only the last key changes: p.subTerms grows from [c1] to
          // [c1,c2], delivered as an insertion at index 1.
          subTerms(o, "p").append(objectVariant(at(o, "c2")));
      },
      { QStringLiteral("2 1 ->[c2]") } },
    // The helper announces the removal before it clears the inverse: two changes.
    { "RemovalAtIndexThenTheOwner",
      "superTerm.subTerms",
      [](QHash<QString, ManagedObject *> &o) {
          // The old value of the second change is "[]" and not "[c1]", because p's list is already
          // empty when c1's owner is cleared.
          at(o, "p")->removeFromToManyAt(QStringLiteral("subTerms"), 0);
      },
      { QStringLiteral("3 0 [c1]>-"), QStringLiteral("1 - []>nil") } },
};

INSTANTIATE_TEST_SUITE_P(Cases, PathThroughInverseTest, ::testing::ValuesIn(pathChangeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ManagedObjectTest, FaultsLoadOnFirstAccess)
{
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    ManagedObject *layer = make(*context, QStringLiteral("Layer"), QStringLiteral("l"));
    layer->setToOne(QStringLiteral("document"), document);
    save(*context);
    // Read after the save, since the ID of an object that was never saved would mean nothing to
    // another context.
    const ObjectID documentID = document->objectID();

    auto other = makeContext();
    ManagedObject *fault = other->objectWithID(documentID);
    ASSERT_TRUE(fault);
    EXPECT_TRUE(fault->isFault());
    EXPECT_EQ(other->objectWithID(documentID), fault); // one object per ID
    // Reading an attribute is what loads the values; the checks on either side show the object as
    // a fault before it and not after.
    EXPECT_EQ(fault->stringValue(Name), QStringLiteral("d"));
    EXPECT_FALSE(fault->isFault());
    // Loading the relationship makes its members known without loading their values, so the layer
    // is still a fault.
    const QList<ManagedObject *> layers = fault->toMany(QStringLiteral("layers"));
    ASSERT_EQ(layers.size(), 1);
    EXPECT_TRUE(layers.first()->isFault());
    // The inverse leads back to the very same pointer, as the context keeps one object per ID here
    // too.
    EXPECT_EQ(layers.first()->toOne(QStringLiteral("document")), fault);

    // Refreshing without keeping changes drops the loaded values but not the object: the pointer
    // stays usable, and the next read loads it again.
    other->refreshObject(fault, false);
    EXPECT_TRUE(fault->isFault());
    EXPECT_EQ(fault->stringValue(Name), QStringLiteral("d"));
}

// Logs each hook it overrides in the order they run, so a test can compare the whole sequence. The
// snapshot entry also carries its flags as a number.
class Probe : public ManagedObject
{
    TAVREL_OBJECT(Probe, ManagedObject)
public:
    using ManagedObject::ManagedObject;
    void awakeFromInsert() override { events.append(QStringLiteral("insert")); }
    void awakeFromFetch() override { events.append(QStringLiteral("fetch")); }
    void awakeFromSnapshotEvents(SnapshotEventFlags flags) override
    {
        events.append(QStringLiteral("snapshot:%1").arg(flags));
    }
    void willTurnIntoFault() override { events.append(QStringLiteral("fault")); }
    void prepareForDeletion() override { events.append(QStringLiteral("delete")); }
    void willSave() override { events.append(QStringLiteral("willSave")); }
    void didSave() override { events.append(QStringLiteral("didSave")); }
    QStringList events;
};

// The class information is built on the first call and kept for the life of the program, so the
// returned reference stays valid and each call gives the same object.
const ObjectClass &Probe::staticObjectClass()
{
    static const ObjectClass info = ObjectClass::Builder<Probe>(QStringLiteral("Probe")).build();
    return info;
}

TEST_F(ManagedObjectTest, TheRegistryMakesTheClassAndTheHooksRun)
{
    ObjectModel probeModel = freshModel();
    // The class is registered before the model is put to use and before any Color is made, so the
    // insertion below goes through this factory.
    probeModel.registerClass(QStringLiteral("Color"), QStringLiteral("Probe"),
                             [](const EntityDescription &entity) { return new Probe(entity); });
    useModel(probeModel);
    // The cast succeeds only if the registered factory made the object; a plain ManagedObject
    // would give null and stop the test.
    auto *color = dynamic_cast<Probe *>(context->insertNewObject(QStringLiteral("Color")));
    ASSERT_TRUE(color);
    color->setValue(QStringLiteral("red"), 3);
    save(*context);
    context->deleteObject(color);
    context->processPendingChanges();
    save(*context);
    // Saving a deletion also runs willSave and didSave, and prepareForDeletion runs once although
    // pending changes are processed before the save. The list is read after that save, so the
    // object must outlive its row.
    EXPECT_EQ(color->events,
              (QStringList { QStringLiteral("insert"), QStringLiteral("willSave"),
                             QStringLiteral("didSave"), QStringLiteral("delete"),
                             QStringLiteral("willSave"), QStringLiteral("didSave") }));
}

// A refresh that brings in values saved elsewhere announces the relationships it changes as
// well as the attributes, lists the object in the change notification, fires the snapshot hook,
// and keeps the object's own changes, relationships included, so that its next save writes them.
TEST_F(ManagedObjectTest, RefreshAnnouncesRelationshipsAndKeepsOwnChanges)
{
    ObjectModel probeModel = freshModel();
    probeModel.registerClass(QStringLiteral("Color"), QStringLiteral("Probe"),
                             [](const EntityDescription &entity) { return new Probe(entity); });
    useModel(probeModel);
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    ManagedObject *layer = make(*context, QStringLiteral("Layer"), QStringLiteral("l1"));
    layer->setToOne(QStringLiteral("document"), document);
    ManagedObject *quotation = make(*context, QStringLiteral("Quotation"), QStringLiteral("q"));
    quotation->setToOne(QStringLiteral("layer"), layer);
    ManagedObject *tag = make(*context, QStringLiteral("Tag"), QStringLiteral("t"));
    auto *color = dynamic_cast<Probe *>(context->insertNewObject(QStringLiteral("Color")));
    ASSERT_TRUE(color);
    document->setToOne(QStringLiteral("color"), color);
    save(*context);
    // Drops the entries of the insertion and the first save, leaving only what the merge causes.
    color->events.clear();

    // Elsewhere: the document renamed and given a second layer, the quotation moved there,
    // the colour changed.
    auto other = makeContext(ManagedObjectContext::ConcurrencyType::PrivateQueue);
    // Keeps the save notification of the other context, which is handed to this context's merge
    // further down.
    ChangeRecorder saves(other.get(), NSManagedObjectContextDidSaveNotification);
    // A context of the private-queue type may only be used on its own queue. Object IDs are what
    // crosses over: each object is looked up again in the other context.
    other->performAndWait([&] {
        ManagedObject *otherDocument = other->objectWithID(document->objectID());
        otherDocument->setValue(Name, QStringLiteral("d2"));
        ManagedObject *second = other->insertNewObject(QStringLiteral("Layer"));
        second->setValue(Name, QStringLiteral("l2"));
        second->setToOne(QStringLiteral("document"), otherDocument);
        other->objectWithID(quotation->objectID())->setToOne(QStringLiteral("layer"), second);
        other->objectWithID(color->objectID())->setValue(QStringLiteral("red"), 9);
        Error error;
        ASSERT_TRUE(other->save(&error)) << error.debugDescription().toStdString();
    });
    // An ASSERT inside the lambda leaves only the lambda, so this check is what ends the test when
    // the save there failed.
    ASSERT_EQ(saves.notifications.size(), 1);

    // Here: changes of the document's own, of relationships; the colour has no inverse, so
    // only the document can write it.
    document->addToMany(QStringLiteral("tags"), tag);
    ManagedObject *ownColor = context->insertNewObject(QStringLiteral("Color"));
    ownColor->setValue(QStringLiteral("red"), 5);
    document->setToOne(QStringLiteral("color"), ownColor);
    // Settles the document's own edits before the recorders are attached, so everything they see
    // comes from the merge.
    context->processPendingChanges();
    Recorder recorder;
    // tags and color are watched in order to stay silent: the document has its own changes there,
    // and the merge must not announce or replace them.
    for (const QString &key :
         { Name, QStringLiteral("layers"), QStringLiteral("tags"), QStringLiteral("color") })
        document->addObserver(&recorder, key, KeyValueObservingOptionNew, nullptr);
    quotation->addObserver(&recorder, QStringLiteral("layer"), KeyValueObservingOptionNew, nullptr);
    ChangeRecorder changes(context.get());
    context->mergeChangesFromContextDidSave(saves.notifications.first());
    for (const QString &key :
         { Name, QStringLiteral("layers"), QStringLiteral("tags"), QStringLiteral("color") })
        document->removeObserver(&recorder, key);
    quotation->removeObserver(&recorder, QStringLiteral("layer"));

    // Compared as sets, because the order of announcements across objects is not fixed here. The
    // label is already "d2" for the layers too, so the new name was in place when they were
    // delivered.
    EXPECT_EQ(QSet<QString>(recorder.seen.cbegin(), recorder.seen.cend()),
              (QSet<QString> { QStringLiteral("d2.name:1"), QStringLiteral("d2.layers:1"),
                               QStringLiteral("q.layer:1") }))
        << recorder.seen.join(u' ').toStdString();
    EXPECT_EQ(label(quotation->toOne(QStringLiteral("layer"))), QStringLiteral("l2"));
    EXPECT_EQ(document->toManyCount(QStringLiteral("layers")), 2);
    EXPECT_TRUE(document->toManyContains(QStringLiteral("tags"), tag));
    EXPECT_EQ(document->toOne(QStringLiteral("color")), ownColor);
    // This colour no longer belongs to the document here, but it was changed and saved elsewhere
    // and still has to take the new value 9.
    EXPECT_EQ(color->integerValue(QStringLiteral("red")), 9);
    EXPECT_TRUE(color->events.contains(QStringLiteral("snapshot:%1").arg(SnapshotEventRefresh)))
        << color->events.join(u' ').toStdString();
    ASSERT_FALSE(changes.records.isEmpty());
    EXPECT_TRUE(changes.records.last().updated.contains(QStringLiteral("d2")));
    EXPECT_TRUE(changes.records.last().updated.contains(QStringLiteral("q")));

    // The own change is still a change, and lands with the next save.
    EXPECT_TRUE(document->isUpdated());
    save(*context);
    // Finding "d2" with one tag shows that the merged name and the document's own relationship
    // were both stored.
    EXPECT_EQ(storedNames(QStringLiteral("Document"), QStringLiteral("tags.@count == 1")),
              QStringList { QStringLiteral("d2") });
    // 5 is the red of the document's own new colour, while the replaced one holds 9, so the query
    // tells which of the two was written.
    EXPECT_EQ(storedNames(QStringLiteral("Document"), QStringLiteral("color.red == 5")),
              QStringList { QStringLiteral("d2") });

    // A refresh called on its own reports the object under "refreshed".
    other->performAndWait([&] {
        // Saved elsewhere but not merged here, so this context still has the quotation on l2 until
        // the refresh below.
        other->objectWithID(quotation->objectID())->setToOne(QStringLiteral("layer"), nullptr);
        ASSERT_TRUE(other->save());
    });
    Recorder alone;
    quotation->addObserver(&alone, QStringLiteral("layer"), KeyValueObservingOptionNew, nullptr);
    // The observer hears of the change during this call, while the refreshed list is checked only
    // after pending changes are processed, when the context reports them.
    context->refreshObject(quotation, true);
    quotation->removeObserver(&alone, QStringLiteral("layer"));
    EXPECT_EQ(alone.seen, QStringList { QStringLiteral("q.layer:1") });
    EXPECT_EQ(quotation->toOne(QStringLiteral("layer")), nullptr);
    context->processPendingChanges();
    ASSERT_FALSE(changes.notifications.isEmpty());
    EXPECT_EQ(objectsInNotification(changes.notifications.last(), NSRefreshedObjectsKey),
              QList<ManagedObject *> { quotation });
}

// The generated mutable to-many accessors bracket their read: will-access loads a fault and
// the relationship, without announcing or changing anything.
TEST_F(ManagedObjectTest, WillAccessLoadsAFaultAndItsRelationship)
{
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    make(*context, QStringLiteral("Layer"), QStringLiteral("l"))
        ->setToOne(QStringLiteral("document"), document);
    save(*context);
    auto other = makeContext(ManagedObjectContext::ConcurrencyType::PrivateQueue);
    other->performAndWait([&] {
        ManagedObject *fault = other->objectWithID(document->objectID());
        ASSERT_TRUE(fault->isFault());
        fault->willAccessValueForKey(QString());
        EXPECT_FALSE(fault->isFault());
        // Counted after the document itself has loaded, so the one extra object expected below can
        // only be its layer.
        const qsizetype registered = other->registeredObjects().size();
        // The pair brackets a read. The first call loads the relationship and so registers the
        // layer, and afterwards neither the object nor the context may count as changed.
        fault->willAccessValueForKey(QStringLiteral("layers"));
        fault->didAccessValueForKey(QStringLiteral("layers"));
        EXPECT_EQ(other->registeredObjects().size(), registered + 1) << "the layer is known";
        EXPECT_FALSE(fault->hasChanges());
        EXPECT_FALSE(other->hasChanges());
    });
}

} // namespace
