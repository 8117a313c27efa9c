// Creating codes and quotations in an action context over saved stores, finished as a run does:
// a table of names against the stored codes (reuse in any letter case, the cleaned name, every
// name taken, a smart code's name, blanks, two names of one run equal in another case); the
// quotations' numbers, names, short texts and the reuse of stored locators; a zero-size locator
// that makes nothing; the usage facts of one quotation. Besides, two renames: a cancel between
// entities and a memo deleted before the run.

#include "EditingActions/VKTChangeDocumentNameAction.h"
#include "EditingActions/VKTChangeMemoNameAction.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "EditingActions/VKTCreateTagsAction.h"

#include "../Library/ContentActionFixture.h"

#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTImageRectLocator.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

class CreateEntities : public LibraryTest::ContentActionFixture
{
protected:
    // Inserts a code into the project's context without saving it; a test calls save() once its
    // codes are made. The query term is what makes a code smart.
    VKTTag *code(const QString &name, bool smart = false)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setName(name);
        tag->setProject(project);
        if (smart)
            tag->setQueryTerm(VKTQueryTerm::emptyTermInManagedObjectContext(stores.project()));
        return tag;
    }
    // The stored state the actions' maps are built from.
    void save()
    {
        Platform::Error error;
        // A failed ASSERT leaves only this helper, so the calling test itself goes on after a
        // failed save.
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
    }
    // Performs \a action and finishes it as the pipeline does.
    VKTActionResultPtr run(const VKTActionPtr &action, VKTActionContext &context)
    {
        VKTActionResultPtr result = perform(action, context);
        // The context is told whether the action completed, and the tests read the undo name only
        // after this. Runs that fail or change nothing are expected to leave that name empty.
        context.finishSuccessfully(result->hasCompleted());
        return result;
    }
    QStringList codeNames() const
    {
        QStringList names;
        for (Platform::ManagedObject *object :
             Store::findAll(*stores.project(), VKTTag::entityName()))
            names.append(static_cast<VKTTag *>(object)->name());
        // No order is asked of findAll(), so the names are sorted here. Plain QString order
        // compares code units and puts capitals before small letters: "Joy" comes before "anger",
        // and the expected lists have to be written that way.
        names.sort();
        return names;
    }
};

// handedBack has one entry for each given name, in the given order and the stored spelling: with
// "anger" stored, "Anger" and "Joy" give "anger" and "Joy". preexisting is 1 in that row, but 0
// where all names were taken and the run is Unchanged, and 0 where a name reuses a code of its own
// run. undoName quotes the name if one was given and says "Code(s)" for two, even if only one code
// came of them.
struct CodesCase
{
    // Becomes part of the GoogleTest name, so it has to be unique and made of letters, digits and
    // underscores.
    const char *name;
    QStringList stored;
    QStringList given;
    VKTActionResult::Type expected;
    QStringList handedBack;
    quint64 preexisting;
    QString undoName;
    QStringList codesAfter;
};

class CreateCodes : public CreateEntities, public ::testing::WithParamInterface<CodesCase>
{
};

TEST_P(CreateCodes, ReusesTakenNamesAndCreatesTheRest)
{
    const CodesCase &row = GetParam();
    for (const QString &name : row.stored)
        code(name);
    save();

    const auto action = std::make_shared<VKTCreateTagsAction>(project, row.given);
    VKTActionContext context;
    const VKTActionResultPtr result = run(action, context);

    ASSERT_EQ(result->type(), row.expected) << result->description().toStdString();
    QStringList handedBack;
    // After a failed run the list is expected to be empty, so this loop checks nothing and the
    // comparison with row.handedBack does the work.
    for (VKTTag *tag : action->tags()) {
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->managedObjectContext(), stores.project());
        handedBack.append(tag->name());
    }
    EXPECT_EQ(handedBack, row.handedBack);
    EXPECT_EQ(action->preexistingTagsCount(), row.preexisting);
    EXPECT_EQ(context.undoActionName(), row.undoName);
    EXPECT_EQ(codeNames(), row.codesAfter);
}

// Names are cleaned before they are compared: outer blanks, control characters and the zero-width
// space go, and a line break turns into a blank. When adding rows, mind that a \x escape takes in
// all hex digits that follow: "\x01y" ends before the y, but "\x01a" would be a single character.
// In BlanksRefused the good name "Hope" is not created either, since one blank name refuses the
// whole list.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateCodes,
    ::testing::Values(CodesCase { "OneTakenInOtherCase",
                                  { u"anger"_s },
                                  { u"Anger"_s, u"Joy"_s },
                                  VKTActionResult::Success,
                                  { u"anger"_s, u"Joy"_s },
                                  1,
                                  u"Create Code(s)"_s,
                                  { u"Joy"_s, u"anger"_s } },
                      CodesCase { "OneNameCleaned",
                                  {},
                                  { u"  Joy  "_s },
                                  VKTActionResult::Success,
                                  { u"Joy"_s },
                                  0,
                                  u"Create Code \"Joy\""_s,
                                  { u"Joy"_s } },
                      CodesCase { "AllTaken",
                                  { u"Joy"_s, u"Anger"_s },
                                  { u"joy"_s, u"Anger"_s },
                                  VKTActionResult::Unchanged,
                                  { u"Joy"_s, u"Anger"_s },
                                  0,
                                  QString(),
                                  { u"Anger"_s, u"Joy"_s } },
                      // Equal in another case only: one code, which the second name reuses.
                      CodesCase { "TwoNamesOfTheRunEqualIgnoringCase",
                                  {},
                                  { u"Joy"_s, u"joy"_s },
                                  VKTActionResult::Success,
                                  { u"Joy"_s, u"Joy"_s },
                                  0,
                                  u"Create Code(s)"_s,
                                  { u"Joy"_s } },
                      CodesCase { "ControlCharactersDroppedLineBreaksBlanked",
                                  {},
                                  { u"\x07Jo\x01y\nDay"_s },
                                  VKTActionResult::Success,
                                  { u"Joy Day"_s },
                                  0,
                                  u"Create Code \"Joy Day\""_s,
                                  { u"Joy Day"_s } },
                      CodesCase { "TwoNamesOfTheRunEqualAfterCleaning",
                                  {},
                                  { u"Joy"_s, u"Joy\u200B "_s },
                                  VKTActionResult::Success,
                                  { u"Joy"_s, u"Joy"_s },
                                  0,
                                  u"Create Code(s)"_s,
                                  { u"Joy"_s } },
                      CodesCase { "BlanksRefused",
                                  {},
                                  { u"Hope"_s, u" \t "_s },
                                  VKTActionResult::Failure,
                                  {},
                                  0,
                                  QString(),
                                  {} }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CreateEntities, ABlankNameFailsWith515AndKeepsTheCallersNames)
{
    save();
    const auto action
        = std::make_shared<VKTCreateTagsAction>(project, QStringList { u" Hope "_s, u"  "_s });
    VKTActionContext context;

    const VKTActionResultPtr result = run(action, context);

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 515));
    EXPECT_EQ(result->error().localizedDescription(), u"No code name given."_s);
    // Cleaning must not touch the action's own list: after the run it still holds " Hope " with
    // its blanks, as the caller gave it.
    EXPECT_EQ(action->tagNames(), (QStringList { u" Hope "_s, u"  "_s }));
}

TEST_F(CreateEntities, ASmartCodesNameHandsBackTheSmartCode)
{
    VKTTag *smart = code(u"Trust"_s, true);
    save();
    const auto action = std::make_shared<VKTCreateTagsAction>(project, QStringList { u"trust"_s });
    VKTActionContext context;

    // The lookup ignores letter case for smart codes too, so "trust" finds "Trust" and nothing is
    // created. The pointers can be compared because the code handed back lives in the context it
    // was inserted into.
    ASSERT_TRUE(run(action, context)->isUnchanged());
    ASSERT_EQ(action->tags().size(), 1);
    EXPECT_EQ(action->tags().first(), smart);
}

TEST_F(CreateEntities, CreatedCodesAreStampedWithTheCurrentUser)
{
    save();
    const auto action = std::make_shared<VKTCreateTagsAction>(project, QStringList { u"Hope"_s });
    VKTActionContext context;

    ASSERT_TRUE(run(action, context)->isSuccess());
    // value(0) gives null for an empty list, where first() would not be allowed, so the ASSERT can
    // report that case.
    VKTTag *hope = action->tags().value(0);
    ASSERT_TRUE(hope);
    EXPECT_EQ(hope->project(), project);
    EXPECT_EQ(hope->owner(), user);
    EXPECT_EQ(hope->creatingUser(), user);
    EXPECT_EQ(hope->modifyingUser(), user);
    EXPECT_TRUE(hope->creationDate().isValid());
    // The two dates must be equal, which is certain only if one time is taken and used for both;
    // two readings of the clock could differ.
    EXPECT_EQ(hope->creationDate(), hope->modificationDate());
    const QVariantMap measurements = action->metricMeasurements();
    EXPECT_EQ(measurements.value(u"ItemCount"_s).toInt(), 1);
    // The four letters of "Hope".
    EXPECT_EQ(measurements.value(u"NameLength"_s).toInt(), 4);
    EXPECT_EQ(measurements.value(u"PreexistingItemCount"_s).toInt(), 0);
    Platform::Error error;
    // A last save shows that the store accepts the new code as the action left it.
    EXPECT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
}

// ------------------------------------------------------------------------------------------
// Renames in an action context: what the pipeline's discarding relies on

TEST_F(CreateEntities, ACancelledRenameStopsAfterTheEntityAtHand)
{
    VKTDocument *first = textDocument(u"<p id=\"1\">One</p>"_s);
    VKTDocument *second = textDocument(u"<p id=\"1\">Two</p>"_s);
    save();
    const auto action
        = std::make_shared<VKTChangeDocumentNameAction>(QList { first, second }, u"Renamed"_s);
    VKTActionContext context;

    // The last argument asks for a cancelled run. perform() is called without run(), so the
    // context is not finished afterwards.
    const VKTActionResultPtr result = perform(action, context, true);

    EXPECT_TRUE(result->isCancelled());
    // "Interview 2" is the name the document had before the run; a rename going on past the cancel
    // would have made it "Renamed".
    EXPECT_EQ(second->name(), u"Interview 2"_s) << "no entity after the cancel is touched";
    EXPECT_TRUE(context.undoActionName().isEmpty());
}

TEST_F(CreateEntities, AMemoDeletedBeforeTheRunIsUnchanged)
{
    auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    memo->setName(u"Minutes"_s);
    save();
    // The action is made while the memo still exists, and the deletion is saved before the run.
    // The action then holds a memo that is gone and has to pass over it: the result is Unchanged,
    // not a failure.
    const auto action = std::make_shared<VKTChangeMemoNameAction>(QList { memo }, u"Notes"_s);
    stores.project()->deleteObject(memo);
    save();
    VKTActionContext context;

    EXPECT_TRUE(perform(action, context)->isUnchanged());
}

// ------------------------------------------------------------------------------------------
// Quotations

const QString html = u"<p id=\"1\">Hello brave new world</p>"_s;

TEST_F(CreateEntities, NewQuotationsAreNumberedOnFromTheLayersHighest)
{
    VKTDocument *document = textDocument(html);
    const auto table = tableFor(html);
    // Five quotations of one character at offsets 0 to 4 take the numbers 1 to 5, so the next two
    // must get 6 and 7.
    for (quint64 i = 0; i < 5; ++i)
        quotation(document, *textLocator(*table, i, 1));
    save();
    // Offset and length count in the text without its tags: "Hello" fills 0 to 4 and a blank is at
    // 5, so (6, 5) is "brave" and (12, 3) is "new".
    const QList<VKTLocatorPtr> locators { textLocator(*table, 6, 5), textLocator(*table, 12, 3) };
    // Names go with locators by position. The first name has a line break and trailing blanks and
    // comes out as "first line".
    const auto action = std::make_shared<VKTCreateQuotationsAction>(
        document->layers().first(), QStringList { u"first\nline  "_s, u"second"_s }, locators);
    VKTActionContext context;

    const VKTActionResultPtr result = run(action, context);

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    const QList<VKTQuotation *> made = action->quotations();
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made.at(0)->numberValue(), 6u);
    EXPECT_EQ(made.at(1)->numberValue(), 7u);
    EXPECT_EQ(made.at(0)->name(), u"first line"_s);
    EXPECT_EQ(made.at(0)->truncatedTextContent(), u"brave"_s);
    EXPECT_EQ(made.at(1)->truncatedTextContent(), u"new"_s);
    EXPECT_EQ(made.at(0)->creatingUser(), user);
    EXPECT_EQ(context.undoActionName(), u"Create Quotation(s)"_s);
    Platform::Error error;
    EXPECT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
}

// A new quotation is stamped with the current user of its document's project; a document
// without a project takes the context's project.
TEST_F(CreateEntities, NewQuotationsAreStampedWithTheUserOfTheDocumentsProject)
{
    struct ProjectCase
    {
        const char *name;
        bool anotherProject;
        bool withoutProject;
    };
    const QList<ProjectCase> cases {
        { "the context's project", false, false },
        { "another project", true, false },
        { "no project", false, true },
    };
    // A second project with a current user of its own, so that the stamp on a quotation tells
    // which project's user was taken.
    auto *other = VKTProject::insertInManagedObjectContext(stores.project());
    other->setName(u"Other"_s);
    auto *otherUser = VKTUser::insertInManagedObjectContext(stores.project());
    otherUser->setName(u"Guest"_s);
    other->setCurrentUser(otherUser);
    const auto table = tableFor(html);
    // A new document for each case: the locator is the same every time, and on a shared layer the
    // second run would find the first quotation stored, reuse it and create nothing.
    for (const ProjectCase &c : cases) {
        VKTDocument *document = textDocument(html);
        if (c.anotherProject)
            document->setProject(other);
        if (c.withoutProject)
            document->setProject(nullptr);
        save();
        const auto action = std::make_shared<VKTCreateQuotationsAction>(
            document->layers().first(), QList<VKTLocatorPtr> { textLocator(*table, 6, 5) });
        VKTActionContext context;

        const VKTActionResultPtr result = run(action, context);

        ASSERT_TRUE(result->isSuccess()) << c.name << ": " << result->description().toStdString();
        ASSERT_EQ(action->quotations().size(), 1) << c.name;
        EXPECT_EQ(action->quotations().first()->creatingUser(), c.anotherProject ? otherUser : user)
            << c.name;
    }
}

TEST_F(CreateEntities, StoredLocatorsAreReusedAndEqualNewOnesMakeTwo)
{
    VKTDocument *document = textDocument(html);
    const auto table = tableFor(html);
    VKTQuotation *stored = quotation(document, *textLocator(*table, 0, 5));
    save();
    VKTLayer *layer = document->layers().first();

    // The locator is equal to the stored one but a separate object, so it has to be matched by
    // value. The stored quotation itself comes back, not a copy.
    const auto reuse = std::make_shared<VKTCreateQuotationsAction>(
        layer, QList<VKTLocatorPtr> { textLocator(*table, 0, 5) });
    VKTActionContext first;
    ASSERT_TRUE(run(reuse, first)->isUnchanged());
    EXPECT_EQ(reuse->quotations(), QList<VKTQuotation *> { stored });
    EXPECT_TRUE(first.undoActionName().isEmpty()) << "nothing was performed";

    // Only stored quotations are reused. The two equal locators of this run do not count for each
    // other and make two quotations, unlike two equal code names, which share one code. The stored
    // quotation has number 1, so these get 2 and 3.
    const auto twice = std::make_shared<VKTCreateQuotationsAction>(
        layer, QList<VKTLocatorPtr> { textLocator(*table, 6, 5), textLocator(*table, 6, 5) });
    // A context of its own, since run() has already finished the first one.
    VKTActionContext second;
    ASSERT_TRUE(run(twice, second)->isSuccess());
    ASSERT_EQ(twice->quotations().size(), 2);
    EXPECT_NE(twice->quotations().at(0), twice->quotations().at(1));
    EXPECT_EQ(twice->quotations().at(1)->numberValue(), 3u);
}

TEST_F(CreateEntities, AZeroSizeLocatorFailsWith180AndMakesNothing)
{
    VKTDocument *document = textDocument(html);
    const auto table = tableFor(html);
    save();
    // The good locator comes first, so a run that created quotations as it went along would have
    // made one before reaching the zero length. The count of 0 below shows that nothing of it
    // stays.
    const auto action = std::make_shared<VKTCreateQuotationsAction>(
        document->layers().first(),
        QList<VKTLocatorPtr> { textLocator(*table, 0, 5), textLocator(*table, 6, 0) });
    VKTActionContext context;

    const VKTActionResultPtr result = run(action, context);

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 180));
    EXPECT_EQ(Store::countOf(*stores.project(), VKTQuotation::entityName()), 0);
    EXPECT_TRUE(action->quotations().isEmpty());
}

TEST_F(CreateEntities, AnImageQuotationHasNoShortText)
{
    // Put together by hand, because the fixture's textDocument() makes text documents; the image
    // renderer type goes with the image locator below.
    auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
    document->setNumberValue(1);
    document->setRendererType(VKTRendererTypeImage);
    document->setProject(project);
    auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
    layer->setDocument(document);
    save();
    const auto action = std::make_shared<VKTCreateQuotationsAction>(
        layer,
        QList<VKTLocatorPtr> {
            std::make_shared<VKTImageRectLocator>(0, Platform::Rect(10, 10, 40, 30)) });
    VKTActionContext context;

    ASSERT_TRUE(run(action, context)->isSuccess());
    VKTQuotation *made = action->quotations().value(0);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->numberValue(), 1u) << "a layer without quotations starts at 1";
    // QString tells a null string from an empty one; the short text must be unset here, not merely
    // blank.
    EXPECT_TRUE(made->truncatedTextContent().isNull());
    EXPECT_EQ(action->metricProperties().value(u"QuotationType"_s).toString(), u"Image"_s);
    EXPECT_EQ(action->metricMeasurements().value(u"QuotationLength"_s).toDouble(), 0.0);
}

TEST_F(CreateEntities, OneTextQuotationReportsItsKindAndLength)
{
    VKTDocument *document = textDocument(html);
    const auto table = tableFor(html);
    save();
    // Nine characters from offset 6 are "brave new": five letters, a blank and three letters. That
    // is the length reported below.
    const auto action = std::make_shared<VKTCreateQuotationsAction>(
        document->layers().first(), QList<VKTLocatorPtr> { textLocator(*table, 6, 9) });
    VKTActionContext context;

    ASSERT_TRUE(run(action, context)->isSuccess());
    EXPECT_EQ(action->metricProperties().value(u"QuotationType"_s).toString(), u"Text"_s);
    const QVariantMap measurements = action->metricMeasurements();
    EXPECT_EQ(measurements.value(u"QuotationLength"_s).toInt(), 9);
    EXPECT_EQ(measurements.value(u"ItemCount"_s).toInt(), 1);
}

} // namespace
