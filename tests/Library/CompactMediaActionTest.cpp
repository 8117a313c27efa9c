// The media compaction performed through an action context: chains of versions in every shape the
// action distinguishes (nothing to do, a run of temporary versions folded into the one a document
// shows, first versions with one or two successors, exported versions), and the damaged chains
// that fail the run (a missing or unreadable log, a cycle).

#include "Library/VKTCompactMediaAction.h"

#include "ContentActionFixture.h"

#include "Platform/Foundation/DiagnosticsSink.h"
#include "Positions/VKTInsertTextTransformation.h"

using namespace Qt::StringLiterals;
using namespace LibraryTest;

namespace {

// A log of one insertion of \a length at \a location.
VKTTextTransformationLogPtr insertion(quint64 location, quint64 length)
{
    auto log = std::make_shared<VKTTextTransformationLog>();
    log->pushTransformation(std::make_shared<VKTInsertTextTransformation>(location, length));
    return log;
}

// A test lays out its chain with version(), one medium per call, and then runs compact() over
// whatever the project store holds at that moment. Both helpers work on the stores of the fixture,
// so media from earlier calls in the same test take part in a later run.
class CompactMedia : public ContentActionFixture
{
protected:
    // A version after \a predecessor with \a log (none: no "TRAN" data), shown by a new document
    // when \a shown.
    VKTMedium *version(VKTMedium *predecessor, bool temporary, const QByteArray &log = {},
                       bool shown = false)
    {
        auto *medium = VKTMedium::insertInManagedObjectContext(stores.project());
        medium->setPredecessor(predecessor);
        medium->setTemporaryValue(temporary);
        medium->setContentTransformationFromPredecessor(log);
        // Being shown by a document is what keeps a temporary version in place, so this flag
        // decides whether the medium is an end of a chain or a candidate for removal.
        if (shown) {
            auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
            document->setProject(project);
            document->setMedium(medium);
        }
        stores.project()->processPendingChanges();
        return medium;
    }
    // The set holds the UUIDs of the media that count as exported; without an argument nothing
    // does. A new action is made for each call, so a test can compact twice.
    VKTActionResultPtr compact(const QSet<QUuid> &exported = {})
    {
        return perform(std::make_shared<VKTCompactMediaAction>(exported));
    }
};

// Compacts twice: first with no media in the store, then with a permanent version followed by two
// temporary ones that are both shown. Neither run may report a change.
TEST_F(CompactMedia, NothingToFoldIsUnchanged)
{
    EXPECT_TRUE(compact()->isUnchanged()) << "a project without media";
    VKTMedium *permanent = version(nullptr, false, {}, false);
    VKTMedium *shown = version(permanent, true, insertion(0, 1)->data(), true);
    VKTMedium *alsoShown = version(shown, true, insertion(1, 1)->data(), true);

    EXPECT_TRUE(compact()->isUnchanged());
    EXPECT_FALSE(permanent->isDeleted());
    EXPECT_FALSE(shown->isDeleted()) << "a version a document shows stays wherever it is";
    EXPECT_FALSE(alsoShown->isDeleted());
}

// a is permanent and d is shown, so they are the ends that stay, while b and c between them are
// temporary and unshown. What the three logs said must afterwards be told by d's log alone.
TEST_F(CompactMedia, ARunOfTemporaryVersionsFoldsIntoTheShownOne)
{
    // Each insertion starts where the one before it ended: 2 units at 0, 3 at 2, 1 at 5. Together
    // they amount to 6 units inserted at 0.
    const auto ab = insertion(0, 2);
    const auto bc = insertion(2, 3);
    const auto cd = insertion(5, 1);
    VKTMedium *a = version(nullptr, false);
    VKTMedium *b = version(a, true, ab->data());
    VKTMedium *c = version(b, true, bc->data());
    VKTMedium *d = version(c, true, cd->data(), true);

    ASSERT_TRUE(compact()->isSuccess());

    EXPECT_TRUE(b->isDeleted());
    EXPECT_TRUE(c->isDeleted());
    EXPECT_EQ(d->predecessor(), a);
    EXPECT_EQ(a->successors(), QList<VKTMedium *> { d });
    // The expected log is a copy because merging changes the log it is called on. The logs are
    // merged in chain order, since each one counts locations in the text its predecessor left, and
    // compacted last; the comparison below is byte for byte.
    const VKTTextTransformationLogPtr expected = ab->copy();
    expected->merged(*bc);
    expected->merged(*cd);
    expected->compact();
    EXPECT_EQ(d->contentTransformationFromPredecessor(), expected->data());
    // Both remaining ends carry the current user: d received a new predecessor and log, and a
    // received a new successor.
    EXPECT_EQ(d->modifyingUser(), user);
    EXPECT_EQ(a->modifyingUser(), user);
}

// Three chains start with a temporary version that no document shows: lone has no successor, first
// has one and fork has two. The first two starts go and the third stays.
TEST_F(CompactMedia, ATemporaryFirstVersionGoesOnlyWithAtMostOneSuccessor)
{
    VKTMedium *lone = version(nullptr, true);
    VKTMedium *first = version(nullptr, true);
    VKTMedium *next = version(first, false, insertion(0, 1)->data(), true);
    VKTMedium *fork = version(nullptr, true);
    VKTMedium *left = version(fork, true, insertion(0, 1)->data(), true);
    VKTMedium *right = version(fork, true, insertion(1, 1)->data(), true);

    ASSERT_TRUE(compact()->isSuccess());

    EXPECT_TRUE(lone->isDeleted());
    EXPECT_TRUE(first->isDeleted());
    EXPECT_FALSE(next->predecessor());
    // With first gone, next begins its chain. A log describes the way from a predecessor, so none
    // may be left on it.
    EXPECT_TRUE(next->contentTransformationFromPredecessor().isEmpty());
    EXPECT_EQ(next->modifyingUser(), user);
    EXPECT_FALSE(fork->isDeleted()) << "two successors keep their first version";
    EXPECT_EQ(left->predecessor(), fork);
    EXPECT_EQ(right->predecessor(), fork);
}

TEST_F(CompactMedia, AnExportedVersionBecomesPermanent)
{
    // This has the shape of a first version that would be deleted: temporary, unshown, one
    // successor. Its UUID in the exported set is what saves it and clears its temporary flag.
    VKTMedium *exported = version(nullptr, true);
    VKTMedium *shown = version(exported, true, insertion(0, 1)->data(), true);

    ASSERT_TRUE(compact({ exported->UUID() })->isSuccess()) << "the flag alone is a change";

    EXPECT_FALSE(exported->isDeleted());
    EXPECT_FALSE(exported->temporaryValue());
    EXPECT_EQ(exported->modifyingUser(), user);
    EXPECT_EQ(shown->predecessor(), exported);
}

// Damaged chains: which of the removed version's log and its successor's log is damaged and
// how, and the error of the run.
enum class Damage { Missing, Unreadable };
struct DamageCase
{
    const char *name;
    // True damages the log of the version that is to be removed, false the log of the shown
    // version after it. Folding needs both.
    bool inRemovedVersion;
    Damage damage;
    // The code expected in VKTErrorDomain: 133 for a missing log, 269 for one that cannot be read.
    qint64 code;
};

class DamagedChain : public CompactMedia, public ::testing::WithParamInterface<DamageCase>
{
};

// The chain is a permanent version, a removable one and a shown one, so the run has to fold
// exactly the two logs of which one is damaged.
TEST_P(DamagedChain, FailsTheRun)
{
    const DamageCase &row = GetParam();
    // Empty data counts as no log at all, so the unreadable case needs bytes that are there but do
    // not form a log.
    const QByteArray damaged = row.damage == Damage::Missing ? QByteArray() : "NART-not-a-log";
    const QByteArray sound = insertion(0, 1)->data();
    Platform::CapturingDiagnosticsSink sink;
    VKTMedium *a = version(nullptr, false);
    VKTMedium *b = version(a, true, row.inRemovedVersion ? damaged : sound);
    version(b, true, row.inRemovedVersion ? sound : damaged, true);

    const VKTActionResultPtr result = compact();

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, row.code))
        << result->error().debugDescription().toStdString();
    // The wording is checked for the missing log; for an unreadable one the domain and code above
    // are enough.
    if (row.code == 133)
        EXPECT_EQ(result->error().localizedDescription(),
                  u"Missing transformation log for document"_s);
}

// The row names become part of the test names, so they must be unique and consist of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedChain,
    ::testing::Values(DamageCase { "RemovedVersionWithoutLog", true, Damage::Missing, 133 },
                      DamageCase { "SuccessorWithoutLog", false, Damage::Missing, 133 },
                      DamageCase { "UnreadableLog", true, Damage::Unreadable, 269 },
                      DamageCase { "UnreadableSuccessorLog", false, Damage::Unreadable, 269 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CompactMedia, ACycleOfVersionsFailsInsteadOfAsserting)
{
    Platform::CapturingDiagnosticsSink sink;
    // The loop can be closed only when both media exist: a starts without a predecessor and is
    // pointed at b afterwards.
    VKTMedium *a = version(nullptr, true, insertion(0, 1)->data(), true);
    VKTMedium *b = version(a, true, insertion(0, 1)->data(), true);
    a->setPredecessor(b);
    stores.project()->processPendingChanges();

    const VKTActionResultPtr result = compact();

    ASSERT_TRUE(result->isFailure());
    // The code is the same 133 as for a missing log, so the start of the message is what tells the
    // cycle apart.
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 133));
    EXPECT_TRUE(result->error().localizedDescription().startsWith(u"Found cycle in media: "_s));
}

// Calls the fold itself, without a store or an action. 2 units at 0 followed by 3 at 2 are
// adjacent, so the result holds one insertion.
TEST(CompactMediaFold, FoldsTwoStoredLogsAndRefusesDamagedData)
{
    const auto first = insertion(0, 2);
    Platform::CapturingDiagnosticsSink sink;
    Platform::Error error;
    const std::optional<QByteArray> folded
        = VKTCompactMediaAction::foldedTransformationData(*first, insertion(2, 3)->data(), &error);
    ASSERT_TRUE(folded);
    const VKTTextTransformationLogPtr log = VKTTextTransformationLog::makeWithData(*folded);
    ASSERT_TRUE(log);
    EXPECT_EQ(log->count(), 1) << "adjacent insertions compact into one";

    // These four letters alone are no complete log, so the result is empty and the error is set.
    EXPECT_FALSE(VKTCompactMediaAction::foldedTransformationData(*first, "TRAN", &error));
    EXPECT_TRUE(error.hasDomainAndCode(u"VKTErrorDomain"_s, 269));
}

} // namespace
