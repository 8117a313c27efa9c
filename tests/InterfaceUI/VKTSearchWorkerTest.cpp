// The search worker on a real headless project, searching memos (their names, plain texts and
// comments share the text units of every other entity). The table holds the settings that change
// which ranges come back: literal against pattern, case, context and extension types in and out
// of range, hits that must not span a line, two matches in one sentence, a very long literal made
// of metacharacters. The fixed cases cover
// what a table cannot: the parts searched and their order, the order of the entities, an empty
// search string, an invalid pattern, a pattern the engine gives up on part-way (no partial list),
// what disappears before the delivery, and cancellation.

#include "InterfaceUI/Search/VKTSearchWorker.h"

#include "../ActionsUI/PipelineFixture.h"

#include "ActionsUI/VKTBackgroundWorker.h"
#include "Common/VKTProgressMonitor.h"
#include "Interface/Search/VKTSearchScan.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTSharedContextCache.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Cache.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Presentation/VKTPresentationModelHooks.h"

#include "TestSupport/QueueBlocker.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <algorithm>
#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// One hit as "type:location+length" (the name range, or the code-unit range of the locator).
QString searchHitText(const VKTSearchResultLocation &location)
{
    Platform::Range range = location.range();
    if (const auto *codeUnit
        = dynamic_cast<const VKTCodeUnitTextLocator *>(location.locator().get()))
        range = codeUnit->codeUnitRange();
    return u"%1:%2+%3"_s.arg(location.type()).arg(range.location).arg(range.length);
}

class SearchWorker : public ::testing::Test, public PipelineTest::PipelineFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(controller);
        VKTPresentationModelHooks::install();
        worker = std::make_unique<VKTSearchWorker>(controller);
        worker->setOnFinish([this] { ++finishes; });
    }
    void TearDown() override
    {
        worker->cancel();
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
    }

    VKTMemo *memo(const QString &name, const QString &text)
    {
        auto *memo = VKTMemo::insertInManagedObjectContext(projectContext().get());
        memo->setName(name);
        memo->setPlainText(text);
        return memo;
    }
    VKTComment *comment(VKTMemo *memo, const QString &text)
    {
        auto *comment = VKTComment::insertInManagedObjectContext(projectContext().get());
        comment->setPlainText(text);
        comment->setMemo(memo);
        return comment;
    }

    // A text document of one paragraph with its lookup table; storeText() gives it its text.
    struct TextDocument
    {
        VKTDocument *document = nullptr;
        VKTMedium *medium = nullptr;
        VKTMediumMetadatum *table = nullptr;
    };
    TextDocument textDocument(const QString &name)
    {
        Platform::ManagedObjectContext *project = projectContext().get();
        TextDocument made;
        made.document = VKTDocument::insertInManagedObjectContext(project);
        made.document->setName(name);
        made.document->setRendererType(VKTRendererTypeText);
        made.medium = VKTMedium::insertInManagedObjectContext(project);
        made.medium->setName(name);
        made.document->setMedium(made.medium);
        made.table = VKTMediumMetadatum::insertInManagedObjectContext(project);
        made.table->setName(VKTMediumMetadatumNameTextLookupTable);
        made.table->setMedium(made.medium);
        return made;
    }
    // Stores \a text as the document's content and table (new content handles, as an edit
    // does); the size of the table's archive.
    qint64 storeText(const TextDocument &document, const QString &text)
    {
        Platform::ManagedObjectContext *library = libraryContext().get();
        const QString html = u"<html><body><p id=\"1\">"_s + text + u"</p></body></html>"_s;
        document.medium->setContentHandle(VKTContentHandle::contentHandleWithData(
            html.toUtf8(), QString(), u"com.tavrel.qhtml2"_s, library));
        const auto table
            = VKTHTMLLookupTable::tableWithLUTData(VKTLookupTablePageData::pageDataForDocument(
                *Platform::DOM::HTMLParser::parseDocument(html)));
        const QByteArray archive = Platform::KeyedArchiver::archivedDataWithRootObject(
            QVariant::fromValue(Platform::CodingPtr(table)), false);
        document.table->setContentHandle(
            VKTContentHandle::contentHandleWithData(archive, QString(), u"public.data"_s, library));
        return archive.size();
    }

    // Runs a search of \a entities and waits for its completion.
    std::optional<VKTSearchWorker::Results> search(const QString &searchString,
                                                   const QList<Platform::ManagedObject *> &entities)
    {
        worker->setSearchString(searchString);
        worker->setEntities(entities);
        std::optional<VKTSearchWorker::Results> delivered;
        worker->findResults([&](const VKTSearchWorker::Results &results) { delivered = results; });
        TavrelTest::processEventsUntil([&] { return delivered.has_value(); });
        return delivered;
    }

    // The hits of each result, "name: hit hit …", in result order.
    static QStringList described(const VKTSearchWorker::Results &results)
    {
        QStringList lines;
        for (const VKTSearchResult &result : results) {
            QStringList hits;
            for (const VKTSearchResultLocation &location : result.locations())
                hits.append(searchHitText(location));
            const auto *memo = dynamic_cast<const VKTMemo *>(result.entity());
            lines.append((memo ? memo->name() : u"?"_s) + u": "_s + hits.join(u' '));
        }
        return lines;
    }

    std::unique_ptr<VKTSearchWorker> worker;
    int finishes = 0;
};

struct SearchSettingsCase
{
    const char *name;
    QString text;
    QString searchString;
    bool useGrep;
    bool ignoreCase;
    quint64 contextType;
    quint64 extendType;
    QStringList hits; // contents hits of the one memo, "1:location+length"
};

class SearchSettings : public SearchWorker, public ::testing::WithParamInterface<SearchSettingsCase>
{
};

TEST_P(SearchSettings, findTheRangesOfTheSettings)
{
    const SearchSettingsCase &c = GetParam();
    VKTMemo *note = memo(u"Note"_s, c.text);
    worker->setUseGrep(c.useGrep);
    worker->setIgnoreCase(c.ignoreCase);
    worker->setContextType(c.contextType);
    worker->setExtendType(c.extendType);
    const auto results = search(c.searchString, { note });
    ASSERT_TRUE(results);
    const QStringList expected
        = c.hits.isEmpty() ? QStringList {} : QStringList { u"Note: "_s + c.hits.join(u' ') };
    EXPECT_EQ(described(*results), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchSettings,
    ::testing::Values(
        // Defaults: context lines, no extension; each hit is the matched text.
        SearchSettingsCase { "DefaultsGiveTheMatchedText",
                             u"a cat\nthe cat sat"_s,
                             u"cat"_s,
                             false,
                             false,
                             2,
                             0,
                             { u"1:2+3"_s, u"1:10+3"_s } },
        SearchSettingsCase {
            "NoHitSpansTwoLines", u"a cat\nthe cat"_s, u"t\\nt"_s, true, false, 2, 0, {} },
        SearchSettingsCase {
            "LiteralDotIsADot", u"a.b axb"_s, u"a.b"_s, false, false, 2, 0, { u"1:0+3"_s } },
        SearchSettingsCase { "PatternDotIsAnyCharacter",
                             u"a.b axb"_s,
                             u"a.b"_s,
                             true,
                             false,
                             2,
                             0,
                             { u"1:0+3"_s, u"1:4+3"_s } },
        SearchSettingsCase { "LiteralParenthesisIsAParenthesis",
                             u"f(x)"_s,
                             u"("_s,
                             false,
                             false,
                             2,
                             0,
                             { u"1:1+1"_s } },
        SearchSettingsCase { "CaseMatters", u"The Cat"_s, u"cat"_s, false, false, 2, 0, {} },
        SearchSettingsCase { "IgnoreCaseFindsTheCapital",
                             u"The Cat"_s,
                             u"cat"_s,
                             false,
                             true,
                             2,
                             0,
                             { u"1:4+3"_s } },
        SearchSettingsCase { "LineAnchorsMatchEveryLine",
                             u"cat\ncat"_s,
                             u"^cat$"_s,
                             true,
                             false,
                             6,
                             0,
                             { u"1:0+3"_s, u"1:4+3"_s } },
        SearchSettingsCase {
            "ContextZeroFindsNothing", u"a cat"_s, u"cat"_s, false, false, 0, 0, {} },
        SearchSettingsCase {
            "ContextSevenFindsNothing", u"a cat"_s, u"cat"_s, false, false, 7, 0, {} },
        SearchSettingsCase { "ContextHugeFindsNothing",
                             u"a cat"_s,
                             u"cat"_s,
                             false,
                             false,
                             quint64(1) << 63,
                             0,
                             {} },
        SearchSettingsCase {
            "ExtensionSevenIsNone", u"a cat"_s, u"cat"_s, false, false, 2, 7, { u"1:2+3"_s } },
        SearchSettingsCase { "ExtensionHugeIsNone",
                             u"a cat"_s,
                             u"cat"_s,
                             false,
                             false,
                             2,
                             quint64(1) << 63,
                             { u"1:2+3"_s } },
        SearchSettingsCase { "VeryLongLiteral",
                             u"x "_s + QString(20000, u'(') + u" y"_s,
                             QString(20000, u'('),
                             false,
                             false,
                             2,
                             0,
                             { u"1:2+20000"_s } },
        SearchSettingsCase {
            "ExtensionToWords", u"a category"_s, u"cat"_s, false, false, 2, 1, { u"1:2+8"_s } },
        SearchSettingsCase { "TwoMatchesInOneSentenceAreOneHit",
                             u"One cat and a cat. No dog."_s,
                             u"cat"_s,
                             false,
                             false,
                             6,
                             3,
                             { u"1:0+18"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SearchWorker, DefaultsSearchTheTextContentsOnly)
{
    EXPECT_EQ(worker->contextType(), 2u);
    EXPECT_EQ(worker->extendType(), 0u);
    EXPECT_EQ(worker->elementsType(), unsigned(VKTSearchElementsTypeContents));
    EXPECT_FALSE(worker->ignoreCase());
    EXPECT_FALSE(worker->useGrep());
    EXPECT_EQ(worker->backgroundWorker()->name(), u"Auto Coding Window Controller"_s);

    VKTMemo *note = memo(u"cat names"_s, u"no hit here"_s);
    comment(note, u"a cat"_s);
    const auto results = search(u"cat"_s, { note });
    ASSERT_TRUE(results);
    EXPECT_TRUE(results->isEmpty());
}

TEST_F(SearchWorker, NamesThenContentsThenComments)
{
    VKTMemo *note = memo(u"cat names"_s, u"the cat"_s);
    VKTComment *remark = comment(note, u"cat"_s);
    worker->setElementsType(VKTSearchElementsTypeNames | VKTSearchElementsTypeContents
                            | VKTSearchElementsTypeComments);
    const auto results = search(u"cat"_s, { note });
    ASSERT_TRUE(results);
    EXPECT_EQ(described(*results), QStringList { u"cat names: 0:0+3 1:4+3 2:0+3"_s });
    ASSERT_EQ(results->first().locations().size(), 3);
    EXPECT_EQ(results->first().locations().at(2).comment(), remark);
    EXPECT_EQ(results->first().locations().at(0).comment(), nullptr);
    EXPECT_EQ(results->first().locations().at(2).entity(), note);
    EXPECT_EQ(described(worker->results()), described(*results));
}

TEST_F(SearchWorker, ResultsKeepTheOrderOfTheEntities)
{
    VKTMemo *first = memo(u"first"_s, u"cat"_s);
    VKTMemo *without = memo(u"without"_s, u"dog"_s);
    VKTMemo *last = memo(u"last"_s, u"cat cat"_s);
    const auto results = search(u"cat"_s, { last, without, first });
    ASSERT_TRUE(results);
    EXPECT_EQ(described(*results), (QStringList { u"last: 1:0+3 1:4+3"_s, u"first: 1:0+3"_s }));
}

TEST_F(SearchWorker, EmptySearchStringDeliversNothingAtOnce)
{
    VKTMemo *note = memo(u"note"_s, u"cat"_s);
    ASSERT_TRUE(search(u"cat"_s, { note }).value().size() == 1);
    std::optional<VKTSearchWorker::Results> delivered;
    worker->setSearchString(QString());
    worker->findResults([&](const VKTSearchWorker::Results &results) { delivered = results; });
    ASSERT_TRUE(delivered) << "no background run";
    EXPECT_TRUE(delivered->isEmpty());
    EXPECT_TRUE(worker->results().isEmpty());
}

TEST_F(SearchWorker, InvalidPatternWarnsAndDeliversAnEmptyList)
{
    VKTMemo *note = memo(u"note"_s, u"(cat"_s);
    worker->setUseGrep(true);
    const auto results = search(u"("_s, { note });
    ASSERT_TRUE(results);
    EXPECT_TRUE(results->isEmpty());
    // Told apart from a search without hits.
    EXPECT_TRUE(worker->lastSearchFailed());
    worker->setUseGrep(false);
    ASSERT_TRUE(search(u"("_s, { note }));
    EXPECT_FALSE(worker->lastSearchFailed());
    QStringList warnings;
    for (const auto &line : sink.lines()) {
        if (line.level == Platform::LogLevel::Warning)
            warnings.append(line.message);
    }
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(
        warnings.first().startsWith(u"Unable to create regular expression: \"(\", Error: "_s))
        << warnings.first().toStdString();
}

// A match the engine stops (too many steps) ends the run like an invalid pattern: the hit of the
// first memo must not come back as if the search were complete.
TEST_F(SearchWorker, RunawayPatternEndsTheRunWithoutAPartialList)
{
    VKTMemo *found = memo(u"found"_s, u"first"_s);
    VKTMemo *runaway = memo(u"runaway"_s, QString(40, u'a') + u"!"_s);
    VKTMemo *after = memo(u"after"_s, u"first"_s);
    worker->setUseGrep(true);
    const auto results = search(u"(a+)+$|first"_s, { found, runaway, after });
    ASSERT_TRUE(results) << "the completion is called";
    EXPECT_TRUE(results->isEmpty());
    EXPECT_TRUE(worker->results().isEmpty());
    int warnings = 0;
    for (const auto &line : sink.lines())
        warnings += line.level == Platform::LogLevel::Warning ? 1 : 0;
    EXPECT_EQ(warnings, 1);
}

TEST_F(SearchWorker, WhatIsGoneBeforeTheDeliveryIsDropped)
{
    VKTMemo *kept = memo(u"kept"_s, u"cat"_s);
    VKTComment *goneComment = comment(kept, u"cat"_s);
    VKTMemo *gone = memo(u"gone"_s, u"cat"_s);
    VKTMemo *onlyComment = memo(u"only comment"_s, u"dog"_s);
    VKTComment *itsComment = comment(onlyComment, u"cat"_s);
    worker->setElementsType(VKTSearchElementsTypeContents | VKTSearchElementsTypeComments);
    // onFinish comes after the work and before the delivery.
    worker->setOnFinish([&] {
        ++finishes;
        for (Platform::ManagedObject *object :
             QList<Platform::ManagedObject *> { goneComment, gone, itsComment })
            projectContext()->deleteObject(object);
        projectContext()->processPendingChanges();
    });
    const auto results = search(u"cat"_s, { kept, gone, onlyComment });
    ASSERT_TRUE(results);
    EXPECT_EQ(described(*results), QStringList { u"kept: 1:0+3"_s });
}

TEST_F(SearchWorker, CancelCallsOnFinishAndNeverTheCompletion)
{
    VKTMemo *note = memo(u"note"_s, u"cat"_s);
    bool completed = false;
    {
        TavrelTest::QueueBlocker blocker(controller->backgroundOperationQueue());
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return blocker.started(); }));
        worker->setSearchString(u"cat"_s);
        worker->setEntities({ note });
        worker->findResults([&](const auto &) { completed = true; });
        worker->cancel();
    }
    controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(completed);
    EXPECT_EQ(finishes, 1);
}

TEST_F(SearchWorker, ASecondSearchReplacesTheFirst)
{
    VKTMemo *note = memo(u"note"_s, u"cat dog"_s);
    QStringList completed;
    {
        TavrelTest::QueueBlocker blocker(controller->backgroundOperationQueue());
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return blocker.started(); }));
        worker->setEntities({ note });
        for (const QString &text : { u"cat"_s, u"dog"_s }) {
            worker->setSearchString(text);
            worker->findResults([&completed, text](const VKTSearchWorker::Results &results) {
                completed.append(text + u' ' + QString::number(results.size()));
            });
        }
    }
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !completed.isEmpty(); }));
    controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(completed, QStringList { u"dog 1"_s });
}

// A search done one entity per slice finds what one uninterrupted search finds: every hit of the
// entities on both sides of each slice boundary once, in order, names, contents and comments
// alike, with an entity without hits and one deleted before the search between them.
TEST_F(SearchWorker, SlicesLoseAndRepeatNoHit)
{
    VKTMemo *first = memo(u"cat first"_s, u"cat\ncat cat"_s);
    comment(first, u"a cat"_s);
    VKTMemo *without = memo(u"without"_s, u"dog"_s);
    VKTMemo *gone = memo(u"gone cat"_s, u"cat"_s);
    VKTMemo *second = memo(u"second"_s, u"the cat sat. cat"_s);
    comment(second, u"cat"_s);
    VKTMemo *last = memo(u"cat last"_s, u"cat"_s);
    worker->setElementsType(VKTSearchElementsTypeNames | VKTSearchElementsTypeContents
                            | VKTSearchElementsTypeComments);
    const QList<Platform::ManagedObject *> entities { first, without, gone, second, last };
    const QStringList expected { u"cat first: 0:0+3 1:0+3 1:4+3 1:8+3 2:2+3"_s,
                                 u"second: 1:4+3 1:13+3 2:0+3"_s, u"cat last: 0:0+3 1:0+3"_s };

    worker->setSliceDuration(std::chrono::hours(1));
    const auto whole = search(u"cat"_s, entities);
    ASSERT_TRUE(whole);
    projectContext()->deleteObject(gone);
    projectContext()->processPendingChanges();
    const auto unsliced = search(u"cat"_s, entities);
    worker->setSliceDuration({});
    const auto sliced = search(u"cat"_s, entities);
    ASSERT_TRUE(unsliced && sliced);
    EXPECT_EQ(described(*unsliced), expected);
    EXPECT_EQ(described(*sliced), expected);
    EXPECT_EQ(whole->size(), 4) << "the memo deleted later was found while it existed";
}

// What is handed to the queue while a search runs waits for one slice, not for the search: a
// block queued behind the first slice runs while the second slice waits behind it.
TEST_F(SearchWorker, QueuedWorkRunsBetweenTwoSlices)
{
    QList<Platform::ManagedObject *> entities;
    for (int i = 0; i < 4; ++i)
        entities.append(memo(u"memo %1"_s.arg(i), u"cat"_s));
    worker->setSliceDuration({});
    Platform::OperationQueue &queue = controller->backgroundOperationQueue();
    std::atomic<int> operationsSeen { -1 };
    std::optional<VKTSearchWorker::Results> delivered;
    {
        TavrelTest::QueueBlocker blocker(queue);
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return blocker.started(); }));
        worker->setSearchString(u"cat"_s);
        worker->setEntities(entities);
        worker->findResults([&](const VKTSearchWorker::Results &results) { delivered = results; });
        // Itself and, with the search in one piece, nothing else.
        queue.addOperationWithBlock(
            [&queue, &operationsSeen] { operationsSeen = queue.operationCount(); });
    }
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return delivered.has_value(); }));
    EXPECT_EQ(delivered->size(), 4);
    EXPECT_EQ(operationsSeen.load(), 2) << "the next slice waits behind the queued block";
    EXPECT_EQ(finishes, 1);
}

// The runs share the lookup tables their children decode, but never past a change: a text
// document whose text (and stored table) is replaced between two searches is searched in its
// new text, also when the search starts in the same event-loop turn as the change, before the
// main context has reported it, and when the change comes after the search has taken the
// cache but before its first slice reads the document. Until the change the worker hands the
// cache on (to Code All's context) with what the search decoded; after it, a new empty one.
TEST_F(SearchWorker, ASharedTableGoesWithAChangeOfTheText)
{
    Platform::ManagedObjectContext *project = projectContext().get();
    Platform::ManagedObjectContext *library = libraryContext().get();
    const TextDocument interview = textDocument(u"Interview"_s);
    VKTDocument *document = interview.document;
    const auto store = [&](const QString &text, bool reported) {
        storeText(interview, text);
        if (!reported)
            return;
        project->processPendingChanges();
        library->processPendingChanges();
    };
    const auto hits = [&](const QString &word) {
        return search(word, { document }).value_or(VKTSearchWorker::Results()).size();
    };
    store(u"the cat sat"_s, true);
    ASSERT_EQ(hits(u"cat"_s), 1) << "the first search reads the table";
    const auto shared = worker->sharedCache();
    ASSERT_TRUE(shared);
    EXPECT_GT(shared->count(), 0);
    EXPECT_EQ(worker->sharedCache(), shared);
    store(u"the dog sat"_s, true);
    EXPECT_EQ(shared->count(), 0);
    EXPECT_NE(worker->sharedCache(), shared);
    EXPECT_EQ(hits(u"cat"_s), 0);
    EXPECT_EQ(hits(u"dog"_s), 1);
    store(u"the cow sat"_s, false);
    EXPECT_EQ(hits(u"dog"_s), 0) << "a change not yet reported";
    EXPECT_EQ(hits(u"cow"_s), 1);

    std::optional<VKTSearchWorker::Results> delivered;
    {
        TavrelTest::QueueBlocker blocker(controller->backgroundOperationQueue());
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return blocker.started(); }));
        worker->setSearchString(u"hen"_s);
        worker->setEntities({ document });
        worker->findResults([&](const VKTSearchWorker::Results &results) { delivered = results; });
        store(u"the hen sat"_s, true);
    }
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return delivered.has_value(); }));
    EXPECT_EQ(delivered->size(), 1) << "a change while the search waits for the queue";
}

// Coding and its undo change no text: the tables the runs share stay through them. Any other
// change of the project (of the document, its medium, an entity outside coding, or one of
// these together with coding) drops them.
TEST_F(SearchWorker, CodingKeepsTheSharedTablesAndAnyOtherChangeDropsThem)
{
    Platform::ManagedObjectContext *project = projectContext().get();
    const TextDocument interview = textDocument(u"Interview"_s);
    storeText(interview, u"the cat sat"_s);
    auto *layer = VKTLayer::insertInManagedObjectContext(project);
    layer->setDocument(interview.document);
    auto *code = VKTTag::insertInManagedObjectContext(project);
    code->setName(u"Animals"_s);
    project->processPendingChanges();
    libraryContext()->processPendingChanges();
    VKTQuotation *quotation = nullptr;
    const auto codeACat = [&] {
        quotation = VKTQuotation::insertInManagedObjectContext(project);
        quotation->setLayer(layer);
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(project);
        link->setSource(code);
        link->setTarget(quotation);
    };
    struct Case
    {
        const char *name;
        std::function<void()> change;
        bool kept;
    };
    const Case cases[] = {
        { "a quotation coded", codeACat, true },
        { "the code renamed", [&] { code->setName(u"Pets"_s); }, true },
        { "the quotation deleted", [&] { project->deleteObject(quotation); }, true },
        { "the document renamed", [&] { interview.document->setName(u"Talk"_s); }, false },
        { "the medium renamed", [&] { interview.medium->setName(u"Talk"_s); }, false },
        { "a memo written", [&] { memo(u"Note"_s, u"a dog"_s); }, false },
        { "coding with the document renamed",
          [&] {
              codeACat();
              interview.document->setName(u"Interview"_s);
          },
          false },
    };
    for (const Case &each : cases) {
        ASSERT_EQ(
            search(u"cat"_s, { interview.document }).value_or(VKTSearchWorker::Results()).size(), 1)
            << each.name;
        const auto shared = worker->sharedCache();
        ASSERT_TRUE(shared);
        ASSERT_GT(shared->count(), 0) << each.name;
        each.change();
        project->processPendingChanges();
        EXPECT_EQ(shared->count() > 0, each.kept) << each.name;
        EXPECT_EQ(worker->sharedCache() == shared, each.kept) << each.name;
    }
}

// The tables the runs share stay within the cache's limit: each is kept under one entry, at the
// size of its stored archive (an entry that kept a table alive at no cost would let the cache
// hold every table of the project once the table's own entry was evicted), and a document whose
// table was evicted is read again with the same hits.
TEST_F(SearchWorker, TheSharedTablesStayWithinTheCachesLimit)
{
    QList<VKTDocument *> made;
    qint64 largest = 0;
    for (int i = 0; i < 6; ++i) {
        const TextDocument document = textDocument(u"Interview %1"_s.arg(i));
        largest = std::max(largest, storeText(document, u"the cat sat on mat %1"_s.arg(i)));
        made.append(document.document);
    }
    ASSERT_TRUE(projectContext()->save());
    ASSERT_TRUE(libraryContext()->save());
    QList<Platform::ObjectID> documents;
    for (VKTDocument *document : std::as_const(made))
        documents.append(document->objectID());

    const auto cache = std::make_shared<VKTModel::ContextCache>();
    const qint64 limit = largest * 5 / 2;
    cache->setTotalCostLimit(limit);
    VKTSearchScanSettings settings;
    settings.searchString = u"cat"_s;
    for (int round = 0; round < 2; ++round) {
        const auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        child->setParentContext(projectContext());
        VKTModel::setLibraryManagedObjectContext(child.get(), libraryContext());
        VKTSearchScanRun run(settings, documents, cache);
        VKTProgressMonitor monitor;
        VKTSearchScanRun::Step step = VKTSearchScanRun::Step::Failed;
        child->performAndWait([&] {
            monitor.performBlock([&] { step = run.scanSlice(*child, std::chrono::hours(1)); });
        });
        ASSERT_EQ(step, VKTSearchScanRun::Step::Done);
        EXPECT_EQ(run.found().size(), 6) << "round " << round;
        EXPECT_LE(cache->totalCost(), limit);
        EXPECT_EQ(cache->count(), 2)
            << "round " << round << ": each entry keeps one table decoded, and two fit the limit";
    }
}

// A table a search decoded into a shared cache is the one Code All's context, given that
// cache, reads for its quotations' texts: neither a second entry nor a second decoding.
TEST_F(SearchWorker, ATableTheSearchDecodedIsTheOneALaterReaderOfItsCacheGets)
{
    QList<Platform::ObjectID> documents;
    for (int i = 0; i < 3; ++i) {
        const TextDocument document = textDocument(u"Interview %1"_s.arg(i));
        storeText(document, u"the cat sat on mat %1"_s.arg(i));
        documents.append(document.document->objectID());
    }
    ASSERT_TRUE(projectContext()->save());
    ASSERT_TRUE(libraryContext()->save());
    const auto cache = std::make_shared<VKTModel::ContextCache>();
    const auto child = [&] {
        const auto made = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        made->setParentContext(projectContext());
        VKTModel::setLibraryManagedObjectContext(made.get(), libraryContext());
        return made;
    };
    VKTSearchScanSettings settings;
    settings.searchString = u"cat"_s;
    VKTSearchScanRun run(settings, documents, cache);
    const auto searching = child();
    VKTProgressMonitor monitor;
    VKTSearchScanRun::Step step = VKTSearchScanRun::Step::Failed;
    searching->performAndWait([&] {
        monitor.performBlock([&] { step = run.scanSlice(*searching, std::chrono::hours(1)); });
    });
    ASSERT_EQ(step, VKTSearchScanRun::Step::Done);
    ASSERT_EQ(run.found().size(), 3);
    const qsizetype entries = cache->count();
    const qint64 cost = cache->totalCost();
    ASSERT_EQ(entries, 3);

    const auto coding = child();
    VKTModel::setCache(coding.get(), cache);
    coding->performAndWait([&] {
        for (const Platform::ObjectID &id : std::as_const(documents)) {
            auto *document = dynamic_cast<VKTDocument *>(coding->existingObjectWithID(id, nullptr));
            ASSERT_TRUE(document);
            const auto table = VKTDocumentView::textLookupTable(document);
            ASSERT_TRUE(table);
            EXPECT_TRUE(table->string().contains(u"cat sat"_s));
        }
    });
    EXPECT_EQ(cache->count(), entries) << "each table under one entry";
    EXPECT_EQ(cache->totalCost(), cost);
}

// A search asks the main context for its entities a batch at a time: the main thread, which a
// child of it asks on the main thread's own queue, is visited a few times in a search of many
// entities, not once per entity (on a busy machine each visit waits for two threads to get a
// core).
TEST_F(SearchWorker, ASearchVisitsTheMainThreadAFewTimesNotOncePerEntity)
{
    QList<Platform::ManagedObject *> entities;
    for (int i = 0; i < 400; ++i)
        entities.append(memo(u"memo %1"_s.arg(i), u"a cat"_s));
    ASSERT_TRUE(projectContext()->save());
    ASSERT_TRUE(search(u"dog"_s, entities)) << "a first search, as the counted one";

    struct MainThreadVisits : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MetaCall)
                ++count;
            return false;
        }
    } visits;
    QCoreApplication::instance()->installEventFilter(&visits);
    const auto results = search(u"cat"_s, entities);
    QCoreApplication::instance()->removeEventFilter(&visits);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->size(), 400);
    EXPECT_LT(visits.count, 100) << "400 entities";
}

TEST(SearchWorkerController, IsRequired)
{
    EXPECT_EQ(TavrelTest::reasonOf([] { VKTSearchWorker worker(nullptr); }),
              u"Invalid parameter not satisfying: projectController"_s);
}

} // namespace
