// VKTCompoundArea: the child list and the tree's invariants. Cases: the same list again (no
// notice) against a new order; a child moved between parents; the active area inside a removed
// subtree; cycles refused; lookups by index path (beyond the children, through a leaf, empty) and
// by identifier (pre-order, the receiver first); walks with the visible-only option and a stop
// inside a nested area; forced against default sizes; saved state with short "Areas", a foreign
// "Type" and values of the wrong kind; ownership of a child that leaves the tree.

#include "Areas/VKTCompoundArea.h"
#include "Areas/AreaTestSupport.h"
#include "Areas/VKTAreaHost.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Object.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// A leaf with one restorable value, so that restoring shows which children were reached.
class CompoundTestStateLeaf : public AreaTestLeaf
{
public:
    using AreaTestLeaf::AreaTestLeaf;
    // Adds "Value" to what VKTArea saves. The saved-state test compares whole maps that hold
    // nothing but "Value", so the base is expected to add no keys of its own for these leaves.
    std::optional<QVariantMap> stateDataForRestoration() const override
    {
        QVariantMap state = *VKTArea::stateDataForRestoration();
        state.insert(u"Value"_s, value);
        return state;
    }
    // A missing value or one that is not a string leaves the old one in place, so a test can tell
    // a skipped child from a restored one.
    void restoreStateWithData(const QVariantMap &data) override
    {
        if (data.value(u"Value"_s).typeId() == QMetaType::QString)
            value = data.value(u"Value"_s).toString();
    }
    QString value;
};

class VKTCompoundAreaTest : public ::testing::Test
{
protected:
    // Builds the tree root { a, inner { c }, b }, which the expected orders and index paths below
    // depend on. inner gets its child before it joins root.
    void SetUp() override
    {
        inner->setAreas({ c });
        root.setAreas({ a, inner, b });
    }

    // Counts the announcements of "areas" of \a area.
    int observeAreas(VKTCompoundArea *area)
    {
        // Only the address matters; being static, it stays valid after this function returns.
        static const int context = 0;
        WZObservations::addObservationWithObject(
            &owner, area, u"areas"_s, 0, [this](auto &, const auto &) { ++notices; }, &context);
        return 0;
    }

    Platform::Object owner;
    int notices = 0;
    AreaTestCompound root { u"root"_s };
    AreaTestLeaf *a = new AreaTestLeaf(u"a"_s);
    AreaTestCompound *inner = new AreaTestCompound(u"inner"_s);
    AreaTestLeaf *b = new AreaTestLeaf(u"b"_s);
    AreaTestLeaf *c = new AreaTestLeaf(u"c"_s);
};

// SetUp() filled the list before the observation began, so its change is not counted. A new order
// of the same children is one notice for the whole list, not one for each child that moved.
TEST_F(VKTCompoundAreaTest, SameListAgainAnnouncesNothingNewOrderIsStored)
{
    observeAreas(&root);
    root.setAreas({ a, inner, b });
    EXPECT_EQ(notices, 0);
    root.setAreas({ b, a, inner });
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(root.areas(), QList<VKTArea *>({ b, a, inner }));
    EXPECT_EQ(a->parentArea(), &root);
}

TEST_F(VKTCompoundAreaTest, MovingAChildTakesItFromItsOldParent)
{
    VKTAreaHost host;
    host.setArea(&root);
    AreaTestCompound other;
    VKTAreaHost otherHost;
    otherHost.setArea(&other);

    // No removal from inner comes first: adding alone must take c out of its old parent and switch
    // its parent area, its host and its QObject parent together.
    other.addArea(c);
    EXPECT_TRUE(inner->areas().isEmpty());
    EXPECT_EQ(other.areas(), QList<VKTArea *>({ c }));
    EXPECT_EQ(c->parentArea(), &other);
    EXPECT_EQ(c->areaHost(), &otherHost);
    EXPECT_EQ(c->parent(), &other);
    // root belongs to the fixture and outlives the local hosts, so the trees are detached before
    // the hosts go.
    host.setArea(nullptr);
    otherHost.setArea(nullptr);
}

TEST_F(VKTCompoundAreaTest, RemovingTheActiveSubtreeClearsTheActiveArea)
{
    VKTAreaHost host;
    host.setArea(&root);
    // Set before makeAreaActive(), so that c can become the active area.
    c->setActivatable(true);
    host.makeAreaActive(c);
    // The active area is c, one level below the area that is removed, so the host has to look into
    // the whole subtree. c stays in inner; only the link between inner and root is cut.
    root.removeArea(inner);
    EXPECT_EQ(host.activeArea(), nullptr);
    EXPECT_EQ(inner->areaHost(), nullptr);
    EXPECT_EQ(c->areaHost(), nullptr) << "the subtree follows";
    EXPECT_EQ(c->parentArea(), inner);
    host.setArea(nullptr);
    // A removed area is otherwise deleted at the end of the turn, and this test runs no event
    // loop, so it deletes the subtree itself.
    delete inner;
}

TEST_F(VKTCompoundAreaTest, AnAreaThatLeavesItsTreeGoesAtTheEndOfTheTurnUnlessAdopted)
{
    // A QPointer turns null when its object is destroyed, which lets the test ask about areas that
    // may be gone.
    QPointer<VKTArea> dropped(a);
    QPointer<VKTArea> moved(b);
    root.removeArea(a);
    root.removeArea(b);
    inner->addArea(b); // taken out and put back within the turn, as inserting by side does
    EXPECT_FALSE(dropped.isNull());
    QCoreApplication::processEvents();
    // processEvents() alone does not deliver deferred deletes posted outside a running event loop,
    // so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dropped.isNull());
    EXPECT_FALSE(moved.isNull());
    EXPECT_EQ(b->parentArea(), inner);
}

// Tries an ancestor, the area itself, and a list that contains the area itself. Each attempt is
// refused with one diagnostic event rather than an exception, which makes three events, and both
// child lists stay as they were.
TEST_F(VKTCompoundAreaTest, CyclesAreRefusedAndNothingChanges)
{
    Platform::CapturingDiagnosticsSink sink;
    inner->addArea(&root);
    inner->insertArea(inner, 0);
    inner->setAreas({ c, inner });
    EXPECT_EQ(inner->areas(), QList<VKTArea *>({ c }));
    EXPECT_EQ(root.areas(), QList<VKTArea *>({ a, inner, b }));
    EXPECT_EQ(root.parentArea(), nullptr);
    EXPECT_EQ(sink.events().size(), 3);
}

TEST_F(VKTCompoundAreaTest, PreconditionsFailTheirAssertions)
{
    AreaTestLeaf stranger;
    EXPECT_THROW(root.addArea(nullptr), Platform::InternalInconsistency);
    // root has three children, so 0 to 3 are valid places to insert and 4 is the first beyond
    // them.
    EXPECT_THROW(root.insertArea(&stranger, 4), Platform::InternalInconsistency);
    // The area to replace must be a child of the receiver, and stranger has no parent.
    EXPECT_THROW(root.replaceArea(&stranger, c), Platform::InternalInconsistency);
    // c is in the tree but is a child of inner, and only direct children of the receiver count as
    // the reference.
    EXPECT_THROW(root.insertAreaBeforeArea(&stranger, c), Platform::InternalInconsistency);
    EXPECT_THROW(root.enumerateAreaWithOptions(0, {}), Platform::InternalInconsistency);
    // The qualified name skips any override in AreaTestCompound and reaches the base version,
    // which throws.
    EXPECT_THROW(root.VKTCompoundArea::showArea(a), Platform::Exception);
}

// The inserting calls take the new area first and the reference second, while replaceArea() takes
// the old area first. Replacing e with c also pulls c out of inner, puts it at e's index 0 and
// leaves e without a parent. The neighbour lookups give null at either end of the list and for an
// area that is not a child.
TEST_F(VKTCompoundAreaTest, InsertingBeforeAfterAndReplacing)
{
    auto *d = new AreaTestLeaf(u"d"_s);
    auto *e = new AreaTestLeaf(u"e"_s);
    root.insertAreaAfterArea(d, b);
    root.insertAreaBeforeArea(e, a);
    EXPECT_EQ(root.areas(), QList<VKTArea *>({ e, a, inner, b, d }));
    root.replaceArea(e, c);
    EXPECT_EQ(root.areas(), QList<VKTArea *>({ c, a, inner, b, d }));
    EXPECT_TRUE(inner->areas().isEmpty());
    EXPECT_EQ(e->parentArea(), nullptr);
    EXPECT_EQ(root.areaBeforeArea(c), nullptr);
    EXPECT_EQ(root.areaAfterArea(b), d);
    EXPECT_EQ(root.areaAfterArea(d), nullptr);
    EXPECT_EQ(root.areaAfterArea(e), nullptr);
    delete e; // replaced: no longer the tree's
}

struct IndexPathCase
{
    const char *name;
    VKTIndexPath path;
    const char *found; // identifier, or null for none
};

// Inherits the fixture's tree and adds the parameter through WithParamInterface, because the
// fixture already derives from ::testing::Test.
class VKTCompoundAreaIndexPathTest : public VKTCompoundAreaTest,
                                     public ::testing::WithParamInterface<IndexPathCase>
{
};

TEST_P(VKTCompoundAreaIndexPathTest, FindsTheDescendant)
{
    VKTArea *area = root.areaForIndexPath(GetParam().path);
    // The null case is checked on its own. In the other branch a missing area yields an empty
    // identifier, so the test fails with a readable difference instead of dereferencing null.
    if (!GetParam().found)
        EXPECT_EQ(area, nullptr);
    else
        EXPECT_EQ(area ? area->areaIdentifier() : QString(), QString::fromUtf8(GetParam().found));
}

// The path { 1, 0 } goes to index 1 of root, which is inner, and then to index 0 there, which is
// c. root has the indexes 0 to 2, so { 3 } is just past the end; { 0, 0 } tries to go below the
// leaf a. An empty path means the receiver.
INSTANTIATE_TEST_SUITE_P(Cases, VKTCompoundAreaIndexPathTest,
                         ::testing::Values(IndexPathCase { "Empty", {}, "root" },
                                           IndexPathCase { "Child", { 1 }, "inner" },
                                           IndexPathCase { "Grandchild", { 1, 0 }, "c" },
                                           IndexPathCase { "BeyondTheChildren", { 3 }, nullptr },
                                           IndexPathCase { "Negative", { -1 }, nullptr },
                                           IndexPathCase { "ThroughALeaf", { 0, 0 }, nullptr }),
                         [](const auto &info) { return std::string(info.param.name); });

// Both areas named "c" match, but inner at index 1 is searched through before the twin at index 3.
// A null identifier is not refused: it finds the first area that has none.
TEST_F(VKTCompoundAreaTest, IdentifierSearchIsPreOrderWithTheReceiverFirst)
{
    auto *laterTwin = new AreaTestLeaf(u"c"_s);
    root.addArea(laterTwin);
    EXPECT_EQ(root.findAreaByIdentifier(u"c"_s), c) << "the earlier sibling's subtree first";
    EXPECT_EQ(root.findAreaByIdentifier(u"root"_s), &root);
    EXPECT_EQ(root.findAreaByIdentifier(u"none"_s), nullptr);
    auto *anonymous = new AreaTestLeaf;
    inner->addArea(anonymous);
    EXPECT_EQ(root.findAreaByIdentifier(QString()), anonymous);
}

TEST_F(VKTCompoundAreaTest, VisibleWalkSkipsHiddenChildrenAndWhatIsBelowThem)
{
    // Only inner is marked as hidden in root. c is not marked itself, yet it is left out because
    // the walk does not enter inner.
    root.hidden.insert(inner);
    QStringList walked;
    const auto record = [&walked](VKTArea *area, bool *) { walked << area->areaIdentifier(); };
    root.enumerateAreaWithOptions(VKTCompoundArea::VisibleAreasOnly, record);
    EXPECT_EQ(walked, QStringList({ u"a"_s, u"b"_s }));
    walked.clear();
    root.enumerateAreaWithOptions(0, record);
    // The walk starts with the children and leaves out root itself, unlike the search by
    // identifier.
    EXPECT_EQ(walked, QStringList({ u"a"_s, u"inner"_s, u"c"_s, u"b"_s }));
}

TEST_F(VKTCompoundAreaTest, StopInsideANestedAreaEndsTheWholeWalk)
{
    QStringList walked;
    // The stop is set two levels down, at c. b comes later in root and must not be visited, so the
    // inner walk has to pass the stop on to the outer one.
    root.enumerateAreaWithOptions(0, [&walked](VKTArea *area, bool *stop) {
        walked << area->areaIdentifier();
        *stop = area->areaIdentifier() == u"c"_s;
    });
    EXPECT_EQ(walked, QStringList({ u"a"_s, u"inner"_s, u"c"_s }));
}

// Without children the area falls back to its defaults, and a forced value goes before them.
// Setting the forced size to nullopt brings back the default of 50 by 60, which was kept
// meanwhile.
TEST(VKTCompoundAreaSizesTest, ForcedValuesWinOverDefaultsWhileEmpty)
{
    AreaTestCompound area;
    area.setDefaultMinSize(QSizeF(50, 60));
    EXPECT_EQ(area.minSize(), QSizeF(50, 60));
    area.setForceMinSize(QSizeF(200, 122));
    EXPECT_EQ(area.minSize(), QSizeF(200, 122));
    area.setForceMinSize(std::nullopt);
    EXPECT_EQ(area.minSize(), QSizeF(50, 60));

    area.setForcePriorityIndex(3);
    area.setDefaultCollapsible(true);
    area.setForceMaxSize(QSizeF(300, 400));
    EXPECT_EQ(area.priorityIndex(), 3u);
    EXPECT_TRUE(area.isCollapsible());
    EXPECT_EQ(area.maxSize(), QSizeF(300, 400));
    // Set by key, a forced false must beat the default of true; a forced value counts because it
    // is set, not because it is true.
    area.setValueForKey(u"forceCollapsible"_s, false);
    EXPECT_FALSE(area.isCollapsible());
}

class VKTCompoundAreaStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        first->value = u"one"_s;
        second->value = u"two"_s;
        root.setAreas({ first, second });
    }

    QVariantMap entry(const QString &type, const QVariant &state) const
    {
        return { { u"Type"_s, type }, { u"State"_s, state } };
    }
    QVariantMap leafState(const QString &value) const { return { { u"Value"_s, value } }; }

    AreaTestCompound root;
    CompoundTestStateLeaf *first = new CompoundTestStateLeaf;
    CompoundTestStateLeaf *second = new CompoundTestStateLeaf;
};

// The type is saved as "VKTArea" although the children are CompoundTestStateLeaf objects, so the
// tests' own class name does not appear in the state. The entries follow the order of the
// children.
TEST_F(VKTCompoundAreaStateTest, SavedStateWrapsEachChildWithItsClass)
{
    const QVariantMap state = root.stateDataForRestoration().value();
    const QVariantList entries = state.value(u"Areas"_s).toList();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).toMap(), entry(u"VKTArea"_s, leafState(u"one"_s)));
    EXPECT_EQ(entries.at(1).toMap(), entry(u"VKTArea"_s, leafState(u"two"_s)));
}

// The input for "Areas" and the values the two leaves must have afterwards. "one" and "two" are
// what SetUp() gave them, so seeing those means that the entry was not applied.
struct CompoundRestoreCase
{
    const char *name;
    QVariant areas;
    const char *first;
    const char *second;
};

class VKTCompoundAreaRestoreTest : public VKTCompoundAreaStateTest,
                                   public ::testing::WithParamInterface<CompoundRestoreCase>
{
};

// Entries are matched to children by position, and each is judged on its own. In "ForeignType" the
// first is skipped for its class while the second still turns "two" into "y". A list that is too
// short leaves the remaining children alone, and surplus entries are ignored.
TEST_P(VKTCompoundAreaRestoreTest, AppliesOnlyMatchingEntries)
{
    root.restoreStateWithData({ { u"Areas"_s, GetParam().areas } });
    EXPECT_EQ(first->value, QString::fromUtf8(GetParam().first));
    EXPECT_EQ(second->value, QString::fromUtf8(GetParam().second));
    EXPECT_EQ(root.areas().size(), 2) << "restoring never adds or removes children";
}

// A free function, since the cases are built outside any fixture object. The type is a QVariant so
// that a case can pass a number, such as 42, where a string belongs.
QVariantMap compoundRestoreEntry(const QVariant &type, const QVariant &state)
{
    return { { u"Type"_s, type }, { u"State"_s, state } };
}

QVariantMap compoundRestoreLeaf(const QString &value)
{
    return { { u"Value"_s, value } };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VKTCompoundAreaRestoreTest,
    ::testing::Values(
        CompoundRestoreCase {
            "Both",
            QVariantList { compoundRestoreEntry(u"VKTArea"_s, compoundRestoreLeaf(u"x"_s)),
                           compoundRestoreEntry(u"VKTArea"_s, compoundRestoreLeaf(u"y"_s)) },
            "x", "y" },
        CompoundRestoreCase {
            "ShortList",
            QVariantList { compoundRestoreEntry(u"VKTArea"_s, compoundRestoreLeaf(u"x"_s)) }, "x",
            "two" },
        CompoundRestoreCase {
            "LongList",
            QVariantList { compoundRestoreEntry(u"VKTArea"_s, compoundRestoreLeaf(u"x"_s)),
                           compoundRestoreEntry(u"VKTArea"_s, compoundRestoreLeaf(u"y"_s)),
                           compoundRestoreEntry(u"VKTArea"_s, compoundRestoreLeaf(u"z"_s)) },
            "x", "y" },
        CompoundRestoreCase {
            "ForeignType",
            QVariantList { compoundRestoreEntry(u"VKTSplitArea"_s, compoundRestoreLeaf(u"x"_s)),
                           compoundRestoreEntry(u"VKTArea"_s, compoundRestoreLeaf(u"y"_s)) },
            "one", "y" },
        CompoundRestoreCase {
            "WrongKinds",
            QVariantList { u"text"_s, compoundRestoreEntry(42, compoundRestoreLeaf(u"y"_s)) },
            "one", "two" },
        CompoundRestoreCase { "StateNotADictionary",
                              QVariantList { compoundRestoreEntry(u"VKTArea"_s, u"x"_s),
                                             compoundRestoreEntry(u"VKTArea"_s, QVariantList()) },
                              "one", "two" },
        CompoundRestoreCase { "AreasNotAList", QVariant(u"Areas"_s), "one", "two" },
        CompoundRestoreCase { "Missing", QVariant(), "one", "two" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VKTCompoundAreaTest, DescriptionsShowTheTree)
{
    EXPECT_EQ(root.hierachyDescription(),
              u"VKTCompoundArea\n  VKTArea\n  VKTCompoundArea\n    VKTArea\n  VKTArea"_s);
    const QStringList lines = root.recursiveDescription().split(u'\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines.at(3).startsWith(u"    VKTArea: 0x"_s)) << qPrintable(lines.at(3));
    EXPECT_TRUE(lines.at(0).contains(u"defaultPriority=0, defaultCollapsible=0}"_s))
        << qPrintable(lines.at(0));
}

} // namespace
