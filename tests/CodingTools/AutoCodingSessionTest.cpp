// The auto-coding session over real stores, searching with the direct searcher: what one search
// finds (units, literal text, anchors, case, the last character), the walk through the hits
// across documents (wrapping both ways, a hit that left the list, the active document changing),
// coding one hit and all of them (one undo step, twice, no code, documents without a layer or
// deleted), the settings that clear the results, and the usage event of every search.

#include "CodingTools/VKTAutoCodingSession.h"

#include "../Library/ContentActionFixture.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionResult.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTextLookupTable.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Shell/VKTMetricsEvent.h"

#include <QMap>
#include <QMutex>
#include <QSet>

#include <functional>
#include <future>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Runs a VKTAutoCodingSession over the fixture's project store and judges it by its hooks, its
// results and the stored quotations. A search goes from the session to the searcher, comes back
// through a completion and leaves an event with the analytics client; the hits are then written as
// strings such as "Interview 1:0+6" to compare. Coding goes through the performAction hook, which
// runs the action, notes its undo name and saves or rolls back. Results and cursor carry over from
// one command to the next, so the order of commands within a test matters, and so does whether
// test data was saved before a command.
class AutoCodingEvents : public VKTAnalyticsClient
{
public:
    void trackEvent(const QString &name, const QVariantMap &properties) override
    {
        // The lock covers events tracked from another thread. Events of other names are dropped
        // below, so the size of the list is the number of searches reported.
        const QMutexLocker locker(&mutex);
        if (name == u"Autocoding"_s)
            events.append(properties);
    }
    QMutex mutex;
    QList<QVariantMap> events;
};

// The direct searcher, counting the searches it runs.
class CountingSearcher : public VKTAutoCodingDirectSearcher
{
public:
    void search(const VKTAutoCodingSearchRequest &request, Completion completion) override
    {
        // Counted before the search runs, so one that fails or finds nothing counts too.
        ++searches;
        if (!splitFirstResult) {
            VKTAutoCodingDirectSearcher::search(request, std::move(completion));
            return;
        }
        // The caller's completion is moved into a wrapper that reshapes the results on their way
        // back; the search itself is unchanged.
        VKTAutoCodingDirectSearcher::search(
            request,
            [completion
             = std::move(completion)](const std::optional<VKTAutoCodingResults> &results) {
                // Neither absent nor empty results have a first entry to split, so both go on as
                // they came.
                if (!results || results->isEmpty())
                    return completion(results);
                // With hits in three documents, two of them in the first, three entries become
                // four: the first document twice with one locator each, then the other two as they
                // were. The order of the hits stays the same.
                VKTAutoCodingResults split;
                for (const auto &locator : results->first().locators)
                    split.append({ results->first().document, { locator } });
                split.append(results->mid(1));
                completion(split);
            });
    }
    int searches = 0;
    // The first document's hits are reported one entry each.
    bool splitFirstResult = false;
};

// The direct searcher, holding each search until the test lets it report, as the project's
// search worker reports later.
class HeldSearcher : public VKTAutoCodingDirectSearcher
{
public:
    void search(const VKTAutoCodingSearchRequest &request, Completion completion) override
    {
        // Nothing is reported here, so the session that asked keeps searching until reportAll()
        // runs the request or the session itself gives it up.
        pending.append({ request, std::move(completion) });
    }
    void cancel() override { ++cancels; }
    // Every held search reports, whatever was cancelled meanwhile.
    void reportAll()
    {
        // The queue is emptied before a completion runs, so a completion that starts another
        // search adds it to a new list and not to the one being walked. The qualified call below
        // reaches the direct search; a plain search() would only queue the request again.
        const auto held = std::exchange(pending, {});
        for (const auto &[request, completion] : held)
            VKTAutoCodingDirectSearcher::search(request, completion);
    }
    QList<std::pair<VKTAutoCodingSearchRequest, Completion>> pending;
    int cancels = 0;
};

class AutoCoding : public LibraryTest::ContentActionFixture
{
protected:
    void SetUp() override
    {
        // Has to come first: the lines below already use the stores the base fixture provides.
        LibraryTest::ContentActionFixture::SetUp();
        VKTRelation::createDefaultRelationsForManagedObjectContext(stores.project());
        stores.project()->processPendingChanges();
        events = std::make_shared<AutoCodingEvents>();
        // The client is set for the whole process and not for one session, so TearDown() has to
        // take it out again.
        VKTMetricsEvent::setAnalyticsClient(events);
        searcher = std::make_shared<CountingSearcher>();
        VKTAutoCodingSession::Hooks hooks;
        // Reads the member at each call, so a test changes the active document just by assigning
        // active, also between two commands.
        hooks.activeDocument = [this] { return active; };
        hooks.openDocument
            = [this](VKTDocument *document, const std::shared_ptr<const VKTLocator> &locator) {
                  opened.append(describe(document, locator.get()));
              };
        // Runs the action under the test's monitor if one is set. The undo name and the result are
        // noted before the save or rollback, so a cancelled action leaves its entry in undoNames
        // as well, and an empty undoNames means that no action ran at all.
        hooks.performAction = [this](const VKTActionPtr &action, const Platform::Object *) {
            // As the pipeline's editors commit: a change made after the caller looked.
            if (const auto begin = std::exchange(beforeAction, nullptr))
                begin();
            VKTActionContext context;
            const VKTActionResultPtr result = monitor
                ? LibraryTest::performAction(stores, action, context, *monitor)
                : perform(action, context);
            undoNames.append(context.undoActionName());
            lastResult = result;
            // As the action pipeline does: a cancelled action's changes are dropped, the rest
            // saved (quotations and codes are looked up in the store).
            if (result->isCancelled())
                stores.project()->rollback();
            else
                save();
            return result;
        };
        hooks.beep = [this] { ++beeps; };
        hooks.storeSettingsInHistory = [this] { ++stored; };
        // The context pointer aliases an empty shared_ptr, so it owns nothing: the session can
        // hold and copy it, while the context's lifetime stays with the stores.
        session = std::make_unique<VKTAutoCodingSession>(
            std::shared_ptr<Platform::ManagedObjectContext>(std::shared_ptr<void>(),
                                                            stores.project()),
            searcher, hooks);
    }
    void TearDown() override
    {
        // The hooks capture the fixture, so the session is destroyed while the members they write
        // to still exist.
        session.reset();
        VKTMetricsEvent::setAnalyticsClient(nullptr);
    }

    // A text document of one paragraph per entry.
    VKTDocument *transcript(const QStringList &paragraphs)
    {
        QString body;
        // Ids go in pairs, 1 and 2 for the first paragraph and its span, 3 and 4 for the next, so
        // none repeats within a document.
        int id = 1;
        for (const QString &paragraph : paragraphs) {
            // The paragraph's text is filled in last, so a "%1" inside it is not taken for a place
            // marker. Escaping keeps characters such as "<" as text and not as markup.
            body += u"<p id=\"%1\"><span id=\"%2\">%3</span></p>"_s.arg(id).arg(id + 1).arg(
                paragraph.toHtmlEscaped());
            id += 2;
        }
        // Documents are named in the order they are made, Interview 1, Interview 2 and so on; the
        // expected hits of the tests rely on it.
        return textDocument(u"<html><body>%1</body></html>"_s.arg(body));
    }
    VKTTag *code(const QString &name)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setName(name);
        tag->setProject(project);
        // Saves whatever is pending in the context, not just the new tag. A change that a test
        // wants to keep unsaved has to be made after this call.
        save();
        return tag;
    }
    // Deletes the document with its medium, as the delete action does.
    void remove(VKTDocument *document)
    {
        // The medium is reached through the document, so it goes first. The deletion is processed
        // but not saved, so the session meets it as a pending change of the context.
        stores.project()->deleteObject(document->medium());
        stores.project()->deleteObject(document);
        stores.project()->processPendingChanges();
    }
    void save()
    {
        Platform::Error error;
        EXPECT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    }
    // "Interview n:location+length" of a hit in a text document.
    static QString describe(VKTDocument *document, const VKTLocator *locator)
    {
        // Converts the locator's natural range to code units, so expected values can be counted
        // off in the paragraph's text. A null locator or one of another kind gives "?", which
        // matches no expected hit and so fails the comparison instead of crashing.
        const auto *text = dynamic_cast<const VKTTextLocator *>(locator);
        const auto table = VKTDocumentView::textLookupTable(document);
        if (!text || !table)
            return u"?"_s;
        const Platform::Range units = table->codeUnitRangeForNaturalRange(text->naturalRange());
        return u"%1:%2+%3"_s.arg(document->name()).arg(units.location).arg(units.length);
    }
    QStringList hits() const
    {
        // Absent results and empty ones both give an empty list; a test that has to tell them
        // apart asks the session's results() directly.
        QStringList list;
        if (session->results()) {
            for (const VKTAutoCodingResult &result : *session->results())
                for (const auto &locator : result.locators)
                    list.append(describe(result.document.get(), locator.get()));
        }
        return list;
    }
    QStringList search()
    {
        // The completion writes to this local, so it has to run before updateLocators() returns.
        // The direct searcher does that; with one that reports later the check on done fails.
        bool done = false;
        session->updateLocators([&done] { done = true; });
        EXPECT_TRUE(done);
        return hits();
    }
    // The quotations coded with \a tag, described as hits.
    static QStringList coded(VKTTag *tag)
    {
        QStringList list;
        for (VKTTagQuotationLink *link : tag->linksToQuotations()) {
            VKTQuotation *quotation = link->target();
            list.append(describe(quotation->layer()->document(), quotation->locatorObject().get()));
        }
        // Makes the list independent of the order of the links. The sort is by text, so within one
        // document a location of 12 would come before one of 2, and expected lists have to be
        // written in that order.
        list.sort();
        return list;
    }
    qint64 quotationCount()
    {
        // Counts the quotations of the whole project, coded or not, so one that was made but never
        // linked to a tag shows up here and not in coded().
        return Platform::ObjectStoreConvenience::countOf(*stores.project(),
                                                         VKTQuotation::entityName());
    }
    QString current() const
    {
        // Gives "none" before the first step and also after the document under the cursor was
        // deleted.
        return session->currentDocument()
            ? describe(session->currentDocument(), session->currentLocator().get())
            : u"none"_s;
    }

    std::shared_ptr<AutoCodingEvents> events;
    std::shared_ptr<CountingSearcher> searcher;
    std::unique_ptr<VKTAutoCodingSession> session;
    VKTDocument *active = nullptr;
    QStringList opened;
    QStringList undoNames;
    int beeps = 0;
    int stored = 0;
    // Runs once, as the next action begins: the hook swaps it for null before calling it, so a
    // later action of the same test does not repeat the change.
    std::function<void()> beforeAction;
    // The monitor the actions run under, when not one of their own.
    VKTProgressMonitor *monitor = nullptr;
    VKTActionResultPtr lastResult;
};

struct AutoCodingSearchCase
{
    const char *name;
    QStringList paragraphs;
    QString searchString;
    bool useGrep;
    bool ignoreCase;
    quint64 extendType;
    QStringList hits; // "location+length" in the one document
};

class AutoCodingSearch : public AutoCoding,
                         public ::testing::WithParamInterface<AutoCodingSearchCase>
{
};

TEST_P(AutoCodingSearch, FindsTheHitsOfTheSettings)
{
    // The scope stays at its default, the active document, which is why active is set before the
    // search.
    const AutoCodingSearchCase &c = GetParam();
    active = transcript(c.paragraphs);
    session->setSearchString(c.searchString);
    session->setUseGrep(c.useGrep);
    session->setIgnoreCase(c.ignoreCase);
    session->setExtendType(c.extendType);
    QStringList expected;
    for (const QString &hit : c.hits)
        expected.append(u"Interview 1:"_s + hit);
    EXPECT_EQ(search(), expected);
}

// Ranges count from the start of the text. In "The cat saw the cat." both matches grow to the one
// sentence 0+20 and are reported once; "A cat. A cat." gives 0+6 and 7+6, the space at 6 belonging
// to neither. Over a whole document, "One cat." with 8 and "Two cats." with 9 make 18, since the
// break between the paragraphs counts as one.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoCodingSearch,
    ::testing::Values(
        // The last character of the text: its sentence and paragraph, or itself.
        AutoCodingSearchCase { "LastCharacterSentence",
                               { u"Yes."_s },
                               u"."_s,
                               false,
                               true,
                               VKTAutoCodingExtendTypeSentence,
                               { u"0+4"_s } },
        AutoCodingSearchCase { "LastCharacterParagraph",
                               { u"Yes."_s },
                               u"."_s,
                               false,
                               true,
                               VKTAutoCodingExtendTypeParagraph,
                               { u"0+4"_s } },
        AutoCodingSearchCase { "LastCharacterNoExtension",
                               { u"Yes."_s },
                               u"."_s,
                               false,
                               true,
                               VKTAutoCodingExtendTypeNone,
                               { u"3+1"_s } },
        // A word at a sentence's end gives that sentence, not the next one too.
        AutoCodingSearchCase { "SentenceOfAWordBeforeTheFullStop",
                               { u"Hello world. Next sentence. Third one."_s },
                               u"world"_s,
                               false,
                               true,
                               VKTAutoCodingExtendTypeSentence,
                               { u"0+12"_s } },
        AutoCodingSearchCase { "TwoMatchesInOneSentence",
                               { u"The cat saw the cat."_s },
                               u"cat"_s,
                               false,
                               true,
                               VKTAutoCodingExtendTypeSentence,
                               { u"0+20"_s } },
        AutoCodingSearchCase { "TwoMatchesInTwoSentences",
                               { u"A cat. A cat."_s },
                               u"cat"_s,
                               false,
                               true,
                               VKTAutoCodingExtendTypeSentence,
                               { u"0+6"_s, u"7+6"_s } },
        AutoCodingSearchCase { "WordOfAPartOfIt",
                               { u"Knowledge grows."_s },
                               u"owl"_s,
                               false,
                               true,
                               VKTAutoCodingExtendTypeWord,
                               { u"0+9"_s } },
        AutoCodingSearchCase { "WholeDocument",
                               { u"One cat."_s, u"Two cats."_s },
                               u"cat"_s,
                               false,
                               true,
                               VKTAutoCodingExtendTypeDocument,
                               { u"0+18"_s } },
        // Literal text is never a pattern.
        AutoCodingSearchCase { "LiteralFullStop",
                               { u"axb a.b"_s },
                               u"a.b"_s,
                               false,
                               true,
                               VKTAutoCodingExtendTypeNone,
                               { u"4+3"_s } },
        AutoCodingSearchCase { "PatternFullStop",
                               { u"axb a.b"_s },
                               u"a.b"_s,
                               true,
                               true,
                               VKTAutoCodingExtendTypeNone,
                               { u"0+3"_s, u"4+3"_s } },
        // Matches of nothing give no hits.
        AutoCodingSearchCase { "LoneAnchor",
                               { u"Anything."_s },
                               u"^"_s,
                               true,
                               true,
                               VKTAutoCodingExtendTypeSentence,
                               {} },
        AutoCodingSearchCase { "CaseKept",
                               { u"knowledge"_s },
                               u"Knowledge"_s,
                               false,
                               false,
                               VKTAutoCodingExtendTypeNone,
                               {} },
        AutoCodingSearchCase { "CaseIgnored",
                               { u"knowledge"_s },
                               u"Knowledge"_s,
                               false,
                               true,
                               VKTAutoCodingExtendTypeNone,
                               { u"0+9"_s } }),
    [](const ::testing::TestParamInfo<AutoCodingSearchCase> &info) {
        // The name becomes part of the test's name, so GoogleTest needs it to be unique among the
        // cases and free of spaces and punctuation.
        return std::string(info.param.name);
    });

// Three documents with 2, 1 and 2 hits, all documents searched.
class AutoCodingWalk : public AutoCoding
{
protected:
    void SetUp() override
    {
        // Has to come first, since transcript() and the session need what it sets up.
        AutoCoding::SetUp();
        first = transcript({ u"A cat. A cat."_s });
        second = transcript({ u"No dog. One cat."_s });
        third = transcript({ u"Cat one. Cat two."_s });
        // With whole sentences the five hits are 0+6 and 7+6 in Interview 1, 8+8 in Interview 2,
        // and 0+8 and 9+8 in Interview 3. No search runs yet: the first command starts it, and
        // later commands use its results.
        session->setSearchString(u"cat"_s);
        session->setScopeType(VKTAutoCodingScopeTypeAllDocuments);
        session->setExtendType(VKTAutoCodingExtendTypeSentence);
    }
    QStringList walk(bool forward, int steps)
    {
        QStringList shown;
        // The cursor is read after each step, so the position before the first step is not in the
        // list.
        for (int step = 0; step < steps; ++step) {
            forward ? session->next() : session->previous();
            shown.append(current());
        }
        return shown;
    }
    VKTDocument *first = nullptr;
    VKTDocument *second = nullptr;
    VKTDocument *third = nullptr;
};

TEST_F(AutoCodingWalk, StepsForwardAndWrapsToTheFirstHit)
{
    // There are five hits, so the sixth step is the one that wraps. It opens its hit like the
    // others, and the single search serves them all.
    EXPECT_EQ(walk(true, 6),
              (QStringList { u"Interview 1:0+6"_s, u"Interview 1:7+6"_s, u"Interview 2:8+8"_s,
                             u"Interview 3:0+8"_s, u"Interview 3:9+8"_s, u"Interview 1:0+6"_s }));
    EXPECT_EQ(opened.size(), 6);
    EXPECT_EQ(searcher->searches, 1);
    EXPECT_EQ(beeps, 0);
}

TEST_F(AutoCodingWalk, StepsBackAndWrapsToTheLastHit)
{
    // Without a cursor, the first step back goes to the last hit, not the first.
    EXPECT_EQ(walk(false, 6),
              (QStringList { u"Interview 3:9+8"_s, u"Interview 3:0+8"_s, u"Interview 2:8+8"_s,
                             u"Interview 1:7+6"_s, u"Interview 1:0+6"_s, u"Interview 3:9+8"_s }));
}

TEST_F(AutoCodingWalk, ANewSearchStartsTheWalkAgain)
{
    walk(true, 3);
    ASSERT_EQ(current(), u"Interview 2:8+8"_s);
    // Only the third document has "Cat" with its case.
    session->setIgnoreCase(false);
    // The cursor stood at the third hit of the old results. The walk below starts at the first new
    // hit, so the old position is not carried over.
    session->setSearchString(u"Cat"_s);
    EXPECT_EQ(walk(true, 2), (QStringList { u"Interview 3:0+8"_s, u"Interview 3:9+8"_s }));
    // Clearing drops the cursor too. Had it stayed on 9+8, the step back would give 0+8 of the
    // same document; instead it gives the last hit of a new search.
    session->clearResults();
    EXPECT_EQ(walk(false, 1), QStringList { u"Interview 3:9+8"_s });
}

TEST_F(AutoCodingWalk, TheCursorIsFoundAgainAfterAnEarlierDocumentWent)
{
    walk(true, 3);
    ASSERT_EQ(current(), u"Interview 2:8+8"_s);
    // Takes away the two hits in front of the cursor. The cursor belongs to its hit and not to a
    // position in the list, so it still shows Interview 2.
    remove(first);
    EXPECT_EQ(current(), u"Interview 2:8+8"_s);
    EXPECT_EQ(walk(true, 2), (QStringList { u"Interview 3:0+8"_s, u"Interview 3:9+8"_s }));
    // Three hits are left, so the third step after the one in Interview 2 wraps round to it, with
    // no new search.
    EXPECT_EQ(walk(true, 1), QStringList { u"Interview 2:8+8"_s });
    EXPECT_EQ(searcher->searches, 1);
}

TEST_F(AutoCodingWalk, ADeletedDocumentLeavesTheResultsAndTheCursor)
{
    walk(true, 3);
    ASSERT_EQ(current(), u"Interview 2:8+8"_s);
    // This time the document under the cursor goes, so there is no current hit any more, while the
    // other four hits stay in the results.
    remove(second);
    EXPECT_EQ(session->currentDocument(), nullptr);
    EXPECT_EQ(session->currentResultIndex(), -1);
    EXPECT_EQ(hits(),
              (QStringList { u"Interview 1:0+6"_s, u"Interview 1:7+6"_s, u"Interview 3:0+8"_s,
                             u"Interview 3:9+8"_s }));
    VKTTag *tag = code(u"Cats"_s);
    session->setTag(tag);
    // Works from the shortened results, so the hit of the deleted document must get no quotation.
    session->codeAll(nullptr);
    EXPECT_EQ(coded(tag),
              (QStringList { u"Interview 1:0+6"_s, u"Interview 1:7+6"_s, u"Interview 3:0+8"_s,
                             u"Interview 3:9+8"_s }));
}

TEST_F(AutoCodingWalk, CodeAllIsOneUndoStepAndASecondRunAddsNothing)
{
    VKTTag *tag = code(u"Cats"_s);
    session->setTag(tag);
    session->codeAll(nullptr);
    // One name for five hits in three documents: the hook ran a single action.
    EXPECT_EQ(undoNames, QStringList { u"Create and Assign Code(s)"_s });
    EXPECT_EQ(coded(tag).size(), 5);
    EXPECT_EQ(quotationCount(), 5);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(session->currentDocument(), nullptr); // the cursor does not move

    // By now each hit has its quotation and its link. The second run has to find them by their
    // place and not make five more.
    session->codeAll(nullptr);
    EXPECT_EQ(quotationCount(), 5);
    EXPECT_EQ(coded(tag).size(), 5);
    EXPECT_EQ(stored, 2); // completed all the same
    EXPECT_EQ(searcher->searches, 1);
    EXPECT_EQ(beeps, 0);
}

TEST_F(AutoCodingWalk, CodeAllNumbersOnFromEachLayersQuotations)
{
    VKTTag *tag = code(u"Cats"_s);
    session->setTag(tag);
    // The first hit coded alone is its layer's first quotation; Code All reuses it.
    session->code(nullptr);
    session->codeAll(nullptr);
    // Keyed by the hit, so the check does not depend on the order in which a layer lists its
    // quotations.
    const auto numbers = [](VKTDocument *document) {
        QMap<QString, quint64> found;
        for (VKTQuotation *quotation : document->layers().first()->quotations())
            found.insert(describe(document, quotation->locatorObject().get()),
                         quotation->numberValue());
        return found;
    };
    // Each layer counts from 1 on its own. In the first document, 0+6 keeps the 1 it got when
    // coded alone, so the new quotation at 7+6 gets 2.
    EXPECT_EQ(
        numbers(first),
        (QMap<QString, quint64> { { u"Interview 1:0+6"_s, 1 }, { u"Interview 1:7+6"_s, 2 } }));
    EXPECT_EQ(numbers(second), (QMap<QString, quint64> { { u"Interview 2:8+8"_s, 1 } }));
    EXPECT_EQ(
        numbers(third),
        (QMap<QString, quint64> { { u"Interview 3:0+8"_s, 1 }, { u"Interview 3:9+8"_s, 2 } }));
    EXPECT_EQ(coded(tag).size(), 5);
}

// Code All numbers a layer's new quotations on from the highest number of its quotations as
// the context sees them, unsaved changes included.
TEST_F(AutoCodingWalk, CodeAllNumbersOnFromTheLayersQuotationsAsTheContextHasThem)
{
    struct NumberingCase
    {
        const char *name;
        // Applied after the layer's quotations numbered 3 and 7 were saved.
        std::function<void(VKTLayer *, VKTQuotation *seventh)> change;
        // The numbers of the two quotations made for the first document's hits, in ascending
        // order. With 3 and 7 stored the highest is 7, which gives 8 and 9; with 7 deleted the
        // highest is 3, which gives 4 and 5. Gaps are not filled.
        QList<quint64> numbers;
        // The change made as the action begins, after Code All looked at the context.
        bool asTheActionBegins = false;
    };
    const QList<NumberingCase> cases {
        { "saved", [](VKTLayer *, VKTQuotation *) {}, { 8, 9 } },
        { "a quotation added, not saved",
          [this](VKTLayer *layer, VKTQuotation *) {
              auto *added = VKTQuotation::insertInManagedObjectContext(stores.project());
              added->setLayer(layer);
              added->setNumberValue(12);
          },
          { 13, 14 } },
        { "the highest deleted, not saved",
          [this](VKTLayer *, VKTQuotation *seventh) { stores.project()->deleteObject(seventh); },
          { 4, 5 } },
        { "the highest renumbered, not saved",
          [](VKTLayer *, VKTQuotation *seventh) { seventh->setNumberValue(20); },
          { 21, 22 } },
        { "a quotation added as the action begins",
          [this](VKTLayer *layer, VKTQuotation *) {
              auto *added = VKTQuotation::insertInManagedObjectContext(stores.project());
              added->setLayer(layer);
              added->setNumberValue(12);
          },
          { 13, 14 },
          true },
        { "the highest renumbered as the action begins",
          [](VKTLayer *, VKTQuotation *seventh) { seventh->setNumberValue(20); },
          { 21, 22 },
          true },
    };
    VKTTag *tag = code(u"Cats"_s);
    session->setTag(tag);
    VKTLayer *layer = first->layers().first();
    for (const NumberingCase &c : cases) {
        // A quotation left over from the previous case would take part in finding the highest
        // number, and one at a hit would be reused, leaving fewer new ones to check.
        for (VKTQuotation *quotation : layer->quotations())
            stores.project()->deleteObject(quotation);
        VKTQuotation *seventh = nullptr;
        for (const quint64 number : { 3, 7 }) {
            auto *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
            quotation->setLayer(layer);
            quotation->setNumberValue(number);
            // Apart from the hits (0+6 and 7+6).
            const VKTCodeUnitTextLocator locator(Platform::Range { qint64(number) - 1, 1 });
            // The ranges are 2+1 for number 3 and 6+1 for number 7. Neither equals a hit's range,
            // so neither quotation can be reused and both hits need a new one.
            quotation->setLocatorObject(&locator);
            // The loop ends with 7, so this is left pointing at the highest number.
            seventh = quotation;
        }
        // Saved here so that the case's own change is the only thing pending when Code All runs.
        save();
        QSet<VKTQuotation *> before;
        // Runs either at once or from the hook inside codeAll(). The set is filled after the
        // change, so a quotation that the case itself adds, such as the one numbered 12, counts as
        // existing and is not mistaken for one that Code All made.
        const auto change = [&] {
            c.change(layer, seventh);
            stores.project()->processPendingChanges();
            const QList<VKTQuotation *> existing = layer->quotations();
            before = QSet<VKTQuotation *>(existing.cbegin(), existing.cend());
        };
        if (c.asTheActionBegins)
            beforeAction = change;
        else
            change();
        session->codeAll(nullptr);
        QList<quint64> numbers;
        for (VKTQuotation *quotation : layer->quotations())
            if (!before.contains(quotation) && !quotation->isDeleted())
                numbers.append(quotation->numberValue());
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, c.numbers) << c.name;
    }
}

// Code All reads the stored quotations of all its layers at once: a hit codes the quotation
// that sits at its place on its own layer, as the live objects have it, and no other; one not
// yet saved is not known to it, as to the layer's own map.
TEST_F(AutoCodingWalk, CodeAllCodesTheStoredQuotationAtAHitOfItsOwnLayer)
{
    struct ReuseCase
    {
        const char *name;
        // The quotation at the first hit's place is made on the second document's layer.
        bool onTheOtherLayer;
        // Applied, not saved, after that quotation was saved (or, when not stored, after it
        // was made).
        std::function<void(VKTQuotation *)> change;
        // Whether the hit is coded with the placed quotation. If not, Code All makes a new one at
        // the same place.
        bool reused;
        bool stored = true;
        // The change made as the action begins, after Code All looked at the context.
        bool asTheActionBegins = false;
    };
    // Hides the fixture's remove(), which deletes a document; here a single quotation goes, and
    // the deletion stays unsaved.
    const auto remove = [this](VKTQuotation *placed) { stores.project()->deleteObject(placed); };
    const QList<ReuseCase> cases {
        { "at the hit", false, [](VKTQuotation *) {}, true },
        { "at the hit, deleted", false, remove, false },
        { "at the hit, deleted as the action begins", false, remove, false, true, true },
        { "at the hit, moved", false,
          [](VKTQuotation *placed) {
              const VKTCodeUnitTextLocator elsewhere(Platform::Range { 2, 1 });
              placed->setLocatorObject(&elsewhere);
          },
          false },
        { "at the hit, renumbered", false, [](VKTQuotation *placed) { placed->setNumberValue(9); },
          true },
        { "at the hit, added, not saved", false, [](VKTQuotation *) {}, false, false },
        { "at the same place of another layer", true, [](VKTQuotation *) {}, false },
    };
    ASSERT_EQ(search(),
              (QStringList { u"Interview 1:0+6"_s, u"Interview 1:7+6"_s, u"Interview 2:8+8"_s,
                             u"Interview 3:0+8"_s, u"Interview 3:9+8"_s }));
    // Taken out of the results before the loop, because setTag() clears them for each case.
    const VKTLocatorPtr hit = session->results()->first().locators.first();
    VKTLayer *layer = first->layers().first();
    VKTLayer *other = second->layers().first();
    for (const ReuseCase &c : cases) {
        // Both layers are emptied, since a case may have put its quotation on either of them.
        for (VKTLayer *each : { layer, other })
            for (VKTQuotation *quotation : each->quotations())
                stores.project()->deleteObject(quotation);
        // Made (and saved) first: the change below stays unsaved.
        VKTTag *tag = code(QString::fromLatin1(c.name));
        auto *placed = VKTQuotation::insertInManagedObjectContext(stores.project());
        placed->setLayer(c.onTheOtherLayer ? other : layer);
        placed->setLocatorObject(hit.get());
        // When this is skipped, the quotation exists only as a pending insertion, as code() made
        // its save before the quotation was inserted.
        if (c.stored)
            save();
        const auto change = [&] {
            c.change(placed);
            stores.project()->processPendingChanges();
        };
        if (c.asTheActionBegins)
            beforeAction = change;
        else
            change();
        session->setTag(tag);
        session->codeAll(nullptr);
        // A set, so a size of 5 means five different quotations, one for each hit, even if a
        // quotation were linked twice.
        QSet<VKTQuotation *> codedQuotations;
        for (VKTTagQuotationLink *link : tag->linksToQuotations())
            codedQuotations.insert(link->target());
        qsizetype onLayer = 0;
        for (VKTQuotation *quotation : layer->quotations())
            onLayer += quotation->isDeleted() ? 0 : 1;
        EXPECT_EQ(codedQuotations.size(), 5) << c.name;
        // A deleted quotation counts as not reused, whatever the links say.
        EXPECT_EQ(!placed->isDeleted() && codedQuotations.contains(placed), c.reused) << c.name;
        // The layer gains a quotation for each hit the stored one does not sit at.
        const qsizetype kept = !c.onTheOtherLayer && !placed->isDeleted() ? 1 : 0;
        // Two hits lie on this layer. Reused: the placed quotation and one new make 2. Moved or
        // not saved: it stays without being coded, and two new ones make 3. Deleted, or placed on
        // the other layer: just the two new ones.
        EXPECT_EQ(onLayer, kept + (c.reused ? 1 : 2)) << c.name;
        // The places coded are the same in each case; what differs is which quotation stands at
        // the first one.
        EXPECT_EQ(coded(tag),
                  (QStringList { u"Interview 1:0+6"_s, u"Interview 1:7+6"_s, u"Interview 2:8+8"_s,
                                 u"Interview 3:0+8"_s, u"Interview 3:9+8"_s }))
            << c.name;
    }
}

// A document whose hits come in two entries of the results gives two creating actions on one
// layer: each reuses the stored quotation at its hits, and the second numbers on past the first.
TEST_F(AutoCodingWalk, CodeAllWithALayerListedTwiceNumbersEachNewQuotationOnce)
{
    struct TwiceCase
    {
        const char *name;
        // A quotation numbered 5 stored at the first document's first hit.
        bool storedAtTheFirstHit;
        // The first document's numbers afterwards, in ascending order. With 5 stored at the first
        // hit, that quotation is reused and the second hit gets 6. With nothing stored, the second
        // action has to see the first one's 1 to arrive at 2; going by the stored quotations alone
        // it would give 1 again.
        QList<quint64> numbers;
    };
    const QList<TwiceCase> cases {
        { "nothing stored", false, { 1, 2 } },
        { "the first hit stored", true, { 5, 6 } },
    };
    // Set before the first search and left on: setTag() clears the results, so each codeAll() in
    // the loop searches again and needs the split entries as well.
    searcher->splitFirstResult = true;
    ASSERT_EQ(search(),
              (QStringList { u"Interview 1:0+6"_s, u"Interview 1:7+6"_s, u"Interview 2:8+8"_s,
                             u"Interview 3:0+8"_s, u"Interview 3:9+8"_s }));
    // Two entries for the first document and one for each of the others.
    ASSERT_EQ(session->results()->size(), 4);
    const VKTLocatorPtr firstHit = session->results()->at(0).locators.first();
    VKTLayer *layer = first->layers().first();
    for (const TwiceCase &c : cases) {
        for (VKTQuotation *quotation : layer->quotations())
            stores.project()->deleteObject(quotation);
        VKTQuotation *placed = nullptr;
        // Left null when nothing is stored, which also skips the check for reuse further down.
        if (c.storedAtTheFirstHit) {
            placed = VKTQuotation::insertInManagedObjectContext(stores.project());
            placed->setLayer(layer);
            placed->setNumberValue(5);
            placed->setLocatorObject(firstHit.get());
        }
        save();
        VKTTag *tag = code(QString::fromLatin1(c.name));
        session->setTag(tag);
        session->codeAll(nullptr);
        QList<quint64> numbers;
        for (VKTQuotation *quotation : layer->quotations())
            if (!quotation->isDeleted())
                numbers.append(quotation->numberValue());
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, c.numbers) << c.name;
        if (placed) {
            QSet<VKTQuotation *> codedQuotations;
            for (VKTTagQuotationLink *link : tag->linksToQuotations())
                codedQuotations.insert(link->target());
            EXPECT_TRUE(codedQuotations.contains(placed)) << c.name;
        }
        EXPECT_EQ(coded(tag).size(), 5) << c.name;
    }
}

// A monitor that cancels as its task number \a cancelAt begins, and counts the tasks begun after
// that and those still open.
class CancellingMonitor : public VKTProgressMonitor
{
public:
    explicit CancellingMonitor(int cancelAt)
        : m_cancelAt(cancelAt)
    { }
    void beginTask(quint64 units) override
    {
        // The order of the steps matters. The task is first checked against an earlier cancel and
        // only then may cause one, so the cancelling task is not counted as begun after it. With
        // cancelAt 2, the second task cancels and a third would be the first to count. A cancelAt
        // above the number of tasks never cancels.
        VKTProgressMonitor::beginTask(units);
        ++open;
        if (isCancelled())
            ++begunAfterCancel;
        if (++begun == m_cancelAt)
            cancel();
    }
    void endTask() override
    {
        VKTProgressMonitor::endTask();
        --open;
    }
    int begun = 0;
    int begunAfterCancel = 0;
    // Tasks begun less tasks ended: above 0 one was left open, below 0 one was ended twice.
    int open = 0;

private:
    int m_cancelAt;
};

// Cancel stops Code All within the step at hand, wherever it comes: nothing is coded, and the
// monitor ends with every task closed, its progress told.
TEST_F(AutoCodingWalk, ACancelledCodeAllStopsAtOnceAndClosesItsTasks)
{
    VKTTag *tag = code(u"Cats"_s);
    session->setTag(tag);
    const qint64 quotationsBefore = quotationCount();
    // Cancelled as each of its tasks begins in turn, until one past the last.
    int cancelAt = 1;
    // The number of tasks is not fixed here: the loop goes on until cancelAt lies past the last
    // task, and that run completes and ends it.
    for (;; ++cancelAt) {
        CancellingMonitor cancelling(cancelAt);
        // Points at a local of the loop body, so it is set anew in each pass and cleared after the
        // loop.
        monitor = &cancelling;
        session->codeAll(nullptr);
        ASSERT_TRUE(lastResult) << cancelAt;
        EXPECT_EQ(cancelling.open, 0) << cancelAt;
        // Asked on another thread, which sees only what reached the monitor.
        const QString seen
            = std::async(std::launch::async, [&] { return cancelling.description(); }).get();
        EXPECT_TRUE(seen.contains(u"tasks=()"_s)) << cancelAt << " " << seen.toStdString();
        // The completed run shows that the cancelled ones before it left nothing behind to hinder
        // it: it codes all five hits and its progress reaches 1.0.
        if (!lastResult->isCancelled()) {
            EXPECT_TRUE(lastResult->isSuccess()) << cancelAt;
            EXPECT_EQ(cancelling.progressPercent(), 1.0);
            EXPECT_EQ(coded(tag).size(), 5);
            break;
        }
        // The step at hand may open one more task before it notices the cancel; a second one would
        // mean that the work went on.
        EXPECT_LE(cancelling.begunAfterCancel, 1) << cancelAt;
        // The hook rolls a cancelled action back, so the store must match its state before the
        // loop, and the next pass starts from there.
        EXPECT_EQ(quotationCount(), quotationsBefore) << cancelAt;
        EXPECT_TRUE(coded(tag).isEmpty()) << cancelAt;
        // Ends the test if the action never gets through uncancelled; the loop has no other limit.
        ASSERT_LT(cancelAt, 100);
    }
    monitor = nullptr;
    // The run that completed was at least the fourth, so three or more were really cancelled.
    // Without this, an action that opened no tasks would pass.
    EXPECT_GT(cancelAt, 3);
}

TEST_F(AutoCodingWalk, CodeOneCodesTheFirstHitAndShowsTheNext)
{
    VKTTag *tag = code(u"Cats"_s);
    session->setTag(tag);
    // With no cursor yet, the command goes to the first hit, codes it and then moves on, so the
    // hit shown afterwards is the next one to be coded.
    session->code(nullptr);
    EXPECT_EQ(coded(tag), QStringList { u"Interview 1:0+6"_s });
    EXPECT_EQ(current(), u"Interview 1:7+6"_s);
    // Starts from the hit shown, 7+6, and codes that one; the step after it crosses into the next
    // document.
    session->code(nullptr);
    EXPECT_EQ(coded(tag), (QStringList { u"Interview 1:0+6"_s, u"Interview 1:7+6"_s }));
    EXPECT_EQ(current(), u"Interview 2:8+8"_s);
    EXPECT_EQ(stored, 2);
}

TEST_F(AutoCodingWalk, CommandsWithoutACodeBeepAndCodeNothing)
{
    // No tag was set. The beep replaces the coding but not the step to the first hit.
    session->code(nullptr);
    EXPECT_EQ(beeps, 1);
    // The hit was shown all the same.
    EXPECT_EQ(current(), u"Interview 1:0+6"_s);
    session->codeAll(nullptr);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(quotationCount(), 0);
    // The hook adds a name for each action it runs, so an empty list shows that neither command
    // got as far as an action.
    EXPECT_TRUE(undoNames.isEmpty());
}

TEST_F(AutoCodingWalk, CodeAllLeavesOutADocumentWithoutLayersAndBeepsOnce)
{
    // The document keeps its hit in the results but has no layer to hold a quotation.
    for (VKTLayer *layer : second->layers())
        stores.project()->deleteObject(layer);
    stores.project()->processPendingChanges();
    VKTTag *tag = code(u"Cats"_s);
    session->setTag(tag);
    // Four of the five hits are coded. The missing layer costs a single beep, and the run still
    // counts as completed, so the settings are stored.
    session->codeAll(nullptr);
    EXPECT_EQ(coded(tag),
              (QStringList { u"Interview 1:0+6"_s, u"Interview 1:7+6"_s, u"Interview 3:0+8"_s,
                             u"Interview 3:9+8"_s }));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(stored, 1);
}

TEST_F(AutoCodingWalk, TheLayerWithTheLowestIDTakesTheQuotations)
{
    VKTLayer *original = first->layers().first();
    // Made after the document's first layer, so it is expected to have the higher ID. Both hits
    // have to go to the original layer, whichever order the document lists them in.
    auto *later = VKTLayer::insertInManagedObjectContext(stores.project());
    later->setDocument(first);
    stores.project()->processPendingChanges();
    session->setTag(code(u"Cats"_s));
    session->codeAll(nullptr);
    EXPECT_EQ(original->quotations().size(), 2);
    EXPECT_TRUE(later->quotations().isEmpty());
}

// Every setting that shapes what is searched or coded clears the results: the next Code All
// searches again and codes what the new settings find.
struct AutoCodingClearCase
{
    const char *name;
    // Receives the session, a document group without members and a tag other than the one in use,
    // so each case can make a real change.
    std::function<void(VKTAutoCodingSession &, VKTEntityGroup *, VKTTag *)> change;
};

class AutoCodingClearing : public AutoCodingWalk,
                           public ::testing::WithParamInterface<AutoCodingClearCase>
{
};

TEST_P(AutoCodingClearing, TheNextCodeAllSearchesAgain)
{
    auto *group = VKTEntityGroup::insertInManagedObjectContext(stores.project());
    group->setName(u"Some"_s);
    group->setItemEntityTypeValue(VKTEntityTypeDocument);
    stores.project()->processPendingChanges();
    VKTTag *tag = code(u"Cats"_s);
    session->setTag(tag);
    // Makes the first search, so that there are results for the change to clear.
    session->next();
    ASSERT_EQ(searcher->searches, 1);
    // The argument is a second tag, different from the one set above; with the same tag the "Code"
    // case would change nothing.
    GetParam().change(*session, group, code(u"Other"_s));
    // The results have to be absent, not merely empty: empty ones count as a finished search.
    EXPECT_FALSE(session->results());
    session->codeAll(nullptr);
    EXPECT_EQ(searcher->searches, 2);
}

// Each case moves one setting away from the fixture's values, which are "cat" as literal text,
// case ignored, all documents, whole sentences and no group.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoCodingClearing,
    ::testing::Values(
        AutoCodingClearCase { "SearchString",
                              [](VKTAutoCodingSession &s, VKTEntityGroup *, VKTTag *) {
                                  s.setSearchString(u"one"_s);
                              } },
        AutoCodingClearCase {
            "IgnoreCase",
            [](VKTAutoCodingSession &s, VKTEntityGroup *, VKTTag *) { s.setIgnoreCase(false); } },
        AutoCodingClearCase {
            "RegularExpression",
            [](VKTAutoCodingSession &s, VKTEntityGroup *, VKTTag *) { s.setUseGrep(true); } },
        AutoCodingClearCase { "Scope",
                              [](VKTAutoCodingSession &s, VKTEntityGroup *, VKTTag *) {
                                  // No document is active in this fixture, so the new scope is
                                  // empty, yet the next Code All must still ask the searcher.
                                  s.setScopeType(VKTAutoCodingScopeTypeDocument);
                              } },
        AutoCodingClearCase { "Extension",
                              [](VKTAutoCodingSession &s, VKTEntityGroup *, VKTTag *) {
                                  s.setExtendType(VKTAutoCodingExtendTypeWord);
                              } },
        AutoCodingClearCase {
            "DocumentGroup",
            [](VKTAutoCodingSession &s, VKTEntityGroup *g, VKTTag *) { s.setDocumentGroup(g); } },
        AutoCodingClearCase {
            "Code", [](VKTAutoCodingSession &s, VKTEntityGroup *, VKTTag *t) { s.setTag(t); } },
        AutoCodingClearCase { "SettingsFromTheHistory",
                              [](VKTAutoCodingSession &s, VKTEntityGroup *, VKTTag *t) {
                                  // The string, the two flags, the extension and the scope are
                                  // those already in use; only the tag differs.
                                  s.applySettings(VKTAutoCodingSettings(
                                      u"cat"_s, true, false, t, VKTAutoCodingExtendTypeSentence,
                                      VKTAutoCodingScopeTypeAllDocuments, nullptr));
                              } }),
    [](const ::testing::TestParamInfo<AutoCodingClearCase> &info) {
        return std::string(info.param.name);
    });

// A setting changed while a search runs cancels it, and should it report anyway, what it found
// with the old settings is dropped: the Code All that asked for it never codes those hits.
TEST_F(AutoCodingWalk, ASearchStillRunningIsDroppedWhenASettingChanges)
{
    // A second session is needed, as the fixture's own has the searcher that reports at once. It
    // shares the context and the hooks, so what it codes lands in the same store.
    const auto held = std::make_shared<HeldSearcher>();
    VKTAutoCodingSession running(session->managedObjectContext(), held, session->hooks());
    running.applySettings(session->settings());
    VKTTag *tag = code(u"Cats"_s);
    running.setTag(tag);
    // The search is only queued, so this command now waits for a report before it can code.
    running.codeAll(nullptr);
    ASSERT_TRUE(running.isSearching());
    // Ends the search and with it the waiting Code All. The sentence hits it would have coded,
    // such as 0+6, no longer fit the settings.
    running.setExtendType(VKTAutoCodingExtendTypeNone);
    EXPECT_FALSE(running.isSearching());
    EXPECT_EQ(held->cancels, 1);
    // Reports with the old request although the session has moved on, so the session has to
    // recognise the report as out of date.
    held->reportAll();
    EXPECT_FALSE(running.results());
    EXPECT_TRUE(coded(tag).isEmpty());
    // The next command searches with the new settings and codes what they find.
    running.codeAll(nullptr);
    // The first call emptied the queue, so only the search with the new settings reports here.
    held->reportAll();
    // Without an extension a hit is the match itself: in "No dog. One cat." the word starts at 12,
    // after 8 units for the first sentence and its space and 4 for "One ".
    EXPECT_EQ(coded(tag),
              (QStringList { u"Interview 1:2+3"_s, u"Interview 1:9+3"_s, u"Interview 2:12+3"_s,
                             u"Interview 3:0+3"_s, u"Interview 3:9+3"_s }));
}

TEST_F(AutoCodingWalk, TheScopeOfTheExtensionChangeCodesTheNewHits)
{
    VKTTag *tag = code(u"Cats"_s);
    session->setTag(tag);
    // Fills the results with whole sentences. Were they kept after the extension changes, Code All
    // would code 0+6 and not 2+3.
    session->next();
    session->setExtendType(VKTAutoCodingExtendTypeNone);
    session->codeAll(nullptr);
    EXPECT_EQ(coded(tag),
              (QStringList { u"Interview 1:2+3"_s, u"Interview 1:9+3"_s, u"Interview 2:12+3"_s,
                             u"Interview 3:0+3"_s, u"Interview 3:9+3"_s }));
}

TEST_F(AutoCoding, ActiveDocumentScope)
{
    // No document open: nothing is searched and the commands beep.
    transcript({ u"A cat."_s });
    session->setSearchString(u"cat"_s);
    session->setExtendType(VKTAutoCodingExtendTypeSentence);
    session->next();
    EXPECT_EQ(beeps, 1);
    // Having no document in scope leaves results that exist and are empty, unlike an invalid
    // pattern, which leaves none.
    ASSERT_TRUE(session->results());
    EXPECT_TRUE(session->results()->isEmpty());
    EXPECT_FALSE(session->hasDocumentsInScope());

    // Another active document between two commands: a new search in that document.
    VKTDocument *other = transcript({ u"Cat. Cat."_s });
    // The settings have not changed, so the session has to notice by itself that its results
    // belong to another active document.
    active = other;
    session->next();
    EXPECT_EQ(current(), u"Interview 2:0+4"_s);
    session->next();
    // One search was made with no document and one in this document; the second step used the
    // latter's results.
    EXPECT_EQ(searcher->searches, 2);
    active = nullptr;
    session->next();
    // Having no active document again is a change too: a third search, which finds nothing and
    // gives the second beep.
    EXPECT_EQ(searcher->searches, 3);
    EXPECT_EQ(beeps, 2);
}

TEST_F(AutoCoding, GlobalFiltersNarrowTheScope)
{
    transcript({ u"A cat."_s });
    VKTDocument *two = transcript({ u"A cat."_s });
    VKTDocument *three = transcript({ u"A cat."_s });
    session->setSearchString(u"cat"_s);
    session->setScopeType(VKTAutoCodingScopeTypeAllDocuments);
    EXPECT_EQ(search(),
              (QStringList { u"Interview 1:2+3"_s, u"Interview 2:2+3"_s, u"Interview 3:2+3"_s }));
    // Set on the session's own hooks, so it applies to the next search without a new session. The
    // set names the documents in the other order, while the hits still come in document order.
    session->hooks().globalFilteredDocuments = [two, three] {
        return std::optional<QSet<Platform::ManagedObject *>>({ three, two });
    };
    EXPECT_EQ(search(), (QStringList { u"Interview 2:2+3"_s, u"Interview 3:2+3"_s }));
    // The group scope without a group, or with one without members, searches nothing.
    session->setScopeType(VKTAutoCodingScopeTypeDocumentGroup);
    EXPECT_TRUE(search().isEmpty());
    EXPECT_FALSE(session->hasDocumentsInScope());
}

TEST_F(AutoCoding, AnInvalidPatternWarnsLeavesNoResultsAndTheCommandBeeps)
{
    Platform::CapturingDiagnosticsSink sink;
    // The text contains "(c" literally, so if the broken pattern were searched as plain text it
    // would show up as a hit.
    active = transcript({ u"(cat"_s });
    session->setUseGrep(true);
    session->setSearchString(u"(c"_s);
    session->next();
    // Absent, not empty: the search failed, so there is nothing for a later command to use, and
    // the next one searches again.
    EXPECT_FALSE(session->results());
    EXPECT_EQ(beeps, 1);
    int warnings = 0;
    for (const auto &line : sink.lines())
        warnings += line.level == Platform::LogLevel::Warning ? 1 : 0;
    EXPECT_EQ(warnings, 1);
    // The failed search is reported as well, with a count of 0.
    ASSERT_EQ(events->events.size(), 1);
    EXPECT_EQ(events->events.first().value(u"ItemCount"_s).toLongLong(), 0);
    // The next command tries again.
    session->next();
    EXPECT_EQ(searcher->searches, 2);
}

TEST_F(AutoCoding, TheHitOfCodeOneIsLogged)
{
    Platform::CapturingDiagnosticsSink sink;
    active = transcript({ u"A cat. A cat."_s });
    session->setSearchString(u"cat"_s);
    session->setTag(code(u"Cats"_s));
    session->code(nullptr);
    session->code(nullptr);
    QStringList lines;
    for (const auto &line : sink.lines())
        if (line.message.startsWith(u"Tag Result"_s))
            lines.append(line.message);
    // Two different hits of the one document are coded and both lines carry 0, so the number is
    // not a running count of hits.
    EXPECT_EQ(lines, (QStringList { u"Tag Result 0"_s, u"Tag Result 0"_s }));
}

struct AutoCodingEventCase
{
    quint64 scopeType;
    quint64 extendType;
    bool useGrep;
    QString scope;
    QString extension;
};

class AutoCodingEvent : public AutoCoding, public ::testing::WithParamInterface<AutoCodingEventCase>
{
};

TEST_P(AutoCodingEvent, NamesTheSettingsAndCountsTheHits)
{
    const AutoCodingEventCase &c = GetParam();
    // Three matches in two documents, two of them here, so the scopes lead to different counts.
    VKTDocument *one = transcript({ u"A cat. A cat."_s });
    transcript({ u"A cat."_s });
    active = one;
    session->setSearchString(u"cat"_s);
    session->setUseGrep(c.useGrep);
    session->setScopeType(c.scopeType);
    session->setExtendType(c.extendType);
    const QStringList found = search();
    ASSERT_EQ(events->events.size(), 1);
    const QVariantMap event = events->events.first();
    EXPECT_EQ(event.value(u"IgnoreCase"_s), u"true"_s);
    EXPECT_EQ(event.value(u"Regex"_s), c.useGrep ? u"true"_s : u"false"_s);
    EXPECT_EQ(event.value(u"Scope"_s), c.scope);
    EXPECT_EQ(event.value(u"ExtendType"_s), c.extension);
    // Counts hits after the extension, not matches: in the active document the two matches give
    // two hits without an extension and one when extended to the whole document. Comparing with
    // the hits found serves all the cases.
    EXPECT_EQ(event.value(u"ItemCount"_s).toLongLong(), found.size());
    // The group scope without a group hands no document over.
    const qint64 documents = c.scopeType == VKTAutoCodingScopeTypeAllDocuments ? 2
        : c.scopeType == VKTAutoCodingScopeTypeDocument                        ? 1
                                                                               : 0;
    EXPECT_EQ(event.value(u"NumDocs"_s).toLongLong(), documents);
    EXPECT_EQ(event.value(u"MetricDuration"_s).typeId(), QMetaType::Double);
    EXPECT_GE(event.value(u"MetricDuration"_s).toDouble(), 0.0);
}

// Between them the cases use each scope from 0 to 2 and each extension from 0 to 5 at least once,
// so every name is checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoCodingEvent,
    ::testing::Values(AutoCodingEventCase { 0, 0, false, u"Document"_s, u"No Extension"_s },
                      AutoCodingEventCase { 1, 1, true, u"All Documents"_s, u"Word"_s },
                      AutoCodingEventCase { 2, 2, false, u"Document Group"_s, u"Sentence"_s },
                      AutoCodingEventCase { 1, 3, false, u"All Documents"_s, u"Paragraph"_s },
                      AutoCodingEventCase { 1, 4, true, u"All Documents"_s, u"Chapter"_s },
                      AutoCodingEventCase { 0, 5, false, u"Document"_s, u"Document"_s }));

// The enabling rules of the four commands: (search string, documents, scope, active document,
// code, stepped) → previous and next, code one, code all.
TEST_F(AutoCoding, EnablingRules)
{
    struct Case
    {
        const char *name;
        bool string;
        bool documents;
        quint64 scope;
        bool active;
        bool code;
        bool stepped;
        // As the table has it, stepping needs a search string and a document in scope, Code All
        // needs a code as well, and coding one hit also needs a current hit. Previous and Next
        // share one value.
        bool step, one, all;
    };
    // In this order: no document first, the step last (a current hit outlives a clearing).
    const Case cases[] = {
        { "no documents", true, false, 1, false, true, false, false, false, false },
        { "no search string", false, true, 1, true, true, false, false, false, false },
        { "scope 0 without an active document", true, true, 0, false, true, false, false, false,
          false },
        { "scope 2 without a group", true, true, 2, true, true, false, false, false, false },
        { "all documents, no code", true, true, 1, false, false, false, true, false, false },
        { "all documents, a code, not stepped", true, true, 1, false, true, false, true, false,
          true },
        { "active document, a code", true, true, 0, true, true, false, true, false, true },
        { "all documents, a code, stepped", true, true, 1, false, true, true, true, true, true },
    };
    VKTDocument *document = nullptr;
    VKTTag *tag = nullptr;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made only when a case first asks for it, so the first case really runs in a project
        // without documents. Later cases share the one document and the one tag.
        if (c.documents && !document)
            document = transcript({ u"A cat."_s });
        if (c.code && !tag)
            tag = code(u"Cats"_s);
        active = c.active ? document : nullptr;
        session->setSearchString(c.string ? u"cat"_s : QString());
        session->setScopeType(c.scope);
        session->setTag(c.code ? tag : nullptr);
        // Gives the session a current hit, the one thing that sets the last case apart from "all
        // documents, a code, not stepped".
        if (c.stepped)
            session->next();
        using Command = VKTAutoCodingCommand;
        EXPECT_EQ(session->validateCommand(Command::Previous), c.step);
        EXPECT_EQ(session->validateCommand(Command::Next), c.step);
        EXPECT_EQ(session->validateCommand(Command::Code), c.one);
        EXPECT_EQ(session->validateCommand(Command::CodeAll), c.all);
    }
}

TEST(AutoCodingSettings, DefaultsAndTheWorkersUnits)
{
    const VKTAutoCodingSettings defaults;
    EXPECT_TRUE(defaults.searchString().isEmpty());
    EXPECT_TRUE(defaults.ignoreCase());
    EXPECT_FALSE(defaults.useGrep());
    EXPECT_EQ(defaults.tag(), nullptr);
    EXPECT_EQ(defaults.extendType(), 0u);
    EXPECT_EQ(defaults.scopeType(), 0u);
    // Indexed by the session's extension type. The worker's numbers skip 2, so from type 2 on they
    // are one higher: 2 gives 3 and 5 gives 6.
    const QList<quint64> units { 0, 1, 3, 4, 5, 6 };
    for (quint64 type = 0; type < 6; ++type)
        EXPECT_EQ(VKTAutoCodingSettings::searchExtendTypeForExtendType(type), units[type]);
    // One past the last type: an unknown value falls back to 0, the same as no extension.
    EXPECT_EQ(VKTAutoCodingSettings::searchExtendTypeForExtendType(6), 0u);
}

} // namespace
