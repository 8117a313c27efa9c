// The repairs of transcripts' timestamps: the entries sorted by their first position and those
// that break the strict order of both positions deleted (against a plain walk that deletes one
// entry at a time and looks at its place again, on random lists), and a start entry given to a
// transcript of a recording and a text that lacks one.

#include "Migration/VKTSynchroListRepairMigrationActions.h"

#include "../Library/ContentActionFixture.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Positions/VKTTimeLocator.h"

#include "TestSupport/TavrelTest.h"

#include <random>

using namespace Qt::StringLiterals;

namespace {

namespace Order = VKTSynchroEntryOrder;

// A point of one position pair: seconds in the recording, a character in the text (-1: none).
struct Stamp
{
    int seconds;
    int character;
    friend bool operator==(const Stamp &, const Stamp &) = default;
};

std::shared_ptr<VKTTimeLocator> atSecond(int seconds)
{
    const auto time = Platform::MediaTime::make(seconds, 1);
    return std::make_shared<VKTTimeLocator>(
        Platform::MediaTimeRange(time, Platform::MediaTime::zero()));
}

std::shared_ptr<VKTTextLocator> atCharacter(int character)
{
    return VKTTextLocator::locatorWithNaturalRange(VKTNaturalRangeMake(quint64(character), 0));
}

// The walk as written for the repair: sort by the first position; at index i compare the entry
// with every later one, delete it at the first that it does not lie in strict order before and
// look at index i again; else go on with i + 1. The kept stamps, in order.
QList<Stamp> referenceWalk(QList<Stamp> stamps)
{
    std::stable_sort(stamps.begin(), stamps.end(),
                     [](const Stamp &a, const Stamp &b) { return a.seconds < b.seconds; });
    qsizetype i = 0;
    while (i < stamps.size()) {
        bool broken = false;
        for (qsizetype j = i + 1; j < stamps.size() && !broken; ++j)
            broken = !(stamps.at(i).seconds < stamps.at(j).seconds
                       && stamps.at(i).character < stamps.at(j).character);
        if (broken)
            stamps.removeAt(i);
        else
            ++i;
    }
    return stamps;
}

// The same through the order functions of the repair, on locators.
QList<Stamp> orderWalk(const QList<Stamp> &stamps)
{
    QList<VKTLocatorPtr> owned;
    QList<Order::Positions> positions;
    for (const Stamp &stamp : stamps) {
        owned << atSecond(stamp.seconds) << atCharacter(stamp.character);
        positions.append(Order::Positions { owned.at(owned.size() - 2).get(), owned.last().get() });
    }
    QList<Stamp> sorted;
    QList<Order::Positions> sortedPositions;
    for (const qsizetype index : Order::sortedByFirstPosition(positions)) {
        sorted.append(stamps.at(index));
        sortedPositions.append(positions.at(index));
    }
    const QList<bool> kept = Order::keptEntries(sortedPositions);
    QList<Stamp> result;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        if (kept.at(i))
            result.append(sorted.at(i));
    }
    return result;
}

QList<Stamp> randomStamps(std::mt19937 &random)
{
    // Few distinct values, so that equal positions and crossings are common.
    std::uniform_int_distribution<int> length(0, 12), value(0, 9);
    QList<Stamp> stamps;
    for (int n = length(random); n > 0; --n)
        stamps.append(Stamp { value(random), value(random) });
    return stamps;
}

class SynchroListRepair : public LibraryTest::ContentActionFixture
{
protected:
    VKTDocument *video()
    {
        auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
        document->setNumberValue(++m_documents);
        document->setName(u"Recording %1"_s.arg(m_documents));
        document->setRendererType(VKTRendererTypeVideo);
        document->setProject(project);
        return document;
    }
    VKTDocument *text() { return textDocument(u"<p id=\"1\">We talked about the weather.</p>"_s); }
    VKTSynchroList *transcript(const QList<VKTDocument *> &documents,
                               const QList<Stamp> &stamps = {})
    {
        auto *list = VKTSynchroList::insertInManagedObjectContext(stores.project());
        list->setProject(project);
        list->setDocuments(documents);
        QList<VKTSynchroListEntry *> entries;
        for (const Stamp &stamp : stamps) {
            auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
            entry->setLocator1Object(atSecond(stamp.seconds).get());
            if (stamp.character >= 0)
                entry->setLocator2Object(atCharacter(stamp.character).get());
            entries.append(entry);
        }
        list->setEntries(entries);
        stores.project()->processPendingChanges();
        return list;
    }
    // The stamps of \a list in stored order; an unreadable second position reads -1.
    static QList<Stamp> stamps(VKTSynchroList *list)
    {
        list->managedObjectContext()->processPendingChanges();
        QList<Stamp> result;
        for (VKTSynchroListEntry *entry : list->entries()) {
            const auto time
                = std::dynamic_pointer_cast<const VKTTimeLocator>(entry->locator1Object());
            const auto text
                = std::dynamic_pointer_cast<const VKTTextLocator>(entry->locator2Object());
            result.append(Stamp { time ? int(time->timeRange().start().seconds()) : -1,
                                  text ? int(text->naturalRange().location) : -1 });
        }
        return result;
    }
    VKTActionResultPtr repairInvalid(VKTActionContext &context)
    {
        return perform(std::make_shared<VKTInvalidSynchroEntriesMigrationAction>(), context);
    }
    VKTActionResultPtr ensureStart(VKTActionContext &context)
    {
        return perform(std::make_shared<VKTEnsureStartSynchroEntryMigrationAction>(), context);
    }
};

TEST(SynchroEntryOrder, TheOrderFunctionsKeepWhatTheEntryByEntryWalkKeeps)
{
    std::mt19937 random(20270102);
    for (int round = 0; round < 2000; ++round) {
        const QList<Stamp> stamps = randomStamps(random);
        ASSERT_EQ(orderWalk(stamps), referenceWalk(stamps)) << "round " << round;
    }
}

struct InvalidEntriesCase
{
    const char *name;
    QList<Stamp> stored;
    QList<Stamp> kept;
    bool changed;
};

class InvalidEntries : public SynchroListRepair,
                       public ::testing::WithParamInterface<InvalidEntriesCase>
{
};

TEST_P(InvalidEntries, SortsAndDeletesWhatBreaksTheOrder)
{
    const InvalidEntriesCase &c = GetParam();
    VKTSynchroList *list = transcript({ video(), text() }, c.stored);
    VKTActionContext context;
    const VKTActionResultPtr result = repairInvalid(context);
    EXPECT_EQ(stamps(list), c.kept);
    EXPECT_EQ(result->isSuccess(), c.changed) << result->error().debugDescription().toStdString();
    EXPECT_EQ(result->isUnchanged(), !c.changed);
    EXPECT_EQ(context.undoActionName(), u"Validate Transcripts"_s);
    Platform::Error error;
    EXPECT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Lists, InvalidEntries,
    ::testing::Values(
        InvalidEntriesCase {
            "InOrder", { { 0, 0 }, { 1, 4 }, { 2, 9 } }, { { 0, 0 }, { 1, 4 }, { 2, 9 } }, false },
        // Stored out of order: sorted, and that alone is a change.
        InvalidEntriesCase { "OutOfOrder",
                             { { 2, 9 }, { 0, 0 }, { 1, 4 } },
                             { { 0, 0 }, { 1, 4 }, { 2, 9 } },
                             true },
        // The same first position: the one first after sorting goes.
        InvalidEntriesCase {
            "SameFirstPosition", { { 1, 3 }, { 1, 5 }, { 2, 9 } }, { { 1, 5 }, { 2, 9 } }, true },
        // A second position not before a later one's.
        InvalidEntriesCase {
            "Crossing", { { 1, 10 }, { 2, 5 }, { 3, 20 } }, { { 2, 5 }, { 3, 20 } }, true },
        InvalidEntriesCase { "SameSecondPosition", { { 1, 5 }, { 2, 5 } }, { { 2, 5 } }, true },
        // An entry later than several others ends the ones it crosses, not the ones after it.
        InvalidEntriesCase { "EarlyLateEntry",
                             { { 0, 0 }, { 1, 50 }, { 2, 10 }, { 3, 20 } },
                             { { 0, 0 }, { 2, 10 }, { 3, 20 } },
                             true },
        InvalidEntriesCase { "Single", { { 4, 4 } }, { { 4, 4 } }, false },
        InvalidEntriesCase { "Empty", {}, {}, false },
        // An unreadable position orders nothing: it goes, and the others stay as they are.
        InvalidEntriesCase {
            "Unreadable", { { 1, 1 }, { 2, 2 }, { 3, -1 } }, { { 1, 1 }, { 2, 2 } }, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SynchroListRepair, TheRepairOfRandomListsKeepsWhatTheWalkKeeps)
{
    std::mt19937 random(560);
    QList<std::pair<VKTSynchroList *, QList<Stamp>>> lists;
    for (int n = 0; n < 20; ++n) {
        const QList<Stamp> stored = randomStamps(random);
        lists.append({ transcript({ video(), text() }, stored), referenceWalk(stored) });
    }
    VKTActionContext context;
    EXPECT_TRUE(repairInvalid(context)->hasCompleted());
    for (const auto &[list, expected] : std::as_const(lists))
        EXPECT_EQ(stamps(list), expected);
}

TEST_F(SynchroListRepair, ACancelledMonitorStopsAfterTheFirstList)
{
    VKTSynchroList *first = transcript({ video(), text() }, { { 1, 5 }, { 2, 5 } });
    VKTSynchroList *second = transcript({ video(), text() }, { { 1, 5 }, { 2, 5 } });
    VKTActionContext context;
    const VKTActionResultPtr result
        = perform(std::make_shared<VKTInvalidSynchroEntriesMigrationAction>(), context, true);
    EXPECT_TRUE(result->isCancelled());
    EXPECT_EQ(stamps(first).size() + stamps(second).size(), 3);
}

struct StartEntryCase
{
    const char *name;
    QList<Stamp> stored;
    QList<Stamp> after;
};

class StartEntry : public SynchroListRepair, public ::testing::WithParamInterface<StartEntryCase>
{
};

TEST_P(StartEntry, ARecordingAndATextGetAnEntryAtTheirStart)
{
    const StartEntryCase &c = GetParam();
    VKTSynchroList *list = transcript({ video(), text() }, c.stored);
    VKTActionContext context;
    const VKTActionResultPtr result = ensureStart(context);
    EXPECT_EQ(stamps(list), c.after);
    EXPECT_EQ(result->isSuccess(), c.after != c.stored)
        << result->error().debugDescription().toStdString();
    EXPECT_EQ(context.undoActionName(), u"Validate Transcript"_s);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, StartEntry,
    ::testing::Values(StartEntryCase { "NoEntries", {}, { { 0, 0 } } },
                      StartEntryCase { "LaterEntriesOnly",
                                       { { 1, 5 }, { 3, 9 } },
                                       { { 0, 0 }, { 1, 5 }, { 3, 9 } } },
                      // At time zero but character 12: counts as the start.
                      StartEntryCase { "StartInOnePosition", { { 0, 12 } }, { { 0, 12 } } },
                      StartEntryCase { "StartInTheOther", { { 4, 0 } }, { { 4, 0 } } },
                      StartEntryCase { "Unreadable", { { 4, -1 } }, { { 4, -1 } } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SynchroListRepair, ListsThatAreNotARecordingAndATextAreLeftAlone)
{
    VKTDocument *pdf = text();
    pdf->setRendererType(VKTRendererTypePDF);
    VKTSynchroList *withPDF = transcript({ video(), pdf });
    VKTSynchroList *single = transcript({ video() });
    VKTActionContext context;
    EXPECT_TRUE(ensureStart(context)->isUnchanged());
    EXPECT_TRUE(withPDF->entries().isEmpty());
    EXPECT_TRUE(single->entries().isEmpty());
}

TEST_F(SynchroListRepair, AnEmptyProjectIsUnchangedAndStillNamesTheUndo)
{
    VKTActionContext invalid, start;
    EXPECT_TRUE(repairInvalid(invalid)->isUnchanged());
    EXPECT_TRUE(ensureStart(start)->isUnchanged());
    EXPECT_EQ(invalid.undoActionName(), u"Validate Transcripts"_s);
    EXPECT_EQ(start.undoActionName(), u"Validate Transcript"_s);
}

} // namespace
