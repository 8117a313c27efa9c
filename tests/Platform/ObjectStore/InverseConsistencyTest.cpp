// Both ends of every relationship agree after long random runs of to-one changes (a link's
// quotation and code, a quotation's layer), new links, deleted ones, undos and redos, saves into
// the parent and into the store, rollbacks, refreshes, fetches whose predicates go through the
// to-manys, at three context levels (the main context and a child and a grandchild of it), with
// the to-manys of the other end read beforehand or left unread. Beside them, a table of what
// comes after one such change made while the other end is not loaded: a save, a rollback, an undo
// after the save, a read and then an undo, a refresh, the owner's deletion, a child's save,
// fetches through the members, an observer added afterwards, the changed values, a failed save
// and its retry, the member's deletion undone, undos across groups and saves, a reset; and
// members deleted, in the context or a child of it, then undone, rolled back or refreshed.
//
// Work moves between the levels as the program's own work does: leaving a level for its parent
// saves it there first, a level entered from above starts from a fresh view, and undo undoes
// the steps of the level being worked in (saves included); each step processes its changes
// before its undo group closes, as an action does. A rollback leaves the level reading what its
// parent (or the store) reads, and a refresh changes nothing the level reads. At the end of a
// run every level is checked end against end, everything is saved into the store, and a fresh
// context reads the same to-ones from it.

#include "ContextFixture.h"
#include "StoreTestModel.h"
#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/Expression.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/RelationshipDescription.h"

#include <array>
#include <functional>
#include <map>
#include <random>

using namespace Platform;
using namespace StoreTest;

namespace {

const QString Name = QStringLiteral("name");

// One row pairs a to-one with its inverse to-many. The runs set the to-one side alone, and the
// to-many has to follow. Rows name "Link" although the objects are made as "CodeLink", so both the
// fetches and the kind checks have to take in objects of a sub-entity.
struct End
{
    const char *entity;
    const char *toOne;
    const char *target;
    const char *inverse;
};

// The to-ones the runs change, with the to-many at the other end.
const End ends[] = {
    { "Link", "quotation", "Quotation", "links" },
    { "Link", "code", "Code", "links" },
    { "Quotation", "layer", "Layer", "quotations" },
};

// One parameter set of the random test. A case amounts to runs times steps random steps, so 40
// runs of 60 steps make 2400.
struct RunCase
{
    const char *name;
    // All runs of a case draw from one generator, so a failure in run 5 needs runs 0 to 4 played
    // first to come up again.
    int runs;
    int steps;
    int readPercent; // of the steps: reading a to-many of the other end first
    unsigned seed; // 0: the default sequence, or TAVREL_INVERSE_SEED's
};

// Holds a chain of three contexts, each with an undo manager of its own: index 0 is the fixture's
// context, 1 its child and 2 the child of that.
class InverseConsistencyTest : public ::testing::TestWithParam<RunCase>, public ContextFixture
{
protected:
    // Members go in reverse order of declaration, so the undo managers are destroyed before the
    // contexts, and the fixture's own context outlives both. Detaching here keeps a context from
    // holding a pointer to a destroyed manager, also when the test body returned early.
    ~InverseConsistencyTest() override
    {
        // An entry is still null when the test body ended before filling the array.
        for (const auto &in : levels) {
            if (in)
                in->setUndoManager(nullptr);
        }
    }

    std::array<std::shared_ptr<ManagedObjectContext>, 3> levels;
    std::array<std::unique_ptr<UndoManager>, 3> undos;

    // Fetches by name prefix, in name order. The fixed order matters: the test picks objects by
    // random index, so the same seed has to find the same object at the same index. A failed fetch
    // is recorded as a test failure and yields an empty list, which the callers then treat as
    // nothing to do.
    QList<ManagedObject *> objectsOf(ManagedObjectContext &in, const QString &entity,
                                     const QString &prefix)
    {
        FetchRequest request(entity,
                             Predicate::comparison(Expression::keyPath(Name),
                                                   Predicate::Operator::BeginsWith,
                                                   Expression::constant(prefix)));
        request.sortDescriptors = { SortDescriptor(Name) };
        Error error;
        const auto found = in.fetch(request, &error);
        EXPECT_TRUE(found) << error.debugDescription().toStdString();
        return found.value_or(QList<ManagedObject *>());
    }

    // Goes by inheritance, not by equal entity names, so a CodeLink counts as a Link.
    bool isKind(const ManagedObject &object, const char *entity) const
    {
        return object.entity().isKindOfEntity(objectModel.entityNamed(QString::fromLatin1(entity)));
    }

    // Every loaded or faulted object of \a in: its to-ones are members of their targets' ends,
    // and every member of a to-many names the owner back.
    void expectEndsAgree(ManagedObjectContext &in, int level)
    {
        SCOPED_TRACE(level);
        for (ManagedObject *object : in.registeredObjects()) {
            // Deleted objects are not compared themselves; the checks below ask instead that no
            // live object still points to one or holds one as a member.
            if (object->isDeleted())
                continue;
            for (const End &end : ends) {
                if (!isKind(*object, end.entity))
                    continue;
                const QString toOne = QString::fromLatin1(end.toOne);
                const QString inverse = QString::fromLatin1(end.inverse);
                // A nil to-one gives nothing to check from this side. If some to-many still held
                // the object, the second loop would find it.
                if (ManagedObject *target = object->toOne(toOne)) {
                    EXPECT_FALSE(target->isDeleted()) << label(object).toStdString();
                    EXPECT_TRUE(target->toManyContains(inverse, object))
                        << label(object).toStdString() << '.' << end.toOne << " = "
                        << label(target).toStdString();
                }
            }
            // The opposite direction is needed as well. If k2 names p while q still holds k2, the
            // loop above can pass, because it asks only whether p contains k2; here q's member k2
            // names p instead of q, and the check fails.
            for (const End &end : ends) {
                if (!isKind(*object, end.target))
                    continue;
                const QString toOne = QString::fromLatin1(end.toOne);
                const QString inverse = QString::fromLatin1(end.inverse);
                for (ManagedObject *member : object->toMany(inverse)) {
                    EXPECT_FALSE(member->isDeleted()) << label(member).toStdString();
                    EXPECT_EQ(member->toOne(toOne), object)
                        << label(object).toStdString() << '.' << end.inverse << " holds "
                        << label(member).toStdString();
                }
            }
        }
    }

    // Link and quotation names with their to-ones' names, as \a in reads them.
    std::map<QString, QString> toOnes(ManagedObjectContext &in, const QString &prefix)
    {
        // Keys look like "r0-k3.quotation" and values like "r0-q3", with an empty string for nil.
        // Names are used because two contexts have separate objects for the same row, so pointers
        // could not be compared between levels. A link present on one side alone makes the maps
        // differ too.
        std::map<QString, QString> result;
        for (const End &end : ends) {
            for (ManagedObject *object : objectsOf(in, QString::fromLatin1(end.entity), prefix)) {
                ManagedObject *target = object->toOne(QString::fromLatin1(end.toOne));
                result[object->stringValue(Name) + u'.' + QString::fromLatin1(end.toOne)]
                    = target ? target->stringValue(Name) : QString();
            }
        }
        return result;
    }
};

TEST_P(InverseConsistencyTest, BothEndsAgreeAtEveryLevel)
{
    const RunCase &c = GetParam();
    // TAVREL_INVERSE_SEED runs other sequences in place of the default ones.
    unsigned seed = c.seed;
    // A case with a seed of its own ignores the environment variable, so the sequences listed by
    // seed stay the same whatever is set.
    if (!seed) {
        seed = qEnvironmentVariableIsSet("TAVREL_INVERSE_SEED")
            ? unsigned(qEnvironmentVariableIntValue("TAVREL_INVERSE_SEED"))
            : 20261219u;
    }
    // The output of mt19937 is laid down by the C++ standard, while that of the standard
    // distributions is not, so plain remainders keep a seed's sequence the same on every platform.
    // The sequence also hangs on the order and number of draws: adding, dropping or moving a call
    // of chance or pick changes what the listed seeds play.
    std::mt19937 random(seed);
    // Draws 0 to 99, so 15 is true for 0 to 14, and 0 is never true though it still uses up a
    // number.
    const auto chance = [&](int percent) { return int(random() % 100) < percent; };
    // Gives 0 to n - 1. n must be above zero, since a remainder by zero is undefined; that is why
    // the steps check their lists for emptiness before picking.
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };

    levels[0] = context;
    levels[1] = makeChild(levels[0], ManagedObjectContext::ConcurrencyType::MainQueue);
    levels[2] = makeChild(levels[1], ManagedObjectContext::ConcurrencyType::MainQueue);
    // With one manager per level, an undo reaches the steps of that level and not those of its
    // parent or child.
    for (int level = 0; level < 3; ++level) {
        undos[size_t(level)] = std::make_unique<UndoManager>();
        levels[size_t(level)]->setUndoManager(undos[size_t(level)].get());
    }

    for (int run = 0; run < c.runs; ++run) {
        SCOPED_TRACE(run);
        // The dash ends the number, so the prefix "r1-" does not match the objects of run 10.
        // Objects of earlier runs stay in the store, and the prefix keeps them out of this run's
        // fetches.
        const QString prefix = QStringLiteral("r%1-").arg(run);
        const auto named = [&](const char *kind, int n) -> QString {
            return prefix + QString::fromLatin1(kind) + QString::number(n);
        };
        // The run's objects, stored, every level fresh.
        for (int level = 2; level >= 0; --level) {
            // The deepest level goes first, so that no child still holds objects read through a
            // parent that has already been reset.
            levels[size_t(level)]->reset();
            undos[size_t(level)]->removeAllActions();
        }
        {
            ManagedObjectContext &root = *levels[0];
            QList<ManagedObject *> layers, quotations, codes;
            for (int n = 0; n < 2; ++n)
                layers.append(make(root, QStringLiteral("Layer"), named("l", n)));
            for (int n = 0; n < 2; ++n)
                codes.append(make(root, QStringLiteral("Code"), named("c", n)));
            // With the remainders, q0 and q2 get l0, and q1 and q3 get l1.
            for (int n = 0; n < 4; ++n) {
                quotations.append(make(root, QStringLiteral("Quotation"), named("q", n)));
                quotations.last()->setToOne(QStringLiteral("layer"), layers.at(n % 2));
            }
            // Six links over four quotations and two codes: q0 holds k0 and k4, q1 holds k1 and
            // k5, q2 holds k2 and q3 holds k3, while c0 has the even links and c1 the odd ones. So
            // the run starts with to-manys of one, two and three members.
            for (int n = 0; n < 6; ++n) {
                ManagedObject *link = make(root, QStringLiteral("CodeLink"), named("k", n));
                link->setToOne(QStringLiteral("quotation"), quotations.at(n % 4));
                link->setToOne(QStringLiteral("code"), codes.at(n % 2));
            }
            save(root);
            // The reset after the save drops the objects with their loaded to-manys, so the steps
            // start with the other ends unread. Clearing the undo actions keeps a later undo from
            // taking the setup itself away.
            root.reset();
            undos[0]->removeAllActions();
        }

        int level = 0;
        // Continues after k0 to k5, so the first new link is k6. It is not lowered when a link is
        // deleted or its creation undone, which keeps names unique within the run; the comparisons
        // by name rest on that.
        int made = 6;
        QStringList story; // the run's steps, for a failure's message
        const auto tell
            = [&](const QString &what) { story.append(QString::number(level) + u':' + what); };
        for (int step = 0; step < c.steps; ++step) {
            SCOPED_TRACE(step);
            // Bound anew in each step, since the previous one may have moved the work to another
            // level.
            ManagedObjectContext &in = *levels[size_t(level)];
            UndoManager &undo = *undos[size_t(level)];
            // The thresholds share out 100 values: 43 change a to-one, 9 make a link, 6 delete
            // one, 11 undo, 6 redo, 3 save, 3 fetch through a to-many, 3 roll back, 4 refresh and
            // 12 change the level. A value of 51 makes a link, for instance, and 52 deletes one.
            const int what = pick(100);
            if (what < 43) {
                const End &end = ends[pick(3)];
                const QList<ManagedObject *> owners
                    = objectsOf(in, QString::fromLatin1(end.entity), prefix);
                const QList<ManagedObject *> targets
                    = objectsOf(in, QString::fromLatin1(end.target), prefix);
                // Every link may have been deleted by now, and picking from an empty list is not
                // possible. The step is then spent without effect.
                if (owners.isEmpty() || targets.isEmpty())
                    continue;
                ManagedObject *owner = owners.at(pick(int(owners.size())));
                // About one change in seven clears the to-one. The new target may also be the one
                // already set, so setting an equal value is covered as well.
                ManagedObject *target
                    = chance(15) ? nullptr : targets.at(pick(int(targets.size())));
                const bool read = chance(c.readPercent);
                // Counting makes both the gaining and the losing end known before the change.
                // Without it the change meets to-manys that may not be loaded, which is the other
                // half of what the runs cover.
                if (read) {
                    // The ends about to change, read first.
                    if (target)
                        (void)target->toManyCount(QString::fromLatin1(end.inverse));
                    if (ManagedObject *old = owner->toOne(QString::fromLatin1(end.toOne)))
                        (void)old->toManyCount(QString::fromLatin1(end.inverse));
                }
                // Told before the change, so that the story of a failing run names the step that
                // was under way.
                tell(label(owner) + u'.' + QString::fromLatin1(end.toOne) + u'='
                     + (target ? label(target) : QStringLiteral("nil"))
                     + (read ? QStringLiteral(" (read)") : QString()));
                undo.beginUndoGrouping();
                owner->setToOne(QString::fromLatin1(end.toOne), target);
                in.processPendingChanges();
                undo.endUndoGrouping();
            } else if (what < 52) {
                const QList<ManagedObject *> quotations
                    = objectsOf(in, QStringLiteral("Quotation"), prefix);
                const QList<ManagedObject *> codes = objectsOf(in, QStringLiteral("Code"), prefix);
                undo.beginUndoGrouping();
                ManagedObject *link = make(in, QStringLiteral("CodeLink"), named("k", made++));
                // The fixed counts hold because no step deletes a quotation or a code, and the
                // setup that made the four and the two can't be undone.
                link->setToOne(QStringLiteral("quotation"), quotations.at(pick(4)));
                link->setToOne(QStringLiteral("code"), codes.at(pick(2)));
                in.processPendingChanges();
                undo.endUndoGrouping();
                tell(QStringLiteral("new ") + label(link) + u'>'
                     + label(link->toOne(QStringLiteral("quotation"))) + u','
                     + label(link->toOne(QStringLiteral("code"))));
            } else if (what < 58) {
                const QList<ManagedObject *> links = objectsOf(in, QStringLiteral("Link"), prefix);
                if (links.isEmpty())
                    continue;
                undo.beginUndoGrouping();
                ManagedObject *link = links.at(pick(int(links.size())));
                tell(QStringLiteral("delete ") + label(link));
                in.deleteObject(link);
                in.processPendingChanges();
                undo.endUndoGrouping();
            } else if (what < 69) {
                // Changes still waiting are processed first, so the undo starts from a settled
                // context and canUndo answers for all of them. With nothing to undo, the step does
                // nothing and leaves no trace in the story.
                in.processPendingChanges();
                if (undo.canUndo()) {
                    tell(QStringLiteral("undo"));
                    undo.undo();
                }
            } else if (what < 75) {
                in.processPendingChanges();
                if (undo.canRedo()) {
                    tell(QStringLiteral("redo"));
                    undo.redo();
                }
            } else if (what < 78) {
                tell(QStringLiteral("save"));
                // Goes one step down: level 2 saves into level 1, and level 0 into the store. The
                // undo actions are kept, so later steps can undo across the save.
                save(in);
            } else if (what < 81) {
                // Fetches through the to-many see the members as the objects name them.
                const End &end = ends[pick(3)];
                const QString inverse = QString::fromLatin1(end.inverse);
                const QList<ManagedObject *> targets
                    = objectsOf(in, QString::fromLatin1(end.target), prefix);
                if (targets.isEmpty())
                    continue;
                ManagedObject *target = targets.at(pick(int(targets.size())));
                // From here on in this branch the name stands for this list and hides the naming
                // function of the run.
                QStringList named;
                for (ManagedObject *owner :
                     objectsOf(in, QString::fromLatin1(end.entity), prefix)) {
                    // The expected members are worked out from the to-one side, one owner at a
                    // time, without reading the target's to-many, so the fetch is measured against
                    // an independent answer. Comparing pointers works because both objects belong
                    // to the same context.
                    if (owner->toOne(QString::fromLatin1(end.toOne)) == target)
                        named.append(owner->stringValue(Name));
                }
                tell(QStringLiteral("fetch ") + label(target));
                // Adds the target's own name to the predicate, so the answer is exactly one object
                // or none, whatever other targets match. The format has to parse, as its result is
                // dereferenced without a check.
                const auto matching = [&](const QString &format, const QVariantList &arguments) {
                    FetchRequest request(
                        QString::fromLatin1(end.target),
                        Predicate::andPredicate(
                            { *Predicate::parse(format, arguments),
                              Predicate::equal(Name, target->stringValue(Name)) }));
                    Error error;
                    const auto found = in.fetch(request, &error);
                    EXPECT_TRUE(found) << error.debugDescription().toStdString();
                    return found && found->size() == 1;
                };
                // If k0 and k4 name q0, "links.@count == 2" has to find q0. An empty list is
                // checked too, with a count of 0.
                EXPECT_TRUE(
                    matching(inverse + QStringLiteral(".@count == %@"), { int(named.size()) }))
                    << label(target).toStdString() << " named by "
                    << named.join(u',').toStdString();
                // ANY over an empty to-many is true for no member, so there is a name to ask for
                // only when some owner names the target.
                if (!named.isEmpty()) {
                    EXPECT_TRUE(
                        matching(QStringLiteral("ANY ") + inverse + QStringLiteral(".name == %@"),
                                 { named.first() }))
                        << label(target).toStdString();
                }
            } else if (what < 84) {
                // Back to what the level below reads.
                tell(QStringLiteral("rollback"));
                in.rollback();
                if (level > 0) {
                    // The parent is compared as it reads now, with its own unsaved changes, and
                    // not as the store has it.
                    EXPECT_EQ(toOnes(in, prefix), toOnes(*levels[size_t(level - 1)], prefix));
                } else {
                    // Level 0 has no parent, so a fresh context stands in to read what the store
                    // holds.
                    auto fresh = makeContext(ManagedObjectContext::ConcurrencyType::MainQueue);
                    EXPECT_EQ(toOnes(in, prefix), toOnes(*fresh, prefix));
                }
            } else if (what < 88) {
                // A refresh keeping the changes (or, of an object without any, turning it into
                // a fault) changes nothing the level reads.
                const QList<ManagedObject *> registered = in.registeredObjects();
                const auto before = toOnes(in, prefix);
                if (chance(20)) {
                    tell(QStringLiteral("refresh all"));
                    in.refreshAllObjects();
                } else if (!registered.isEmpty()) {
                    ManagedObject *object = registered.at(pick(int(registered.size())));
                    // An object with changes is always refreshed with merging, because turning it
                    // into a fault would discard them and the comparison below could not hold. One
                    // without changes is merged in 60 of 100 cases and otherwise turned into a
                    // fault.
                    const bool merge = object->hasChanges() || chance(60);
                    tell((merge ? QStringLiteral("refresh ") : QStringLiteral("fault "))
                         + label(object));
                    in.refreshObject(object, merge);
                }
                // What the refresh left to be processed is settled before the level is read again.
                in.processPendingChanges();
                EXPECT_EQ(toOnes(in, prefix), before);
            } else {
                // Work moves to another level.
                const int next = pick(3);
                tell(QStringLiteral("to ") + QString::number(next));
                if (next < level) {
                    // Going from level 2 to level 0 saves level 2 into 1 and then 1 into 0. In the
                    // other order, what level 2 hands over would stop at level 1.
                    for (int from = level; from > next; --from)
                        save(*levels[size_t(from)]);
                } else {
                    // Going from level 0 to level 2 resets 1 and then 2, so neither reads through
                    // objects left from an earlier stay.
                    for (int fresh = level + 1; fresh <= next; ++fresh) {
                        levels[size_t(fresh)]->reset();
                        undos[size_t(fresh)]->removeAllActions();
                    }
                }
                // Undo stays with the level whose steps it holds.
                for (const auto &manager : undos)
                    manager->removeAllActions();
                level = next;
            }
            // Stops at a fatal failure raised within the step. Other failures let the run go on to
            // the checks after the loop, which carry the whole story in their message.
            if (HasFatalFailure())
                return;
        }

        SCOPED_TRACE(story.join(u' ').toStdString());
        // Levels deeper than the working one are left out: they may hold an old view, and they are
        // reset before work enters them again.
        for (int at = level; at >= 0; --at)
            expectEndsAgree(*levels[size_t(at)], at);
        // Read before the saves, so that it is the state the user of this level would expect to
        // find stored.
        const auto seen = toOnes(*levels[size_t(level)], prefix);
        // Deepest first, so each level's changes have arrived in its parent before that parent is
        // saved in turn.
        for (int from = level; from >= 0; --from)
            save(*levels[size_t(from)]);
        auto fresh = makeContext(ManagedObjectContext::ConcurrencyType::MainQueue);
        EXPECT_EQ(toOnes(*fresh, prefix), seen);
        // The 3 is no level of the chain; it marks the fresh context in the failure trace.
        expectEndsAgree(*fresh, 3);
        // Later runs go on from the same generator and store, so their failures would add little
        // to the first one. The fixture's destructor detaches the undo managers on this way out.
        if (HasFailure())
            return;
    }
    for (const auto &in : levels)
        in->setUndoManager(nullptr);
}

// The to-many end of a to-one change made while that to-many is not loaded, through what the
// context does with it next.
struct PendingEndCase
{
    const char *name;
    // Moves link "k2" to quotation "q" (its links not read), then does the case's work.
    std::function<void(ContextFixture &, ManagedObjectContext &, UndoManager &)> act;
    // Differs from the stored list when a case ends with unsaved work: after an unsaved move, the
    // context reads k0, k1 and k2 here while the store still has k0 and k1.
    QStringList links; // q's links afterwards, in the context that worked
    QStringList stored; // q's links in the store
};

class PendingEndTest : public ::testing::TestWithParam<PendingEndCase>, public ContextFixture
{
};

// Gives null when the fetch fails and when it finds no object or more than one. Most callers use
// the result at once, so the name they ask for has to exist exactly once.
ManagedObject *named(ManagedObjectContext &in, const QString &entity, const QString &name)
{
    FetchRequest request(entity, Predicate::equal(Name, name));
    const auto found = in.fetch(request);
    return found && found->size() == 1 ? found->first() : nullptr;
}

// Reads the to-many through the object, which loads it. Calling this before a change therefore
// turns a case about an unread end into one about a read end, and several cases place it on
// purpose.
QStringList linkNames(ManagedObject *quotation)
{
    QStringList names;
    // A quotation that is gone reads as one without links, which the case of the deleted owner
    // relies on for both of its empty lists.
    if (!quotation)
        return names;
    for (ManagedObject *link : quotation->toMany(QStringLiteral("links")))
        names.append(link->stringValue(Name));
    // Sorted so that the comparison does not depend on the order in which the to-many gives its
    // members; the expected lists are written in name order for that.
    names.sort();
    return names;
}

// Puts the deletion and what its processing brings about into one undo group, so a single undo
// takes back both. The link must exist under that name.
void deleteLink(ManagedObjectContext &in, UndoManager &undo, const QString &link)
{
    undo.beginUndoGrouping();
    in.deleteObject(named(in, QStringLiteral("Link"), link));
    in.processPendingChanges();
    undo.endUndoGrouping();
}

// Sets the to-one alone and reads neither quotation's links, so both to-manys stay as loaded or
// unread as they were. Each call is one undo group of its own.
void moveLink(ManagedObjectContext &in, UndoManager &undo, const QString &link,
              const QString &quotation)
{
    undo.beginUndoGrouping();
    named(in, QStringLiteral("Link"), link)
        ->setToOne(QStringLiteral("quotation"), named(in, QStringLiteral("Quotation"), quotation));
    in.processPendingChanges();
    undo.endUndoGrouping();
}

// The move most cases share: k2 leaves p, where it was the only link, and joins k0 and k1 in q.
void moveK2(ManagedObjectContext &in, UndoManager &undo)
{
    moveLink(in, undo, QStringLiteral("k2"), QStringLiteral("q"));
}

TEST_P(PendingEndTest, TheOtherEndFollows)
{
    const PendingEndCase &c = GetParam();
    {
        ManagedObject *q = make(*context, QStringLiteral("Quotation"), QStringLiteral("q"));
        ManagedObject *other = make(*context, QStringLiteral("Quotation"), QStringLiteral("p"));
        for (int n = 0; n < 3; ++n) {
            ManagedObject *link
                = make(*context, QStringLiteral("CodeLink"), QStringLiteral("k%1").arg(n));
            // k0 and k1 go to q, and k2 goes to p.
            link->setToOne(QStringLiteral("quotation"), n < 2 ? q : other);
        }
        save(*context);
        // Drops the objects made above, so the case starts with q's and p's links unread.
        context->reset();
    }
    // Attached after the setup is stored, so the case starts with nothing to undo and its undo
    // calls count its own groups.
    UndoManager undo;
    context->setUndoManager(&undo);
    // A fatal assertion within the case leaves the case's function alone; the checks and the
    // detaching below still run.
    c.act(*this, *context, undo);
    EXPECT_EQ(linkNames(named(*context, QStringLiteral("Quotation"), QStringLiteral("q"))),
              c.links);
    // The manager is a local object, so the context has to let go of it before it is destroyed.
    context->setUndoManager(nullptr);
    auto fresh = makeContext();
    EXPECT_EQ(linkNames(named(*fresh, QStringLiteral("Quotation"), QStringLiteral("q"))), c.stored);
}

// These two lists are copied into the table below when it is initialized, so they have to stay
// defined ahead of it.
const QStringList before = { QStringLiteral("k0"), QStringLiteral("k1") };
const QStringList after = { QStringLiteral("k0"), QStringLiteral("k1"), QStringLiteral("k2") };

const PendingEndCase pendingEndCases[] = {
    { "Saved",
      [](ContextFixture &f, ManagedObjectContext &in, UndoManager &undo) {
          moveK2(in, undo);
          f.save(in);
      },
      after, after },
    { "RolledBack",
      [](ContextFixture &, ManagedObjectContext &in, UndoManager &undo) {
          moveK2(in, undo);
          in.rollback();
      },
      before, before },
    { "UndoneAfterItsSaveAndRedone",
      [](ContextFixture &f, ManagedObjectContext &in, UndoManager &undo) {
          moveK2(in, undo);
          f.save(in);
          // The undo after the save is a new change in the context. The move is already stored, so
          // k2 has to leave q again in memory, and the redo has to bring it back before the second
          // save.
          undo.undo();
          EXPECT_EQ(linkNames(named(in, QStringLiteral("Quotation"), QStringLiteral("q"))), before);
          undo.redo();
          f.save(in);
      },
      after, after },
    { "UndoneAfterTheMembersWereRead",
      [](ContextFixture &f, ManagedObjectContext &in, UndoManager &undo) {
          moveK2(in, undo);
          // This read loads q's links with k2 already among them, so the undo has to take k2 out
          // of a loaded to-many and not just drop a waiting change.
          EXPECT_EQ(linkNames(named(in, QStringLiteral("Quotation"), QStringLiteral("q"))), after);
          undo.undo();
          f.save(in);
      },
      before, before },
    { "OwnerRefreshedKeepingChanges",
      [](ContextFixture &f, ManagedObjectContext &in, UndoManager &undo) {
          moveK2(in, undo);
          // The refresh keeps the changes of q while the only change that concerns q was made on
          // k2. The new member must not get lost when q's stored values are read again.
          in.refreshObject(named(in, QStringLiteral("Quotation"), QStringLiteral("q")), true);
          f.save(in);
      },
      after, after },
    { "OwnerDeletedCascadesToTheNewMember",
      [](ContextFixture &f, ManagedObjectContext &in, UndoManager &undo) {
          moveK2(in, undo);
          ManagedObject *q = named(in, QStringLiteral("Quotation"), QStringLiteral("q"));
          in.deleteObject(q);
          // The cascade is carried out by the processing, which is why q is checked after it.
          in.processPendingChanges();
          EXPECT_TRUE(q->isDeleted());
          f.save(in);
          // No link is left at all: k0 and k1 go with q, and so does k2, which belongs to q only
          // through a move not yet saved. Were the cascade to follow the stored members, k2 would
          // remain.
          EXPECT_EQ(f.storedNames(QStringLiteral("Link")), QStringList());
      },
      {},
      {} },
    { "HandedOverByAChild",
      [](ContextFixture &f, ManagedObjectContext &in, UndoManager &) {
          auto child = f.makeChild(f.context, ManagedObjectContext::ConcurrencyType::MainQueue);
          UndoManager childUndo;
          child->setUndoManager(&childUndo);
          moveK2(*child, childUndo);
          f.save(*child);
          // The child's manager is declared after the child and so is destroyed before it; the
          // child has to let go of it first. The other cases with a child do the same.
          child->setUndoManager(nullptr);
          f.save(in);
      },
      after, after },
    { "FetchedThroughItsMembers",
      [](ContextFixture &, ManagedObjectContext &in, UndoManager &undo) {
          moveK2(in, undo);
          const auto names = [&](const QString &format) {
              QStringList result;
              // Each format is fetched in both evaluation modes and the names are joined, so "q,q"
              // means that each mode found q once. A mode that went by the stored members would
              // find q with a count of 2.
              for (const auto evaluation :
                   { FetchRequest::Evaluation::Automatic, FetchRequest::Evaluation::InMemory }) {
                  FetchRequest request(QStringLiteral("Quotation"), *Predicate::parse(format));
                  request.evaluation = evaluation;
                  const auto found = in.fetch(request);
                  EXPECT_TRUE(found);
                  for (ManagedObject *object : found.value_or(QList<ManagedObject *>()))
                      result.append(object->stringValue(Name));
              }
              return result.join(u',');
          };
          EXPECT_EQ(names(QStringLiteral("links.@count == 3")), QStringLiteral("q,q"));
          // p lost its only link through the move, so the losing end has to be seen as empty,
          // though the store still has k2 there.
          EXPECT_EQ(names(QStringLiteral("links.@count == 0")), QStringLiteral("p,p"));
          EXPECT_EQ(names(QStringLiteral("ANY links.name == 'k2'")), QStringLiteral("q,q"));
      },
      after, before },
    { "ObservedAfterwards",
      [](ContextFixture &, ManagedObjectContext &in, UndoManager &undo) {
          moveK2(in, undo);
          ManagedObject *q = named(in, QStringLiteral("Quotation"), QStringLiteral("q"));
          struct : KeyValueObserver
          {
              void observeValueForKeyPath(const QString &, Object *, const KeyValueChangeRecord &,
                                          void *) override
              {
                  ++seen;
              }
              int seen = 0;
          } observer;
          // The observer comes after k2's move, so the one notice expected below is for k1's
          // leaving. The change is made on the link, and q has to report it for its own to-many.
          q->addObserver(&observer, QStringLiteral("links"), KeyValueObservingOptionNew, nullptr);
          named(in, QStringLiteral("Link"), QStringLiteral("k1"))
              ->setToOne(QStringLiteral("quotation"),
                         named(in, QStringLiteral("Quotation"), QStringLiteral("p")));
          // Removed before the observer goes out of scope, since the quotation lives on in the
          // context.
          q->removeObserver(&observer, QStringLiteral("links"));
          EXPECT_EQ(observer.seen, 1);
      },
      { QStringLiteral("k0"), QStringLiteral("k2") },
      before },
    { "InTheChangedValues",
      [](ContextFixture &, ManagedObjectContext &in, UndoManager &undo) {
          moveK2(in, undo);
          const QVariantMap changed
              = named(in, QStringLiteral("Quotation"), QStringLiteral("q"))->changedValues();
          EXPECT_TRUE(changed.contains(QStringLiteral("links")));
          // The changed value is the whole new set, k0, k1 and k2, and not the one member that was
          // added.
          EXPECT_EQ(changed.value(QStringLiteral("links")).value<ObjectSet>().size(), 3);
      },
      after, before },
    { "KeptThroughAFailedSave",
      [](ContextFixture &f, ManagedObjectContext &in, UndoManager &undo) {
          // A code whose deletion is denied while k0 links it.
          ManagedObject *code = f.make(in, QStringLiteral("Code"), QStringLiteral("c"));
          named(in, QStringLiteral("Link"), QStringLiteral("k0"))
              ->setToOne(QStringLiteral("code"), code);
          f.save(in);
          in.reset();
          // Drops the actions of the setup, so the undo below finds just two groups: the move and,
          // on top of it, the deletion of the code.
          undo.removeAllActions();
          moveK2(in, undo);
          undo.beginUndoGrouping();
          in.deleteObject(named(in, QStringLiteral("Code"), QStringLiteral("c")));
          in.processPendingChanges();
          undo.endUndoGrouping();
          Error error;
          EXPECT_FALSE(in.save(&error));
          // Takes back the denied deletion and leaves the move in place. The next save then
          // succeeds and has to store k2 in q, although the failed one had already dealt with the
          // same change.
          undo.undo();
          f.save(in);
      },
      after, after },
    { "MemberDeletedAndTheDeletionUndone",
      [](ContextFixture &f, ManagedObjectContext &in, UndoManager &undo) {
          moveK2(in, undo);
          undo.beginUndoGrouping();
          in.deleteObject(named(in, QStringLiteral("Link"), QStringLiteral("k2")));
          in.processPendingChanges();
          undo.endUndoGrouping();
          // Has to bring k2 back into q, where the unsaved move had put it, and not into p, where
          // the store has it.
          undo.undo();
          f.save(in);
      },
      after, after },
    { "UndoneAcrossGroupsAndSaves",
      [](ContextFixture &f, ManagedObjectContext &in, UndoManager &undo) {
          moveK2(in, undo);
          f.save(in);
          undo.beginUndoGrouping();
          named(in, QStringLiteral("Link"), QStringLiteral("k0"))
              ->setToOne(QStringLiteral("quotation"),
                         named(in, QStringLiteral("Quotation"), QStringLiteral("p")));
          in.processPendingChanges();
          undo.endUndoGrouping();
          f.save(in);
          // q has gone from k0, k1, k2 to k1, k2, both saved. The first undo brings k0 back, and
          // the second returns k2 to p.
          undo.undo();
          undo.undo();
          f.save(in);
          // Redoes what was undone last, the move of k2. It is not saved, so the context reads
          // three links while the store has k0 and k1.
          undo.redo();
      },
      after, before },
    { "RolledBackAfterADeletionAndAChildsSave",
      [](ContextFixture &f, ManagedObjectContext &in, UndoManager &undo) {
          undo.beginUndoGrouping();
          in.deleteObject(named(in, QStringLiteral("Link"), QStringLiteral("k0")));
          in.processPendingChanges();
          undo.endUndoGrouping();
          auto child = f.makeChild(f.context, ManagedObjectContext::ConcurrencyType::MainQueue);
          UndoManager childUndo;
          child->setUndoManager(&childUndo);
          moveK2(*child, childUndo);
          f.save(*child);
          child->setUndoManager(nullptr);
          // Two unsaved changes of different origin have to go at once: the context's own deletion
          // of k0 and the move of k2 that the child saved into it.
          in.rollback();
          ManagedObject *k0 = named(in, QStringLiteral("Link"), QStringLiteral("k0"));
          EXPECT_TRUE(k0 && !k0->isDeleted());
      },
      before, before },
    { "RolledBackAfterADeletion",
      [](ContextFixture &, ManagedObjectContext &in, UndoManager &undo) {
          undo.beginUndoGrouping();
          in.deleteObject(named(in, QStringLiteral("Link"), QStringLiteral("k0")));
          in.processPendingChanges();
          undo.endUndoGrouping();
          moveK2(in, undo);
          // q's links are still unread here, with k0 waiting to leave and k2 waiting to join; the
          // rollback has to drop both.
          in.rollback();
      },
      before, before },
    { "ResetDropsIt",
      [](ContextFixture &, ManagedObjectContext &in, UndoManager &undo) {
          moveK2(in, undo);
          // The actions are dropped along with the objects they were recorded on.
          undo.removeAllActions();
          in.reset();
      },
      before, before },
    { "MemberDeletedInAChildWhoseParentReadThemUndone",
      [](ContextFixture &f, ManagedObjectContext &in, UndoManager &) {
          // The child learns q's members from the parent, which has read them.
          EXPECT_EQ(linkNames(named(in, QStringLiteral("Quotation"), QStringLiteral("q"))), before);
          auto child = f.makeChild(f.context, ManagedObjectContext::ConcurrencyType::MainQueue);
          UndoManager childUndo;
          child->setUndoManager(&childUndo);
          deleteLink(*child, childUndo, QStringLiteral("k0"));
          // The next group, then both undone.
          moveLink(*child, childUndo, QStringLiteral("k1"), QStringLiteral("p"));
          // The first undo returns k1 from p, and the second revives k0. The later group must not
          // have made q forget the member deleted before it.
          childUndo.undo();
          childUndo.undo();
          EXPECT_EQ(linkNames(named(*child, QStringLiteral("Quotation"), QStringLiteral("q"))),
                    before);
          f.save(*child);
          child->setUndoManager(nullptr);
      },
      before, before },
    { "MemberDeletedInAChildWhoseParentReadThemRolledBack",
      [](ContextFixture &f, ManagedObjectContext &in, UndoManager &) {
          EXPECT_EQ(linkNames(named(in, QStringLiteral("Quotation"), QStringLiteral("q"))), before);
          auto child = f.makeChild(f.context, ManagedObjectContext::ConcurrencyType::MainQueue);
          UndoManager childUndo;
          child->setUndoManager(&childUndo);
          deleteLink(*child, childUndo, QStringLiteral("k0"));
          // Nothing was saved into the parent, so the rollback has to find k0 again among the
          // members the child learnt from there.
          child->rollback();
          EXPECT_EQ(linkNames(named(*child, QStringLiteral("Quotation"), QStringLiteral("q"))),
                    before);
          child->setUndoManager(nullptr);
      },
      before, before },
    { "OwnerRefreshedAfterAMemberDeletionRolledBack",
      [](ContextFixture &, ManagedObjectContext &in, UndoManager &undo) {
          ManagedObject *q = named(in, QStringLiteral("Quotation"), QStringLiteral("q"));
          EXPECT_EQ(linkNames(q), before);
          deleteLink(in, undo, QStringLiteral("k0"));
          // q is read again while k0 is deleted but not saved. The rollback must still be able to
          // put k0 back, so the refresh may not lose sight of it.
          in.refreshObject(q, true);
          in.rollback();
      },
      before, before },
    { "OwnerRefreshedBeforeAMemberDeletionIsProcessedUndone",
      [](ContextFixture &, ManagedObjectContext &in, UndoManager &undo) {
          ManagedObject *q = named(in, QStringLiteral("Quotation"), QStringLiteral("q"));
          EXPECT_EQ(linkNames(q), before);
          undo.beginUndoGrouping();
          in.deleteObject(named(in, QStringLiteral("Link"), QStringLiteral("k0")));
          // The refresh falls between the deletion and its processing, so q's members are learnt
          // again before k0 has been taken out of them.
          in.refreshObject(q, true);
          in.processPendingChanges();
          undo.endUndoGrouping();
          // A check halfway: the deletion has taken effect despite the refresh, so the undo has
          // something to reverse.
          EXPECT_EQ(linkNames(q), QStringList { QStringLiteral("k1") });
          undo.undo();
      },
      before, before },
    { "MemberDeletionRedoneAndUndoneAgain",
      [](ContextFixture &f, ManagedObjectContext &in, UndoManager &undo) {
          // k2's move is a change of its own, which the deletion's undo keeps each time.
          moveK2(in, undo);
          deleteLink(in, undo, QStringLiteral("k2"));
          undo.undo();
          undo.redo();
          undo.undo();
          f.save(in);
      },
      after, after },
    { "MemberDeletionSavedByAChildUndoneThere",
      [](ContextFixture &f, ManagedObjectContext &in, UndoManager &) {
          auto child = f.makeChild(f.context, ManagedObjectContext::ConcurrencyType::MainQueue);
          UndoManager childUndo;
          child->setUndoManager(&childUndo);
          deleteLink(*child, childUndo, QStringLiteral("k0"));
          f.save(*child);
          // The parent already has k0 as deleted, though the store does not. The undo revives it
          // in the child, and the child's next save has to make the parent take its own deletion
          // back.
          childUndo.undo();
          f.save(*child);
          child->setUndoManager(nullptr);
          f.save(in);
      },
      before, before },
    { "MemberDeletionSavedByAChildUndoneThereIsTheParentsChange",
      [](ContextFixture &f, ManagedObjectContext &in, UndoManager &undo) {
          // The parent reads q's members and watches them; the child changes k0, then deletes it.
          ManagedObject *q = named(in, QStringLiteral("Quotation"), QStringLiteral("q"));
          EXPECT_EQ(linkNames(q), before);
          auto child = f.makeChild(f.context, ManagedObjectContext::ConcurrencyType::MainQueue);
          UndoManager childUndo;
          child->setUndoManager(&childUndo);
          childUndo.beginUndoGrouping();
          // Changed in a group of its own below the deletion, so undoing the deletion has to bring
          // k0 back with weight 7 and not with its stored value.
          named(*child, QStringLiteral("Link"), QStringLiteral("k0"))
              ->setValue(QStringLiteral("weight"), 7);
          child->processPendingChanges();
          childUndo.endUndoGrouping();
          deleteLink(*child, childUndo, QStringLiteral("k0"));
          f.save(*child);
          EXPECT_EQ(linkNames(q), QStringList { QStringLiteral("k1") });
          struct : KeyValueObserver
          {
              void observeValueForKeyPath(const QString &, Object *, const KeyValueChangeRecord &,
                                          void *) override
              {
                  ++seen;
              }
              int seen = 0;
          } observer;
          q->addObserver(&observer, QStringLiteral("links"), KeyValueObservingOptionNew, nullptr);
          // Starts after the first save has been merged, so the single record expected below
          // belongs to the save that brings k0 back.
          ChangeRecorder recorder(&in);
          childUndo.undo();
          f.save(*child);
          child->setUndoManager(nullptr);
          in.processPendingChanges();
          q->removeObserver(&observer, QStringLiteral("links"));
          EXPECT_EQ(observer.seen, 1);
          ASSERT_EQ(recorder.records.size(), 1);
          // For the parent k0 was deleted, so its return counts as an insertion, and q counts as
          // updated because its links changed with it.
          EXPECT_EQ(recorder.records.first().inserted, QSet<QString> { QStringLiteral("k0") });
          EXPECT_TRUE(recorder.records.first().updated.contains(QStringLiteral("q")));
          ManagedObject *k0 = named(in, QStringLiteral("Link"), QStringLiteral("k0"));
          ASSERT_TRUE(k0);
          EXPECT_EQ(k0->value(QStringLiteral("weight")).toInt(), 7);
          // The parent's undo takes the merge back (k0 deleted again), its redo brings it again.
          undo.undo();
          EXPECT_TRUE(k0->isDeleted());
          EXPECT_EQ(linkNames(q), QStringList { QStringLiteral("k1") });
          undo.redo();
          EXPECT_FALSE(k0->isDeleted());
          f.save(in);
          auto fresh = f.makeContext();
          ManagedObject *stored = named(*fresh, QStringLiteral("Link"), QStringLiteral("k0"));
          ASSERT_TRUE(stored);
          EXPECT_EQ(stored->value(QStringLiteral("weight")).toInt(), 7);
      },
      before, before },
    { "MemberDeletionSavedDownToTheStoreUndoneInAChild",
      [](ContextFixture &f, ManagedObjectContext &in, UndoManager &) {
          auto child = f.makeChild(f.context, ManagedObjectContext::ConcurrencyType::MainQueue);
          UndoManager childUndo;
          child->setUndoManager(&childUndo);
          deleteLink(*child, childUndo, QStringLiteral("k0"));
          f.save(*child);
          f.save(in);
          // By now the store has lost k0 as well, so its return has to travel as a new object
          // through the child's save and the parent's.
          childUndo.undo();
          f.save(*child);
          child->setUndoManager(nullptr);
          f.save(in);
      },
      before, before },
    { "UndoneAndRedoneAfterTheOwnerTurnedIntoAFault",
      [](ContextFixture &f, ManagedObjectContext &in, UndoManager &undo) {
          ManagedObject *q = named(in, QStringLiteral("Quotation"), QStringLiteral("q"));
          EXPECT_EQ(linkNames(q), before);
          moveLink(in, undo, QStringLiteral("k0"), QStringLiteral("p"));
          f.save(in);
          // Without merging, q drops the members it had loaded. The undo then has no loaded set to
          // put k0 back into, and q must still read k0 and k1 afterwards.
          in.refreshObject(q, false);
          undo.undo();
          EXPECT_EQ(linkNames(q), before);
          f.save(in);
          // The same for the redo: q is a fault again when k0 leaves it, so k1 alone remains in
          // the context and in the store.
          in.refreshObject(q, false);
          undo.redo();
          f.save(in);
      },
      { QStringLiteral("k1") },
      { QStringLiteral("k1") } },
    { "UndoneInAChildThatRefreshedTheOwner",
      [](ContextFixture &f, ManagedObjectContext &in, UndoManager &) {
          auto child = f.makeChild(f.context, ManagedObjectContext::ConcurrencyType::MainQueue);
          UndoManager childUndo;
          child->setUndoManager(&childUndo);
          moveK2(*child, childUndo);
          f.save(*child);
          // The parent reads q's members; the child's refresh learns them from it.
          EXPECT_EQ(linkNames(named(in, QStringLiteral("Quotation"), QStringLiteral("q"))), after);
          child->refreshObject(named(*child, QStringLiteral("Quotation"), QStringLiteral("q")),
                               true);
          childUndo.undo();
          auto grandchild = f.makeChild(child, ManagedObjectContext::ConcurrencyType::MainQueue);
          // The grandchild reads through the child and is asked first, before the child's own q
          // has been read after the undo. The check after it covers the child's direct reading.
          EXPECT_EQ(linkNames(named(*grandchild, QStringLiteral("Quotation"), QStringLiteral("q"))),
                    before);
          EXPECT_EQ(linkNames(named(*child, QStringLiteral("Quotation"), QStringLiteral("q"))),
                    before);
          f.save(*child);
          child->setUndoManager(nullptr);
          f.save(in);
      },
      before, before },
};

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, PendingEndTest, ::testing::ValuesIn(pendingEndCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Beside the default sequences, some that once went wrong.
const RunCase runCases[] = {
    { "OtherEndsUnread", 40, 60, 0, 0 },
    { "OtherEndsOftenRead", 40, 60, 60, 0 },
    // A child's deletion saved into its parent and undone there.
    { "Seed1OtherEndsUnread", 40, 60, 0, 1 },
    // A deleted member left out of an owner read afterwards, so that its unlinking was lost.
    { "Seed3OtherEndsOftenRead", 40, 60, 60, 3 },
    // A deletion undone, redone and undone again.
    { "Seed5OtherEndsUnread", 40, 60, 0, 5 },
    // A refresh that left the deleted members out of the saved state.
    { "Seed13OtherEndsOftenRead", 40, 60, 60, 13 },
    // A delta undone on members a refresh had learnt by their IDs.
    { "Seed367OtherEndsUnread", 40, 60, 0, 367 },
    // An undo over an object turned into a fault.
    { "Seed474OtherEndsOftenRead", 40, 60, 60, 474 },
};

// A case added for a seed needs the same runs, steps and reading share as the sequence it repeats,
// since the reading share decides which branches draw and load, and the seed alone does not fix
// the steps.
INSTANTIATE_TEST_SUITE_P(Runs, InverseConsistencyTest, ::testing::ValuesIn(runCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
