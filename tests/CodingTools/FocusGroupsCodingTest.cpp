// Focus-group coding over real stores: the speakers the patterns find in text documents
// (names, hits, cleaning, case, order, paragraph bounds), and the coding of their turns
// (turns up to the next marked paragraph, shared code names, two speakers in one paragraph,
// a second run reusing everything, documents gone, PDF text locators, cancel).

#include "CodingTools/VKTCodingFocusGroupsAction.h"
#include "CodingTools/VKTCreateFocusGroupsCodingAction.h"

#include "../EditingActions/PdfFixture.h"
#include "../Library/ContentActionFixture.h"

#include "EditingActions/VKTCreateDocumentsAction.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTSharedContextCache.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTTextLookupTable.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <random>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Fixture for both halves of focus-group coding. find() runs the search action and hands back its
// coding; code() runs the coding action on such a coding, and the static helpers read names, codes
// and quoted text back out of the stores. The coding object is the link between the halves: tests
// may edit its speakers, hits or code names after find() and before code(), as a user of the
// wizard could. Neither helper saves, so a test that needs saved stores has to save them itself.
class FocusGroups : public LibraryTest::ContentActionFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the next line already inserts into
        // stores.project().
        LibraryTest::ContentActionFixture::SetUp();
        VKTRelation::createDefaultRelationsForManagedObjectContext(stores.project());
        // The default relations stay unsaved here. A test that needs a project context without
        // changes, such as those on the shared cache, therefore saves both stores before it
        // searches.
        stores.project()->processPendingChanges();
    }
    // A text document of one paragraph per entry.
    VKTDocument *transcript(const QStringList &paragraphs)
    {
        QString body;
        // Each paragraph uses up two ids, one for the p element and one for its span: the first
        // paragraph gets 1 and 2, the second 3 and 4. Stepping by two keeps the ids unique within
        // the document.
        int id = 1;
        for (const QString &paragraph : paragraphs) {
            // The paragraph goes in with the last arg call, so a percent sign followed by a digit
            // in its text is not taken for a placeholder. Escaping keeps characters such as < or &
            // as text. An empty entry still yields a paragraph, just one with an empty span.
            body += u"<p id=\"%1\"><span id=\"%2\">%3</span></p>"_s.arg(id).arg(id + 1).arg(
                paragraph.toHtmlEscaped());
            id += 2;
        }
        return textDocument(u"<html><body>%1</body></html>"_s.arg(body));
    }
    // A search must report the project as unchanged, whether it ends normally or is cancelled, and
    // this is checked on each call. The returned coding is null when the action made none, so
    // callers assert on it before they dereference it.
    VKTFocusGroupsCodingPointer find(const QList<VKTDocument *> &documents,
                                     const Platform::RegularExpression &matcher,
                                     bool cancelled = false)
    {
        const auto action = std::make_shared<VKTCreateFocusGroupsCodingAction>(documents, matcher);
        EXPECT_TRUE(perform(action, cancelled)->isUnchanged());
        return action->coding();
    }
    VKTFocusGroupsCodingPointer find(const QStringList &paragraphs, VKTFocusGroupsPatternType type)
    {
        return find({ transcript(paragraphs) }, VKTFocusGroupsCoding::patternForType(type));
    }
    // Keeps the order of the coding's speakers, so a comparison with a literal list checks the
    // sorting as well as the names.
    static QStringList names(const VKTFocusGroupsCoding &coding)
    {
        QStringList list;
        for (const VKTFocusGroupsSpeaker &speaker : coding.speakers)
            list.append(speaker.name);
        return list;
    }
    // The text that the hits' ranges index into. Cutting a hit's location and length out of it
    // gives the name as it stands in the document.
    static QString textOf(VKTDocument *document)
    {
        return VKTFocusGroupsCoding::searchedText(*document);
    }
    // Each call makes a new action, overwrites result and undoName, and returns the action so that
    // its counters can be read afterwards. The same coding can be passed again, which is how the
    // tests make a second run.
    std::shared_ptr<VKTCodingFocusGroupsAction> code(const VKTFocusGroupsCodingPointer &coding,
                                                     VKTActionResultPtr &result)
    {
        const auto action = std::make_shared<VKTCodingFocusGroupsAction>(coding);
        VKTActionContext context;
        result = perform(action, context);
        undoName = context.undoActionName();
        return action;
    }
    // Sorts by locator, so index 0 is the first quotation in the document whatever order the layer
    // returns. It reads the first layer only, and the document must have one.
    QList<VKTQuotation *> quotationsOf(VKTDocument *document) const
    {
        QList<VKTQuotation *> list = document->layers().first()->quotations();
        std::sort(list.begin(), list.end(), [](VKTQuotation *a, VKTQuotation *b) {
            return a->locatorObject()->compare(*b->locatorObject()) < 0;
        });
        return list;
    }
    // Sorted by name, so expectations do not depend on the order in which the links were made.
    static QStringList codesOf(const VKTQuotation *quotation)
    {
        QStringList list;
        for (VKTTagQuotationLink *link : quotation->linksFromTags())
            list.append(link->source()->name());
        list.sort();
        return list;
    }
    // The quoted text of a text quotation.
    static QString quoted(VKTDocument *document, const VKTQuotation *quotation)
    {
        const auto locator
            = std::dynamic_pointer_cast<const VKTTextLocator>(quotation->locatorObject());
        const auto table = VKTDocumentView::textLookupTable(document);
        // A locator of another kind, or a document without a table, gives an empty string. The
        // comparison in the test then fails instead of the helper dereferencing null.
        if (!locator || !table)
            return {};
        // The locator counts in natural units while QString::mid counts UTF-16 code units, so the
        // range has to be converted by the table before the text is cut.
        const Platform::Range units = table->codeUnitRangeForNaturalRange(locator->naturalRange());
        return table->string().mid(units.location, units.length);
    }

    // Undo name taken from the context of the latest code() call.
    QString undoName;
};

// One row of the pattern table. The lists speakers and hitsPerSpeaker run in parallel: entry i of
// the second is the number of hits of speaker i, in the sorted order the coding uses.
struct FinderCase
{
    // Becomes the suffix of the generated test's name, so it has to be unique among the rows and
    // made only of ASCII letters, digits and underscores, as GoogleTest demands.
    const char *name;
    QStringList paragraphs;
    VKTFocusGroupsPatternType type;
    QStringList speakers;
    QList<qsizetype> hitsPerSpeaker;
};

class Finder : public FocusGroups, public ::testing::WithParamInterface<FinderCase>
{
};

// Twenty speakers, each mark written twice, once with blanks the name rule cleans away, and the
// last speaker once more at the end.
QStringList manySpeakersParagraphs()
{
    QStringList paragraphs;
    // The number is padded to two digits so that sorting by name is also sorting by number.
    // Without the padding, S10 would come before S2 and the expected list would no longer match.
    for (int i = 1; i <= 20; ++i)
        paragraphs << u"S%1: yes"_s.arg(i, 2, 10, QChar(u'0'))
                   << u" S%1 : no"_s.arg(i, 2, 10, QChar(u'0'));
    // This third mark for S20 is why the table row expects nineteen counts of 2 followed by one 3.
    return paragraphs << u"S20: again"_s;
}

QStringList manySpeakersNames()
{
    QStringList names;
    for (int i = 1; i <= 20; ++i)
        names << u"S%1"_s.arg(i, 2, 10, QChar(u'0'));
    return names;
}

TEST_P(Finder, FindsTheSpeakersOfThePattern)
{
    const FinderCase &row = GetParam();
    const VKTFocusGroupsCodingPointer coding = find(row.paragraphs, row.type);
    // A search that finds nobody still returns a coding, only with an empty speaker list. This
    // assertion therefore holds for the rows that expect no speakers too.
    ASSERT_TRUE(coding);
    EXPECT_EQ(names(*coding), row.speakers);
    QList<qsizetype> hits;
    for (const VKTFocusGroupsSpeaker &speaker : coding->speakers) {
        hits.append(speaker.hits.size());
        // A fresh coding has each speaker selected and proposes the speaker's own name as the
        // single code name. Coding straight after a search thus makes one code per speaker.
        EXPECT_TRUE(speaker.selected);
        EXPECT_EQ(speaker.tagNames, QStringList { speaker.name });
    }
    EXPECT_EQ(hits, row.hitsPerSpeaker);
    // The document is named by the coding even when no speaker was found in it.
    EXPECT_EQ(coding->documentIDs.size(), 1);
}

// Each mark in a paragraph counts, not just one at its start: "Anna: Ben: yes" gives two speakers,
// and "We met at 10:30." gives "We met at 10". With the at-sign pattern, "@Ben: Right" is a hit
// while a plain "Ben: no" is not. Names that differ only in case stay apart, with "Anna" sorted
// before "anna". The rows with 4000 characters check that long stretches without a possible match
// do not hide the marks after them.
INSTANTIATE_TEST_SUITE_P(
    Patterns, Finder,
    ::testing::Values(
        FinderCase { "TwoColons",
                     { u"Anna: Ben: yes"_s },
                     VKTFocusGroupsPatternTypeColon,
                     { u"Anna"_s, u"Ben"_s },
                     { 1, 1 } },
        FinderCase { "NotAnchored",
                     { u"We met at 10:30."_s },
                     VKTFocusGroupsPatternTypeColon,
                     { u"We met at 10"_s },
                     { 1 } },
        FinderCase { "AtSign",
                     { u"@Ben: Right"_s, u"Ben: no"_s },
                     VKTFocusGroupsPatternTypeAtColon,
                     { u"Ben"_s },
                     { 1 } },
        FinderCase { "CleanedNamesAreOne",
                     { u"Anna: yes"_s, u"  Anna : no"_s },
                     VKTFocusGroupsPatternTypeColon,
                     { u"Anna"_s },
                     { 2 } },
        FinderCase { "CaseCounts",
                     { u"anna: yes"_s, u"Anna: no"_s },
                     VKTFocusGroupsPatternTypeColon,
                     { u"Anna"_s, u"anna"_s },
                     { 1, 1 } },
        FinderCase { "SortedByName",
                     { u"Zoe: hi"_s, u"Anna: ho"_s },
                     VKTFocusGroupsPatternTypeColon,
                     { u"Anna"_s, u"Zoe"_s },
                     { 1, 1 } },
        FinderCase { "NeverAcrossParagraphs",
                     { u"Anna"_s, u": yes"_s },
                     VKTFocusGroupsPatternTypeColon,
                     {},
                     {} },
        // A paragraph separator or a CR LF inside a text block ends a paragraph as well.
        FinderCase { "ParagraphSeparatorSplits",
                     { u"Anna\u2029: yes"_s },
                     VKTFocusGroupsPatternTypeColon,
                     {},
                     {} },
        FinderCase { "ParagraphSeparatorBetweenTurns",
                     { u"Anna: yes\u2029Ben: no"_s },
                     VKTFocusGroupsPatternTypeColon,
                     { u"Anna"_s, u"Ben"_s },
                     { 1, 1 } },
        FinderCase { "CarriageReturnLineFeedSplits",
                     { u"Anna\r\n: yes"_s },
                     VKTFocusGroupsPatternTypeColon,
                     {},
                     {} },
        FinderCase { "LineSeparatorEndsAMark",
                     { u"Anna\u2028: yes"_s },
                     VKTFocusGroupsPatternTypeColon,
                     {},
                     {} },
        FinderCase { "ManySpeakers", manySpeakersParagraphs(), VKTFocusGroupsPatternTypeColon,
                     manySpeakersNames(), QList<qsizetype>(19, 2) + QList<qsizetype> { 3 } },
        // Other control characters end no line: the name rule cleans them away.
        FinderCase { "TabIsNoLineEnd",
                     { u"Anna\t: yes"_s },
                     VKTFocusGroupsPatternTypeColon,
                     { u"Anna"_s },
                     { 1 } },
        // Blanks before a colon clean to no name: no speaker.
        FinderCase { "BlankNames", { u"   : nothing"_s }, VKTFocusGroupsPatternTypeColon, {}, {} },
        // Long lines of a paragraph that no mark can leave (a line separator ends every mark)
        // are searched once, not from each of their positions until the engine gives up.
        FinderCase { "LongLinesBeforeLineSeparators",
                     { QString(4000, u'w') + u"\u2028Anna: yes\u2028"_s + QString(4000, u'w')
                       + u"\u2028Ben: no"_s },
                     VKTFocusGroupsPatternTypeColon,
                     { u"Anna"_s, u"Ben"_s },
                     { 1, 1 } },
        FinderCase { "ALongLineOfAtSignsBeforeALineSeparator",
                     { QString(4000, u'@') + u"\u2028@Ben: yes"_s },
                     VKTFocusGroupsPatternTypeAtColon,
                     { u"Ben"_s },
                     { 1 } },
        FinderCase { "AtSignsAfterTheLastColon",
                     { u"Anna: yes "_s + QString(4000, u'@'), u"@Ben: no"_s },
                     VKTFocusGroupsPatternTypeAtColon,
                     { u"Ben"_s },
                     { 1 } }),
    [](const auto &info) { return std::string(info.param.name); });

// A search given a shared cache reads the tables it holds (the cache's owner drops it when a
// table may have changed), but only while the project context holds no change: one its owner
// may not have seen yet, like a text replaced and not saved, is read from the store.
TEST_F(FocusGroups, ASharedCacheIsReadOnlyWhileTheProjectHoldsNoChange)
{
    const QString before = u"<html><body><p id=\"1\">Anna: Hello.</p></body></html>"_s;
    VKTDocument *document = textDocument(before);
    // Both stores are saved before the first search. With a change still pending in the project,
    // the search would leave the cache aside and never fill it.
    ASSERT_TRUE(stores.project()->save());
    ASSERT_TRUE(stores.library()->save());
    const auto cache = std::make_shared<VKTModel::ContextCache>();
    // Swaps the stored lookup table for one with another name in it. The name a search then
    // reports tells which table it read: the one in the cache or the one in the store.
    const auto replaceText = [&](const QString &name) {
        const QString html = u"<html><body><p id=\"1\">%1: Hello.</p></body></html>"_s.arg(name);
        document->medium()
            ->metadatumWithName(VKTMediumMetadatumNameTextLookupTable)
            ->setContentHandle(handleFor(archived(tableFor(html)), u"public.data"_s));
    };
    // As the pipeline runs it: in a child of the project context.
    const auto findWithCache = [&]() -> QStringList {
        // A new child context for each search, so nothing read by an earlier search lives on in
        // the reading context. Only the shared cache is carried over from one call to the next.
        const auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        child->setParentContext(LibraryTest::unowned(stores.project()));
        VKTModel::setLibraryManagedObjectContext(child.get(),
                                                 LibraryTest::unowned(stores.library()));
        const auto action = std::make_shared<VKTCreateFocusGroupsCodingAction>(
            QList<VKTDocument *> { document },
            VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeColon));
        // The cache must be handed over before the action is performed, since the search consults
        // it while it runs.
        action->setSharedCache(cache);
        VKTActionContext context;
        context.setLibraryContext(LibraryTest::unowned(stores.library()));
        context.setProjectContext(child);
        VKTProgressMonitor monitor;
        child->performAndWait(
            [&] { monitor.performBlock([&] { context.performAction(action); }); });
        // The marker "(none)" keeps a missing coding apart from a coding without speakers, which
        // would give an empty list.
        return action->coding() ? names(*action->coding()) : QStringList { u"(none)"_s };
    };

    EXPECT_EQ(findWithCache(), QStringList { u"Anna"_s });
    EXPECT_EQ(cache->count(), 1) << "the table is kept in the shared cache";
    // Saved behind the cache's back (its owner would have dropped it): the cached table is read.
    replaceText(u"Ben"_s);
    // Saving leaves the project without changes, so the cache may be used again. It still holds
    // the first table, and the next search therefore reports Anna although the store says Ben.
    ASSERT_TRUE(stores.project()->save());
    ASSERT_TRUE(stores.library()->save());
    EXPECT_EQ(findWithCache(), QStringList { u"Anna"_s }) << "read through the cache";
    // Not saved: the cache is left aside.
    replaceText(u"Chloe"_s);
    // The pending replacement makes the search go to the store, where it sees Chloe. The cache
    // itself keeps its old table during this.
    EXPECT_EQ(findWithCache(), QStringList { u"Chloe"_s });
    ASSERT_TRUE(stores.project()->save());
    ASSERT_TRUE(stores.library()->save());
    // After the save the project holds no change, so the search would read the old table again and
    // report Anna. Emptying the cache, as its owner would, forces a fresh read that gives Chloe.
    cache->removeAll();
    EXPECT_EQ(findWithCache(), QStringList { u"Chloe"_s });
}

// Searches through a shared cache, as the wizard runs them one after another, find what a search
// of the project context alone finds: the same speakers, hits and documents in the same order,
// with some tables cached and others not (a document added since), a document deleted since,
// one of another kind and one without turns.
TEST_F(FocusGroups, SearchesThroughASharedCacheFindWhatTheProjectHolds)
{
    VKTDocument *talk = transcript(
        { u"Zoë: Grüß dich: ja"_s, QString(), u"  Ben : no"_s, u"and more"_s, u"Ben: 10:30"_s });
    VKTDocument *quiet = transcript({ u"no turns"_s, QString(), u"at all"_s });
    VKTDocument *image = transcript({ u"Anna: hidden"_s });
    // The image has a text with a mark in it just like the others. Only its renderer type keeps
    // "Anna" out of the results.
    image->setRendererType(VKTRendererTypeImage);
    VKTDocument *gone = transcript({ u"Chloe: soon gone"_s });
    ASSERT_TRUE(stores.project()->save());
    ASSERT_TRUE(stores.library()->save());
    const Platform::RegularExpression pattern
        = VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeColon);
    const auto cache = std::make_shared<VKTModel::ContextCache>();
    // Each hit as the speaker's name, the document's place in the list searched and the range.
    const auto described = [](const VKTFocusGroupsCodingPointer &coding,
                              const QList<VKTDocument *> &documents) {
        QStringList lines;
        if (!coding)
            return QStringList { u"(none)"_s };
        for (const VKTFocusGroupsSpeaker &speaker : coding->speakers)
            for (const VKTFocusGroupsHit &hit : speaker.hits) {
                // Turns the object ID into a place in the searched list, which makes the expected
                // lines readable. An ID that is not in the list ends up as the list's size and so
                // matches no expected line.
                qsizetype at = 0;
                while (at < documents.size() && documents.at(at)->objectID() != hit.documentID)
                    ++at;
                // For example "Ben 1 20+6" is a hit for Ben in the second document of the list,
                // starting at offset 20 and 6 code units long.
                lines << u"%1 %2 %3+%4"_s.arg(speaker.name)
                             .arg(at)
                             .arg(hit.range.location)
                             .arg(hit.range.length);
            }
        for (const Platform::ObjectID &id : coding->documentIDs) {
            qsizetype at = 0;
            while (at < documents.size() && documents.at(at)->objectID() != id)
                ++at;
            lines << u"document %1"_s.arg(at);
        }
        return lines;
    };
    const auto findWithCache = [&](const QList<VKTDocument *> &documents) {
        const auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        // The child reads through the project context, so it sees the project's objects while its
        // own list of changes stays empty.
        child->setParentContext(LibraryTest::unowned(stores.project()));
        VKTModel::setLibraryManagedObjectContext(child.get(),
                                                 LibraryTest::unowned(stores.library()));
        const auto action = std::make_shared<VKTCreateFocusGroupsCodingAction>(documents, pattern);
        action->setSharedCache(cache);
        VKTActionContext context;
        context.setLibraryContext(LibraryTest::unowned(stores.library()));
        context.setProjectContext(child);
        VKTProgressMonitor monitor;
        child->performAndWait(
            [&] { monitor.performBlock([&] { context.performAction(action); }); });
        return action->coding();
    };

    const QList<VKTDocument *> first { quiet, talk, image, gone };
    // The empty paragraph is an empty line of the text; " 10" cleans to "10".
    const QStringList expected { u"10 1 44+3"_s,   u"Ben 1 20+6"_s,       u"Ben 1 40+3"_s,
                                 u"Chloe 3 0+5"_s, u"Grüß dich 1 4+10"_s, u"Zoë 1 0+3"_s,
                                 u"document 0"_s,  u"document 1"_s,       u"document 2"_s,
                                 u"document 3"_s };
    // The offsets follow from the joined text. The first paragraph has 18 characters and a line
    // end, the empty one adds only a line end, so the third starts at 20 and its mark "  Ben " is
    // 6 long. The last paragraph starts at 40, its colon is at 43, and " 10" covers 44 to 46.
    // Checking against literals here makes sure that the later comparisons do not just agree on
    // the same wrong result.
    ASSERT_EQ(described(find(first, pattern), first), expected) << "the project context alone";
    EXPECT_EQ(described(findWithCache(first), first), expected) << "the tables read";
    // The three are the tables of quiet, talk and gone. The image has none in the cache, as it is
    // not searched.
    EXPECT_EQ(cache->count(), 3) << "the text documents' tables are kept";
    EXPECT_EQ(described(findWithCache(first), first), expected) << "the tables from the cache";

    VKTDocument *added = transcript({ u"Dan: new"_s });
    // The medium is deleted along with its document. Both stores are saved next, so that the
    // project is free of changes and the following search through the cache really uses it.
    stores.project()->deleteObject(gone->medium());
    stores.project()->deleteObject(gone);
    Platform::Error error;
    ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    // New places: added is 0, talk is 1, gone is 2 and quiet is 3. The deleted document keeps its
    // place in the list but yields neither a hit nor a document line, which is why "document 2" is
    // absent below.
    const QList<VKTDocument *> second { added, talk, gone, quiet };
    const QStringList after = described(find(second, pattern), second);
    EXPECT_EQ(after,
              (QStringList { u"10 1 44+3"_s, u"Ben 1 20+6"_s, u"Ben 1 40+3"_s, u"Dan 0 0+3"_s,
                             u"Grüß dich 1 4+10"_s, u"Zoë 1 0+3"_s, u"document 0"_s,
                             u"document 1"_s, u"document 3"_s }));
    // This search mixes sources: talk and quiet have tables in the cache from before, while the
    // table of added has to be read now. The order of the results must not show the difference.
    EXPECT_EQ(described(findWithCache(second), second), after)
        << "a table read beside cached ones, a deleted document left out";
}

// Many documents looked up through a context between come along from it in batches: a search
// there finds what the project context alone finds, in the same order, whatever the list holds
// (documents added or deleted and not yet saved, one deleted and saved, one made in the reading
// context itself, documents given in or out of their order).
TEST_F(FocusGroups, DocumentsReadThroughAContextBetweenAreThoseOfTheProject)
{
    QList<VKTDocument *> saved;
    // Forty documents with one speaker each, from "Speaker 00" to "Speaker 39". Since no two share
    // a name, a lost or swapped document shows up in the speaker list.
    for (int each = 0; each < 40; ++each)
        saved.append(transcript({ u"Speaker %1: hello"_s.arg(each, 2, 10, QChar(u'0')) }));
    VKTDocument *gone = saved.at(30);
    ASSERT_TRUE(stores.library()->save());
    ASSERT_TRUE(stores.project()->save());
    // This deletion is saved, unlike those further down. The document is gone from the store
    // itself and not only from the context.
    stores.project()->deleteObject(gone->medium());
    stores.project()->deleteObject(gone);
    ASSERT_TRUE(stores.library()->save());
    ASSERT_TRUE(stores.project()->save());
    // Not saved: one more document, and two deleted.
    VKTDocument *added = transcript({ u"Added: hi"_s });
    // One document is deleted alone and the next together with its medium, to cover both forms of
    // a pending deletion. Nothing is saved after this, so the reading context has to learn of
    // these changes from its parent.
    stores.project()->deleteObject(saved.at(20));
    stores.project()->deleteObject(saved.at(21)->medium());
    stores.project()->deleteObject(saved.at(21));
    stores.project()->processPendingChanges();
    const Platform::RegularExpression pattern
        = VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeColon);

    // Describes documents by object ID rather than by their place in the list, since the places
    // differ between the shuffled and the ordered case.
    const auto described = [](const VKTFocusGroupsCodingPointer &coding) {
        if (!coding)
            return QStringList { u"(none)"_s };
        QStringList lines;
        for (const VKTFocusGroupsSpeaker &speaker : coding->speakers)
            for (const VKTFocusGroupsHit &hit : speaker.hits)
                lines << u"%1 %2 %3"_s.arg(speaker.name, hit.documentID.debugDescription())
                             .arg(hit.range.location);
        for (const Platform::ObjectID &id : coding->documentIDs)
            lines << id.debugDescription();
        return lines;
    };
    // The two flags pick how the list is arranged and whether it ends with a document that exists
    // only in the reading context.
    struct Case
    {
        const char *name;
        bool shuffled;
        bool madeInReader;
    };
    const QList<Case> cases {
        { "in their order", false, false },
        { "out of their order", true, false },
        { "with one made in the reading context", false, true },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        QList<VKTDocument *> documents = saved;
        // The unsaved document is put among the saved ones, so that a run of stored documents is
        // broken by one the store does not know.
        documents.insert(10, added);
        // The fixed seed gives the same order in each run of the same build, so a failure can be
        // repeated.
        if (row.shuffled)
            std::shuffle(documents.begin(), documents.end(), std::mt19937(85));
        const auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        child->setParentContext(LibraryTest::unowned(stores.project()));
        VKTModel::setLibraryManagedObjectContext(child.get(),
                                                 LibraryTest::unowned(stores.library()));
        // The expectation is taken from a search in the project context, before the reader's own
        // document joins the list. That document lives in the child only, so the project context
        // cannot be asked about it.
        QStringList expected = described(find(documents, pattern));
        VKTDocument *own = nullptr;
        if (row.madeInReader) {
            child->performAndWait([&] {
                // Inserted on the child's own queue, as its concurrency type requires. It is given
                // a renderer type but no text, so it adds no speaker and no hit.
                own = VKTDocument::insertInManagedObjectContext(child.get());
                own->setRendererType(VKTRendererTypeText);
            });
            documents.append(own);
            // The description ends with the document IDs in list order. As the new document is
            // appended last to the list, its ID is also the last expected line.
            expected.append(own->objectID().debugDescription());
        }
        const auto action = std::make_shared<VKTCreateFocusGroupsCodingAction>(documents, pattern);
        VKTActionContext context;
        context.setLibraryContext(LibraryTest::unowned(stores.library()));
        context.setProjectContext(child);
        VKTProgressMonitor monitor;
        child->performAndWait(
            [&] { monitor.performBlock([&] { context.performAction(action); }); });
        EXPECT_EQ(described(action->coding()), expected);
        // The list has 41 documents, the forty saved ones and the added one. One was deleted and
        // saved and two are deleted without a save, which leaves 38, or 39 with the document made
        // in the reader.
        EXPECT_EQ(action->coding()->documentIDs.size(), 38 + (row.madeInReader ? 1 : 0));
    }
}

// Any unsaved change of the project (made, changed or deleted) leaves the shared cache aside,
// also for a search that reads the project through a context between.
TEST_F(FocusGroups, AnUnsavedChangeOfAnyAncestorLeavesTheSharedCacheAside)
{
    // The code that two of the cases below rename and delete. It is saved at the start of the
    // first round, so that later changes to it are changes of a stored object.
    auto *saved = VKTTag::insertInManagedObjectContext(stores.project());
    saved->setName(u"Saved"_s);
    // As the table is replaced directly, the name found shows whether a search read the cache or
    // the store.
    const auto setText = [&](VKTDocument *document, const QString &name) {
        const QString html = u"<html><body><p id=\"1\">%1: Hello.</p></body></html>"_s.arg(name);
        document->medium()
            ->metadatumWithName(VKTMediumMetadatumNameTextLookupTable)
            ->setContentHandle(handleFor(archived(tableFor(html)), u"public.data"_s));
    };
    // Makes a private-queue child of whatever parent it is given, so that chains of one or two
    // contexts can be built from the same code.
    const auto child = [&](const std::shared_ptr<Platform::ManagedObjectContext> &parent) {
        const auto made = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        made->setParentContext(parent);
        VKTModel::setLibraryManagedObjectContext(made.get(),
                                                 LibraryTest::unowned(stores.library()));
        return made;
    };
    const auto findIn
        = [&](const std::shared_ptr<VKTManagedObjectContext> &context, VKTDocument *document,
              const std::shared_ptr<VKTModel::ContextCache> &cache) {
              const auto action = std::make_shared<VKTCreateFocusGroupsCodingAction>(
                  QList<VKTDocument *> { document },
                  VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeColon));
              action->setSharedCache(cache);
              VKTActionContext actionContext;
              actionContext.setLibraryContext(LibraryTest::unowned(stores.library()));
              actionContext.setProjectContext(context);
              VKTProgressMonitor monitor;
              context->performAndWait(
                  [&] { monitor.performBlock([&] { actionContext.performAction(action); }); });
              return action->coding() ? names(*action->coding()) : QStringList { u"(none)"_s };
          };
    // Each case changes only a code and leaves the searched document alone. That shows that any
    // pending change in the project counts, not just one to the text being read.
    struct Case
    {
        const char *change;
        std::function<void()> make;
    };
    const QList<Case> changes {
        { "a code made", [&] { VKTTag::insertInManagedObjectContext(stores.project()); } },
        { "a code renamed", [&] { saved->setName(u"Renamed"_s); } },
        { "a code deleted", [&] { stores.project()->deleteObject(saved); } },
    };
    // Three changes, each read directly from a child of the project and then through a further
    // context, make six rounds. Each has its own document and its own empty cache.
    for (const bool between : { false, true }) {
        for (const Case &row : changes) {
            SCOPED_TRACE(std::string(row.change)
                         + (between ? ", read through a context between" : ""));
            VKTDocument *document
                = textDocument(u"<html><body><p id=\"1\">Anna: Hello.</p></body></html>"_s);
            ASSERT_TRUE(stores.project()->save());
            ASSERT_TRUE(stores.library()->save());
            const auto cache = std::make_shared<VKTModel::ContextCache>();
            // A context between (unchanged itself) is kept alive as long as the reader.
            std::shared_ptr<VKTManagedObjectContext> middle;
            // Without a context between, the reader's parent is the project itself. With one, the
            // parent is middle, which holds no change, so a check of the direct parent alone would
            // miss the project's pending change.
            const auto reader = [&] {
                middle = child(LibraryTest::unowned(stores.project()));
                return between ? child(middle) : middle;
            };
            // Fills the new cache with the table that names Anna.
            ASSERT_EQ(findIn(reader(), document, cache), QStringList { u"Anna"_s });
            // Saved behind the cache's back: only a read through the cache still finds Anna.
            setText(document, u"Ben"_s);
            ASSERT_TRUE(stores.project()->save());
            ASSERT_TRUE(stores.library()->save());
            // A control step: it shows that the cache is still being read after the save. Without
            // it, finding Ben below could simply mean that the cache was never used.
            ASSERT_EQ(findIn(reader(), document, cache), QStringList { u"Anna"_s });
            row.make();
            // The only difference from the search before is the pending change, so reading Ben
            // from the store must be due to it.
            EXPECT_EQ(findIn(reader(), document, cache), QStringList { u"Ben"_s });
            // Takes the unsaved change back: the new code disappears, the old name returns and the
            // deleted code is there again. The next round depends on this, as it starts with a
            // save and may use the same code.
            stores.project()->rollback();
        }
    }
}

// Cleaning applies to the speaker's name but not to the hit's range. "  Anna : no" counts for the
// speaker Anna, while its range covers the 7 characters from the leading blanks up to the colon.
TEST_F(FocusGroups, AHitCoversTheNameAsWritten)
{
    VKTDocument *document = transcript({ u"Anna: Yes."_s, u"  Anna : no"_s });
    const VKTFocusGroupsCodingPointer coding
        = find({ document }, VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeColon));
    ASSERT_TRUE(coding);
    ASSERT_EQ(coding->speakers.size(), 1);
    const QList<VKTFocusGroupsHit> &hits = coding->speakers.first().hits;
    ASSERT_EQ(hits.size(), 2);
    const QString text = textOf(document);
    EXPECT_EQ(text.mid(hits[0].range.location, hits[0].range.length), u"Anna"_s);
    EXPECT_EQ(text.mid(hits[1].range.location, hits[1].range.length), u"  Anna "_s);
    EXPECT_EQ(hits[0].documentID, document->objectID());
}

// With no group in the pattern the whole match is the name, so the colon belongs to it and the
// speaker is called "Anna:".
TEST_F(FocusGroups, ACustomPatternWithoutGroupNamesByTheWholeMatch)
{
    const VKTFocusGroupsCodingPointer coding
        = find({ transcript({ u"Anna: yes"_s }) }, Platform::RegularExpression(u"\\w+:"_s));
    ASSERT_TRUE(coding);
    EXPECT_EQ(names(*coding), QStringList { u"Anna:"_s });
}

// The text has a speaker in it, so a null coding here comes from the cancelling and not from an
// empty result. find() also checks that the action reports no change.
TEST_F(FocusGroups, ACancelledSearchGivesNoCoding)
{
    EXPECT_FALSE(find({ transcript({ u"Anna: yes"_s }) },
                      VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeColon), true));
}

// Covers the whole path from search to stored codes, and then a second run on the saved result.
// The opening "Welcome everyone" comes before the first mark and so belongs to no turn.
TEST_F(FocusGroups, TurnsRunToTheNextMarkedParagraph)
{
    VKTDocument *document
        = transcript({ u"Welcome everyone"_s, u"Anna: I think so."_s, u"And more."_s,
                       u"Ben: Not me."_s, u"Anna: Ben: Both of us."_s });
    VKTFocusGroupsCodingPointer coding
        = find({ document }, VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeColon));
    ASSERT_TRUE(coding);
    ASSERT_EQ(names(*coding), QStringList({ u"Anna"_s, u"Ben"_s }));

    VKTActionResultPtr result;
    const auto action = code(coding, result);
    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(undoName, u"Focus Group Coding"_s);
    // A coding is one link between a code and a quotation. The first two turns give one each, and
    // the last paragraph has a single quotation linked to both Anna and Ben, so three quotations
    // carry four codings.
    EXPECT_EQ(action->numberOfCodings(), 4u);
    EXPECT_EQ(action->numberOfSpeakers(), 2u);
    EXPECT_EQ(action->numberOfDocuments(), 1u);
    EXPECT_EQ(action->metricMeasurements().value(u"NumTagQuotationLinks"_s).toULongLong(), 4u);

    const QList<VKTQuotation *> quotations = quotationsOf(document);
    ASSERT_EQ(quotations.size(), 3);
    // A turn starts with its mark, so the quoted text includes the speaker's name, and it takes in
    // the unmarked paragraph that follows.
    EXPECT_EQ(quoted(document, quotations[0]), u"Anna: I think so.\nAnd more."_s);
    EXPECT_EQ(codesOf(quotations[0]), QStringList { u"Anna"_s });
    EXPECT_EQ(quoted(document, quotations[1]), u"Ben: Not me."_s);
    EXPECT_EQ(codesOf(quotations[1]), QStringList { u"Ben"_s });
    EXPECT_EQ(codesOf(quotations[2]), QStringList({ u"Anna"_s, u"Ben"_s }));

    // The loop keeps the last group it meets. That there is only one is checked by the count at
    // the end of the test.
    VKTEntityGroup *group = nullptr;
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*stores.project(), VKTEntityGroup::entityName()))
        group = dynamic_cast<VKTEntityGroup *>(object);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->name(), u"Focus Group Coding"_s);
    EXPECT_EQ(group->includedTags().size(), 2);

    // A second run, after the first was saved, reuses codes, group and quotations and makes no
    // coding.
    Platform::Error error;
    // The second run has to find the codes, the group and the quotations as saved objects, not
    // just as pending inserts of the first run.
    ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    // Counted before the second run, so that the comparison afterwards shows whether it made a
    // code of the same name twice.
    const qint64 codes
        = Platform::ObjectStoreConvenience::countOf(*stores.project(), VKTTag::entityName());
    const auto again = code(coding, result);
    // Only completion is asserted here. The zero codings and the unchanged numbers of quotations,
    // codes and groups show that the run added nothing.
    ASSERT_TRUE(result->hasCompleted()) << result->description().toStdString();
    EXPECT_EQ(again->numberOfCodings(), 0u);
    EXPECT_EQ(quotationsOf(document).size(), 3);
    EXPECT_EQ(Platform::ObjectStoreConvenience::countOf(*stores.project(), VKTTag::entityName()),
              codes);
    EXPECT_EQ(
        Platform::ObjectStoreConvenience::countOf(*stores.project(), VKTEntityGroup::entityName()),
        1);
}

// Empty paragraphs neither join nor end a turn: one inside a turn leaves it whole, one before
// the next marker stays out of the turn before it.
TEST_F(FocusGroups, EmptyParagraphsNeitherJoinNorEndATurn)
{
    VKTDocument *document
        = transcript({ u"Anna: a"_s, u""_s, u"more"_s, u""_s, u"Ben: b"_s, u""_s });
    VKTFocusGroupsCodingPointer coding
        = find({ document }, VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeColon));
    ASSERT_TRUE(coding);

    VKTActionResultPtr result;
    const auto action = code(coding, result);
    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    const QList<VKTQuotation *> quotations = quotationsOf(document);
    ASSERT_EQ(quotations.size(), 2);
    // Splitting without empty parts leaves open how many line ends the empty paragraph contributes
    // to the quoted text. The next check then pins the end of the turn: the empty paragraph before
    // Ben's mark is not included.
    EXPECT_EQ(quoted(document, quotations[0]).split(u'\n', Qt::SkipEmptyParts),
              (QStringList { u"Anna: a"_s, u"more"_s }));
    EXPECT_TRUE(quoted(document, quotations[0]).endsWith(u"more"_s));
    // The empty paragraph after Ben's turn, at the end of the document, stays out of the quotation
    // as well.
    EXPECT_EQ(quoted(document, quotations[1]), u"Ben: b"_s);
    EXPECT_EQ(action->numberOfCodings(), 2u);
}

// Turns of one speaker apart from each other, with the speaker's hits handed over in any order
// (the wizard may rebuild them): each turn is found and coded alone.
TEST_F(FocusGroups, TurnsOfOneSpeakerApartWithHitsInAnyOrder)
{
    VKTDocument *document = transcript(
        { u"Anna: a"_s, u"Ben: b"_s, u"Anna: c"_s, u"tail"_s, u"Ben: d"_s, u"Anna: e"_s });
    VKTFocusGroupsCodingPointer coding
        = find({ document }, VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeColon));
    ASSERT_TRUE(coding);
    ASSERT_EQ(names(*coding), QStringList({ u"Anna"_s, u"Ben"_s }));
    // Anna's hits now run from the last turn to the first. Coding must not rely on the order of
    // hits within a speaker to find where a turn ends, since Ben's marks lie between them.
    std::reverse(coding->speakers[0].hits.begin(), coding->speakers[0].hits.end());

    VKTActionResultPtr result;
    const auto action = code(coding, result);
    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    const QList<VKTQuotation *> quotations = quotationsOf(document);
    // Five marks give five turns. Turns of the same speaker are not merged across the other
    // speaker's, and "tail" belongs to the third one.
    ASSERT_EQ(quotations.size(), 5);
    const QStringList expected { u"Anna"_s, u"Ben"_s, u"Anna"_s, u"Ben"_s, u"Anna"_s };
    for (qsizetype i = 0; i < quotations.size(); ++i)
        EXPECT_EQ(codesOf(quotations[i]), QStringList { expected[i] }) << i;
    EXPECT_EQ(quoted(document, quotations[2]), u"Anna: c\ntail"_s);
    EXPECT_EQ(action->numberOfCodings(), 5u);
}

TEST_F(FocusGroups, SharedCodeNamesAndUnusedSpeakers)
{
    VKTDocument *document
        = transcript({ u"Anna: yes"_s, u"Ben: no"_s, u"Cleo: maybe"_s, u"Anna: Ben: both"_s });
    VKTDocument *silent = transcript({ u"Nobody speaks here"_s });
    VKTFocusGroupsCodingPointer coding = find(
        { document, silent }, VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeColon));
    ASSERT_TRUE(coding);
    ASSERT_EQ(names(*coding), QStringList({ u"Anna"_s, u"Ben"_s, u"Cleo"_s }));
    // Two speakers share a code name, so their turns all get the same code. The third speaker is
    // deselected below, and her mark then no longer ends a turn.
    coding->speakers[0].tagNames = { u"Talk"_s };
    coding->speakers[1].tagNames = { u"Talk"_s };
    coding->speakers[2].selected = false;

    VKTActionResultPtr result;
    const auto action = code(coding, result);
    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(action->numberOfSpeakers(), 2u);
    // The silent document is counted although it got no quotation: the number covers the documents
    // worked through, not just those with codes.
    EXPECT_EQ(action->numberOfDocuments(), 2u);
    EXPECT_TRUE(silent->layers().first()->quotations().isEmpty());
    const QList<VKTQuotation *> quotations = quotationsOf(document);
    // Cleo's paragraph joins Ben's turn: she is not coded.
    ASSERT_EQ(quotations.size(), 3);
    EXPECT_EQ(quoted(document, quotations[1]), u"Ben: no\nCleo: maybe"_s);
    for (VKTQuotation *quotation : quotations)
        EXPECT_EQ(codesOf(quotation), QStringList { u"Talk"_s });
    // The last paragraph is marked by both Anna and Ben, but both stand for the code Talk, so its
    // quotation gets a single link. That makes three codings rather than four.
    EXPECT_EQ(action->numberOfCodings(), 3u);
}

TEST_F(FocusGroups, NothingToCodeAndDocumentsGone)
{
    VKTDocument *document = transcript({ u"Anna: yes"_s });
    VKTFocusGroupsCodingPointer coding
        = find({ document }, VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeColon));
    ASSERT_TRUE(coding);
    // The speaker is still selected but has no code name left, so there is nothing to code. The
    // action must report no change and must not leave a code behind.
    coding->speakers[0].tagNames.clear();
    VKTActionResultPtr result;
    code(coding, result);
    EXPECT_TRUE(result->isUnchanged());
    EXPECT_EQ(Platform::ObjectStoreConvenience::countOf(*stores.project(), VKTTag::entityName()),
              0);

    coding->speakers[0].tagNames = { u"Anna"_s };
    // The document is deleted after the search, so the coding still refers to it by ID. The run
    // has to complete without it and count neither a document nor a coding.
    stores.project()->deleteObject(document);
    stores.project()->processPendingChanges();
    const auto action = code(coding, result);
    ASSERT_TRUE(result->hasCompleted()) << result->description().toStdString();
    EXPECT_EQ(action->numberOfDocuments(), 0u);
    EXPECT_EQ(action->numberOfCodings(), 0u);
}

TEST_F(FocusGroups, PDFTurnsGetPDFTextLocators)
{
    // QTemporaryDir removes the folder when it goes out of scope, so it is declared here to last
    // until the import has read the file.
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(u"Paper.pdf"_s);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(EditingActionsTest::pdfBytes(2));
    // Closing flushes the bytes to disk before the import opens the file by its path.
    out.close();
    Platform::Error error;
    ASSERT_TRUE(stores.library()->save(&error));
    ASSERT_TRUE(stores.project()->save(&error));
    const auto import = std::make_shared<VKTCreateDocumentsAction>(
        project, QList { QUrl::fromLocalFile(path) }, false);
    VKTActionContext importContext;
    VKTActionResultPtr imported;
    // The import runs on a thread of its own and writes to imported and importContext through
    // references. The join right after it makes those results safe to read without a lock.
    std::thread worker([&] { imported = perform(import, importContext); });
    worker.join();
    importContext.finishSuccessfully(imported->hasCompleted());
    ASSERT_TRUE(imported->isSuccess()) << imported->description().toStdString();
    VKTDocument *document = import->documents()->first();
    ASSERT_TRUE(document);

    // Only the group names the speaker and the digit lies outside it, so both matches belong to
    // the one speaker "Page" instead of making a speaker for each number.
    VKTFocusGroupsCodingPointer coding
        = find({ document }, Platform::RegularExpression(u"(Page) \\d"_s));
    ASSERT_TRUE(coding);
    ASSERT_EQ(names(*coding), QStringList { u"Page"_s });
    EXPECT_EQ(coding->speakers.first().hits.size(), 2);

    VKTActionResultPtr result;
    const auto action = code(coding, result);
    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    ASSERT_FALSE(document->layers().isEmpty());
    const QList<VKTQuotation *> quotations = document->layers().first()->quotations();
    // Without this check an empty list would let the loop below pass without testing a single
    // locator.
    ASSERT_FALSE(quotations.isEmpty());
    for (VKTQuotation *quotation : quotations)
        EXPECT_TRUE(std::dynamic_pointer_cast<const VKTPDFTextLocator>(quotation->locatorObject()));
    // There is one speaker with one code, so each quotation carries exactly one coding. Comparing
    // with the list's size avoids fixing how many quotations the turns are made of.
    EXPECT_EQ(action->numberOfCodings(), quint64(quotations.size()));
}

} // namespace

namespace {

// Transcripts a speaker pattern handles badly: no marks, one paragraph of a million characters
// without a colon, and custom patterns that match empty strings or the whole paragraph.
TEST_F(FocusGroups, HostileTranscriptsFinishAndFindWhatIsThere)
{
    // A million characters without a colon, used both as a paragraph with no mark at all and as a
    // very long turn after one.
    const QString huge(1'000'000, u'a');
    VKTDocument *plain = transcript({ u"no marks at all"_s, u"still none"_s });
    VKTDocument *oneLine = transcript({ huge });
    VKTDocument *longTurn = transcript({ u"Anna: "_s + huge });

    VKTFocusGroupsCodingPointer none = find(
        { plain, oneLine }, VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeColon));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->speakers.isEmpty());
    // Documents without a speaker are still part of the coding.
    EXPECT_EQ(none->documentIDs.size(), 2);

    VKTFocusGroupsCodingPointer anna
        = find({ longTurn }, VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeColon));
    ASSERT_TRUE(anna);
    ASSERT_EQ(names(*anna), QStringList { u"Anna"_s });

    // Empty matches are skipped, never looped on.
    VKTFocusGroupsCodingPointer empty = find({ plain }, Platform::RegularExpression(u"x*"_s));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->speakers.isEmpty());
    // The pattern matches "no" in both paragraphs, but its optional group takes no part in the
    // match. The name then counts as empty: there is no falling back to the whole match, as there
    // is for a pattern without any group.
    VKTFocusGroupsCodingPointer optional
        = find({ plain }, Platform::RegularExpression(u"(y)?no"_s));
    ASSERT_TRUE(optional);
    EXPECT_TRUE(optional->speakers.isEmpty());
    // A name longer than the name rule allows is cut, not refused.
    VKTFocusGroupsCodingPointer whole = find({ oneLine }, Platform::RegularExpression(u"^.*$"_s));
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->speakers.size(), 1);
    // Only the name is cut, to 1000 characters. The hit keeps the full range of a million, so it
    // still covers the whole text that matched.
    EXPECT_EQ(whole->speakers.first().name.size(), 1000);
    EXPECT_EQ(whole->speakers.first().hits.first().range.length, huge.size());

    VKTActionResultPtr result;
    const auto action = code(anna, result);
    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(action->numberOfCodings(), 1u);
    // The cut name must also be usable as a code name, so that such a speaker can be coded like
    // any other.
    const auto cut = code(whole, result);
    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(cut->numberOfCodings(), 1u);
}

} // namespace

namespace {

// Custom patterns: only the first group names the speaker, whatever it is called; the example
// the wizard offers; anchors and look-behinds see one paragraph; zero-length matches give
// nothing; a pattern that backtracks without end ends the search (with the engine's error, no
// coding) rather than hanging or passing over what the paragraph held.
struct CustomPatternCase
{
    // Used as the generated test's name, with the same limits on its characters as in the table of
    // the built-in patterns.
    const char *name;
    QString pattern;
    QStringList paragraphs;
    QStringList speakers;
    // Set only for rows where the engine is expected to give up. The list of speakers is not
    // compared then, since there is no coding to read it from.
    bool fails = false;
};

class CustomPatterns : public FocusGroups, public ::testing::WithParamInterface<CustomPatternCase>
{
};

TEST_P(CustomPatterns, FindTheSpeakersOrGiveUp)
{
    const CustomPatternCase &row = GetParam();
    const Platform::RegularExpression matcher(row.pattern);
    // Makes sure that the pattern compiles, so that a failure reported below comes from the
    // matching and not from a malformed pattern.
    ASSERT_TRUE(matcher.isValid());
    // The action is built here rather than through find(), because the test has to ask it whether
    // the matching failed and find() returns only the coding.
    const auto action = std::make_shared<VKTCreateFocusGroupsCodingAction>(
        QList { transcript(row.paragraphs) }, matcher);
    EXPECT_TRUE(perform(action)->isUnchanged());
    EXPECT_EQ(action->matchingFailed(), row.fails);
    // A failed search still reports no change, but gives no coding at all. Even the names found
    // before the failure are dropped.
    if (row.fails) {
        EXPECT_FALSE(action->coding());
        return;
    }
    ASSERT_TRUE(action->coding());
    EXPECT_EQ(names(*action->coding()), row.speakers);
}

// "Dr Anna: hello" gives "Dr", because the first group counts and not the one called code. In the
// offered example the character range also includes the colon, so the class first takes "Anna:"
// and then gives the colon back for the literal one to match. In the last row the forty letters
// can be split among the nested repeats in 2 to the power of 39 ways, and the exclamation mark
// makes each fail. The "aa" after it would match but is never reported.
INSTANTIATE_TEST_SUITE_P(
    Matching, CustomPatterns,
    ::testing::Values(CustomPatternCase { "OnlyTheFirstGroupCounts",
                                          u"(\\w+) (?<code>\\w+):"_s,
                                          { u"Dr Anna: hello"_s },
                                          { u"Dr"_s } },
                      CustomPatternCase { "TheOfferedExample",
                                          u"(?<code>([\\p{L}0-9!-~]+))\\:"_s,
                                          { u"Anna: hi"_s, u"B2: ok"_s },
                                          { u"Anna"_s, u"B2"_s } },
                      CustomPatternCase { "AnchorsAreTheParagraphsEnds",
                                          u"^(\\w+):"_s,
                                          { u"Anna: one"_s, u"x Ben: two"_s, u"Cleo:"_s },
                                          { u"Anna"_s, u"Cleo"_s } },
                      CustomPatternCase {
                          "ALoneAnchorFindsNothing", u"^"_s, { u"Anna: one"_s }, {} },
                      CustomPatternCase { "NoLookBehindIntoThePreviousParagraph",
                                          u"(?<=x\\n)(\\w+):"_s,
                                          { u"x"_s, u"Anna: one"_s },
                                          {} },
                      // Long turns after their marks are not searched from each position
                      // until the engine gives up: no match can lie where no colon is.
                      CustomPatternCase { "LazyNamesBeforeLongTurns",
                                          u"(.+?):"_s,
                                          { u"Anna: "_s + u"we talked "_s.repeated(500),
                                            u"Ben: "_s + u"we talked "_s.repeated(500) },
                                          { u"Anna"_s, u"Ben"_s } },
                      CustomPatternCase { "NamedGroupsBeforeLongTurns",
                                          u"(?<code>[^:]+)\\:"_s,
                                          { u"Anna: "_s + u"we talked "_s.repeated(500) },
                                          { u"Anna"_s } },
                      CustomPatternCase { "EndlessBacktrackingEndsTheSearch",
                                          u"^((a+)+)$"_s,
                                          { u"Anna"_s, QString(40, u'a') + u'!', u"aa"_s },
                                          {},
                                          true }),
    [](const auto &info) { return std::string(info.param.name); });

// A monitor that keeps the size of every task it was given and the units it was told of.
class CountingMonitor : public VKTProgressMonitor
{
public:
    // A task's announced size next to the units reported for it so far. The two are equal when the
    // task's progress ended exactly full.
    struct Task
    {
        quint64 size;
        quint64 done;
    };
    void beginTask(quint64 units) override
    {
        // The base class is called first in each override, so the monitor behaves as usual and the
        // lists only record what passes through.
        VKTProgressMonitor::beginTask(units);
        open.append({ units, 0 });
    }
    void updateTask(quint64 units) override
    {
        VKTProgressMonitor::updateTask(units);
        // Units reported while no task is open have nothing to be counted against and are left out
        // of the record.
        if (open.isEmpty())
            return;
        // Units count towards the innermost open task only. An outer task advances by its own
        // updates once the inner one has ended.
        open.last().done += units;
        // Once set, the flag stays set, so the test can look at it after the search instead of at
        // each update.
        overrun = overrun || open.last().done > open.last().size;
    }
    void endTask() override
    {
        VKTProgressMonitor::endTask();
        // Tasks end in the reverse order of their beginning, so the last open one is the one to
        // close.
        if (!open.isEmpty())
            closed.append(open.takeLast());
    }

    QList<Task> open;
    QList<Task> closed;
    bool overrun = false;
};

// However the documents read (an image, an empty transcript, one of many paragraphs, one of a
// single long line), the search's progress runs to its end and never beyond.
TEST_F(FocusGroups, ProgressEndsFullForEveryKindOfDocument)
{
    QStringList many;
    // Odd numbers are Anna's turns and even ones Ben's, so the marks alternate over all 300
    // paragraphs.
    for (int i = 0; i < 300; ++i)
        many.append(u"%1: turn %2"_s.arg(i % 2 ? u"Anna"_s : u"Ben"_s).arg(i));
    VKTDocument *image = transcript({ u"Ben: no"_s });
    // Ben is still among the names found below, but thanks to the long transcript: the mark in the
    // image is not searched.
    image->setRendererType(VKTRendererTypeImage);
    const QList<VKTDocument *> documents { image, transcript({}), transcript(many),
                                           transcript({ u"Anna: "_s + QString(5000, u'x') }) };
    stores.project()->processPendingChanges();
    const auto action = std::make_shared<VKTCreateFocusGroupsCodingAction>(
        documents, VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeColon));
    // The action is performed through the library helper rather than find(), because the test has
    // to pass in its own monitor and read it afterwards.
    CountingMonitor monitor;
    VKTActionContext context;
    EXPECT_TRUE(LibraryTest::performAction(stores, action, context, monitor)->isUnchanged());
    ASSERT_TRUE(action->coding());
    EXPECT_EQ(names(*action->coding()), QStringList({ u"Anna"_s, u"Ben"_s }));
    EXPECT_FALSE(monitor.overrun);
    // A task left open would mean that some path through the documents, such as the one for an
    // image, returned without ending what it had begun.
    EXPECT_TRUE(monitor.open.isEmpty());
    // Guards the loop below, which would pass without checking anything if no task had been
    // recorded.
    ASSERT_FALSE(monitor.closed.isEmpty());
    for (const CountingMonitor::Task &task : std::as_const(monitor.closed))
        EXPECT_EQ(task.done, task.size);
}

// Documents without a searched text (an image) are passed over without a word, and still named
// by the coding.
TEST_F(FocusGroups, AnImageDocumentIsSkippedSilently)
{
    VKTDocument *talk = transcript({ u"Anna: yes"_s });
    VKTDocument *image = transcript({ u"Ben: no"_s });
    // Both documents are built the same way, so the image's paragraph does contain a mark. The
    // renderer type alone decides that it is not searched.
    image->setRendererType(VKTRendererTypeImage);
    stores.project()->processPendingChanges();
    const VKTFocusGroupsCodingPointer coding = find(
        { image, talk }, VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeColon));
    ASSERT_TRUE(coding);
    EXPECT_EQ(names(*coding), QStringList { u"Anna"_s });
    // The IDs follow the order of the list that was passed in, with the skipped image in its place
    // at the front and not moved behind the searched document.
    EXPECT_EQ(coding->documentIDs,
              (QList<Platform::ObjectID> { image->objectID(), talk->objectID() }));
}

} // namespace
