// Change detection. One base project holds an object of every compared kind; each case makes
// one edit in the store copy and names the changes it must give, so that every change type is
// found once, the nil/empty and nil/0 rules, comments compared as whole sets, members and
// colours new in the source, and the kinds that only ever report insertions are covered.

#include "MergeFixture.h"

#include "ModelKit/Model/VKTMemo.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTTimeLocator.h"

#include "TestSupport/TavrelTest.h"

using namespace MergeTest;

namespace {

// The fixture holds the objects that both parameterised suites and the plain tests below start
// from. GoogleTest builds a new fixture object for each test, so an edit made by one case is not
// seen by the next.
class MergeChanges : public MergeFixture
{
protected:
    // Everything set here before the final copy exists alike on both sides, so a comparison
    // without an edit gives an empty list. Values that a case later flips or moves are set
    // explicitly, such as frameX 10 or enabled true, so that the edit is the only difference.
    void SetUp() override
    {
        MergeFixture::SetUp();
        const QString html = u"<p id=\"1\">One two three four five six</p>"_s;
        // The table comes from the same HTML as the documents, and record() uses it again later,
        // so the text positions of the cases refer to this paragraph.
        table = tableFor(html);
        red = make(u"Color"_s);
        red->setValueForKey(u"name"_s, u"Red"_s);
        blue = make(u"Color"_s);
        blue->setValueForKey(u"name"_s, u"Blue"_s);
        code = named(u"Tag"_s, u"Coping"_s);
        code->setToOne(u"color"_s, red);
        other = named(u"Tag"_s, u"Trust"_s);
        blank = named(u"Tag"_s, QString());
        // Replaces the empty string passed to named() with a null value. The target name is then
        // nil, which NilNameAgainstEmptyName compares with an empty string in the copy.
        blank->setValueForKey(u"name"_s, QVariant());
        document = textDocument(html);
        // Both coordinates are set, but the Longitude case moves only the second: a difference in
        // one of them is enough for change type 6.
        document->setValueForKey(u"latitude"_s, 1.5);
        document->setValueForKey(u"longitude"_s, 2.5);
        second = textDocument(html);
        quote = quotation(document, *textLocator(*table, 0, 3));
        // This coding joins code and quote. CodingAdded joins other and quote instead, so its link
        // has no counterpart here and counts as new.
        link(u"TagQuotationLink"_s, code, quote);
        memo = named(u"Memo"_s, u"Notes"_s);
        memo->setValueForKey(u"contentHandleUUIDData"_s, handle('m'));
        relation = named(u"Relation"_s, u"is part of"_s);
        relation->setValueForKey(u"relationType"_s, 1);
        otherRelation = named(u"Relation"_s, u"contradicts"_s);
        otherRelation->setValueForKey(u"relationType"_s, 1);
        codeLink = link(u"TagTagLink"_s, code, other);
        codeLink->setToOne(u"relation"_s, relation);
        group = named(u"EntityGroup"_s, u"Core"_s);
        group->setValueForKey(u"itemEntityType"_s, 8);
        // Only code is a member. The group cases either add other to it or replace it with a tag
        // that exists in the source alone.
        group->addToMany(u"includedTags"_s, code);
        network = named(u"Network"_s, u"Map"_s);
        codeNode = node(u"TagNode"_s, network, code);
        codeNode->setValueForKey(u"frameX"_s, 10);
        list = wordList(u"English"_s);
        list->setValueForKey(u"type"_s, 1);
        // The qualified name is needed because the data member word hides the fixture's method of
        // the same name inside this class.
        word = MergeFixture::word(list, u"the"_s);
        word->setValueForKey(u"enabled"_s, true);
        word->setValueForKey(u"regularExpression"_s, false);
        transcript = named(u"SynchroList"_s, u"Transcript"_s);
        transcript->setToMany(u"documents"_s, { document, second });
        entry = make(u"SynchroListEntry"_s);
        entry->setToOne(u"synchroList"_s, transcript);
        // The entry's two positions, 0 to 3 and 4 to 7, differ from each other. The entry cases
        // move one of them to 8 to 11, a range neither uses, so types 8 and 9 can be told apart.
        entry->setValueForKey(u"locator1"_s, record(0, 3));
        entry->setValueForKey(u"locator2"_s, record(4, 3));
        // Two comments with different handles give other a real set to compare: one case alters a
        // member of it, another adds a third. The tag code has none, which covers the step from no
        // comment to one.
        comment(other, handle('1'));
        comment(other, handle('2'));
        // Has to stay last. An object or value set after the copy would be in the target only and
        // would show up as a difference in the cases.
        copyToSource();
    }

public:
    // What the cases' edits use.
    using MergeFixture::comment;
    using MergeFixture::freshUUID;
    using MergeFixture::handle;
    using MergeFixture::link;
    using MergeFixture::make;
    using MergeFixture::named;
    using MergeFixture::nodeInSource;
    using MergeFixture::source;
    using MergeFixture::stores;
    // Public way to the inherited inSource() for the case lambdas, which are not members of the
    // class. It takes an object of the target and gives its counterpart in the source store.
    Object *inSourceObject(Object *target) { return inSource(target); }
    QByteArray record(quint64 location, quint64 length) const
    {
        // The locator is a temporary owned by the smart pointer that textLocator() returns. It
        // lives until the end of this full expression, so the raw pointer is valid while the
        // record is made.
        return VKTLocatorDataTransformer::recordForLocator(
            textLocator(*table, location, length).get());
    }
    std::shared_ptr<VKTHTMLLookupTable> table;
    // These pointers, like those below, refer to the objects on the target side. A case that wants
    // to edit the copy must go through inSourceObject() or nodeInSource(); writing through the
    // pointer itself changes the target.
    Object *red = nullptr, *blue = nullptr, *code = nullptr, *other = nullptr, *blank = nullptr;
    VKTDocument *document = nullptr, *second = nullptr;
    VKTQuotation *quote = nullptr;
    Object *memo = nullptr, *relation = nullptr, *otherRelation = nullptr, *codeLink = nullptr;
    Object *group = nullptr, *network = nullptr, *codeNode = nullptr, *list = nullptr;
    Object *word = nullptr, *transcript = nullptr, *entry = nullptr;
};

// One row of the table: the edit to make and the complete list of changes it must give. An empty
// list states that the edit must not count as a change.
struct ChangeCase
{
    const char *name;
    std::function<void(MergeChanges &)> edit;
    // Each entry pairs an entity name with the number of the change type, 0 being an insertion.
    // Vectors compare in order, so a row with two entries must list them in the order changeList()
    // gives; the rows here have them by entity name.
    std::vector<ChangeEntry> expected;
};

// Adds only the parameter interface, because MergeChanges already brings in the GoogleTest base
// class. Deriving from TestWithParam as well would bring that base in twice.
class MergeChangeCases : public MergeChanges, public ::testing::WithParamInterface<ChangeCase>
{
};

TEST_P(MergeChangeCases, AnEditOfTheCopyGivesItsChanges)
{
    // The edit runs after SetUp() has made the copy and before the comparison, so it affects one
    // side only.
    GetParam().edit(*this);
    // An assertion rather than an expectation: after a failed comparison the list of changes would
    // say nothing about the edit.
    ASSERT_TRUE(compare()->isSuccess());
    EXPECT_EQ(changeList(), GetParam().expected);
}

// Sets one value on the source counterpart of a target object. Callers pass the target pointer,
// and the target itself stays as it was.
void setIn(MergeChanges &f, Object *target, const char *key, const QVariant &value)
{
    f.inSourceObject(target)->setValueForKey(QString::fromLatin1(key), value);
}

// The last argument turns each row's name into the suffix of the test name, so names must be
// unique within the table and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeChangeCases,
    ::testing::Values(
        ChangeCase { "NoEdit", [](MergeChanges &) {}, {} },
        ChangeCase { "CodeRenamed",
                     [](MergeChanges &f) { setIn(f, f.code, "name", u"Coping strategies"_s); },
                     { { u"Tag"_s, 2 } } },
        ChangeCase { "NilNameAgainstEmptyName",
                     [](MergeChanges &f) { setIn(f, f.blank, "name", QString(u""_s)); },
                     {} },
        ChangeCase { "NumberNilAgainstZero",
                     [](MergeChanges &f) {
                         // The one case that writes to both sides: the target gets 0 and the copy
                         // gets nil. Unlike nil and an empty string, these two count as different
                         // and give type 3.
                         f.document->setValueForKey(u"number"_s, 0);
                         setIn(f, f.document, "number", QVariant());
                     },
                     { { u"Document"_s, 3 } } },
        ChangeCase { "QuotationNumber",
                     [](MergeChanges &f) { setIn(f, f.quote, "number", 7); },
                     { { u"Quotation"_s, 3 } } },
        ChangeCase { "MemoContent",
                     [](MergeChanges &f) {
                         setIn(f, f.memo, "contentHandleUUIDData", MergeChanges::handle('n'));
                     },
                     { { u"Memo"_s, 4 } } },
        ChangeCase {
            "CommentAddedToACodeWithout",
            [](MergeChanges &f) { f.comment(f.inSourceObject(f.code), MergeChanges::handle('c')); },
            { { u"Tag"_s, 5 } } },
        ChangeCase { "CommentOnlyInTheTarget",
                     [](MergeChanges &f) { f.comment(f.code, MergeChanges::handle('c')); },
                     { { u"Tag"_s, 5 } } },
        ChangeCase { "OneOfTwoCommentsEdited",
                     [](MergeChanges &f) {
                         // Whichever of the two comments comes last, the sets differ afterwards in
                         // one handle. The expected result is a single change on the tag, not one
                         // for each comment.
                         Object *edited = f.inSourceObject(f.other)->toMany(u"comments"_s).last();
                         edited->setValueForKey(u"contentHandleUUIDData"_s,
                                                MergeChanges::handle('x'));
                     },
                     { { u"Tag"_s, 5 } } },
        ChangeCase { "ThirdCommentAdded",
                     [](MergeChanges &f) {
                         f.comment(f.inSourceObject(f.other), MergeChanges::handle('3'));
                     },
                     { { u"Tag"_s, 5 } } },
        ChangeCase { "Longitude",
                     [](MergeChanges &f) { setIn(f, f.document, "longitude", 3.5); },
                     { { u"Document"_s, 6 } } },
        ChangeCase { "QuotationPosition",
                     [](MergeChanges &f) { setIn(f, f.quote, "locator", f.record(4, 3)); },
                     { { u"Quotation"_s, 7 } } },
        ChangeCase { "EntryFirstPosition",
                     [](MergeChanges &f) { setIn(f, f.entry, "locator1", f.record(8, 3)); },
                     { { u"SynchroListEntry"_s, 8 } } },
        ChangeCase { "EntrySecondPosition",
                     [](MergeChanges &f) { setIn(f, f.entry, "locator2", f.record(8, 3)); },
                     { { u"SynchroListEntry"_s, 9 } } },
        ChangeCase { "CodeRecolored",
                     [](MergeChanges &f) {
                         // Both objects are taken from the source store, since a relationship has
                         // to stay within one store.
                         f.inSourceObject(f.code)->setToOne(u"color"_s, f.inSourceObject(f.blue));
                     },
                     { { u"Tag"_s, 10 } } },
        ChangeCase { "CodeGivenANewColor",
                     [](MergeChanges &f) {
                         // The colour is made in the source alone and other had no colour before,
                         // so two changes are due: the insertion of the colour and type 10 on the
                         // tag that now uses it.
                         Object *green = f.make(u"Color"_s, f.source.get());
                         green->setValueForKey(u"name"_s, u"Green"_s);
                         f.inSourceObject(f.other)->setToOne(u"color"_s, green);
                     },
                     { { u"Color"_s, 0 }, { u"Tag"_s, 10 } } },
        ChangeCase { "SmartCodeQuery",
                     [](MergeChanges &f) {
                         Object *term = f.make(u"QueryTerm"_s, f.source.get());
                         term->setValueForKey(u"maxDistance"_s, 2);
                         f.inSourceObject(f.other)->setToOne(u"queryTerm"_s, term);
                     },
                     { { u"Tag"_s, 11 } } },
        ChangeCase { "GroupMemberAdded",
                     [](MergeChanges &f) {
                         f.inSourceObject(f.group)->addToMany(u"includedTags"_s,
                                                              f.inSourceObject(f.other));
                     },
                     { { u"EntityGroup"_s, 12 } } },
        ChangeCase { "GroupMemberNewInTheSource",
                     [](MergeChanges &f) {
                         // The new tag replaces code as the only member. The group reports its
                         // changed members once, and the tag is reported separately as an
                         // insertion.
                         Object *fresh = f.named(u"Tag"_s, u"Hope"_s, f.source.get());
                         f.inSourceObject(f.group)->setToMany(u"includedTags"_s, { fresh });
                     },
                     { { u"EntityGroup"_s, 12 }, { u"Tag"_s, 0 } } },
        ChangeCase {
            "NodeMoved",
            [](MergeChanges &f) { f.nodeInSource(f.codeNode)->setValueForKey(u"frameX"_s, 20); },
            { { u"TagNode"_s, 13 } } },
        ChangeCase { "LinkRelation",
                     [](MergeChanges &f) {
                         f.inSourceObject(f.codeLink)
                             ->setToOne(u"relation"_s, f.inSourceObject(f.otherRelation));
                     },
                     { { u"TagTagLink"_s, 14 } } },
        ChangeCase { "RelationLayoutDirection",
                     [](MergeChanges &f) { setIn(f, f.relation, "layoutDirection", 2); },
                     { { u"Relation"_s, 16 } } },
        ChangeCase { "RelationLayoutDirectionNoneAsTheExchangeFileReadsIt",
                     [](MergeChanges &f) { setIn(f, f.relation, "layoutDirection", 1); },
                     {} },
        ChangeCase { "RelationLineStyle",
                     [](MergeChanges &f) { setIn(f, f.relation, "lineStyle", 1); },
                     { { u"Relation"_s, 17 } } },
        ChangeCase { "RelationLineWidth",
                     [](MergeChanges &f) { setIn(f, f.relation, "lineWidth", 3); },
                     { { u"Relation"_s, 18 } } },
        ChangeCase { "RelationShortName",
                     [](MergeChanges &f) { setIn(f, f.relation, "shortName", u"part"_s); },
                     { { u"Relation"_s, 19 } } },
        ChangeCase { "RelationSymbolicName",
                     [](MergeChanges &f) { setIn(f, f.relation, "symbolicName", u"<"_s); },
                     { { u"Relation"_s, 20 } } },
        ChangeCase { "RelationTransitive",
                     [](MergeChanges &f) { setIn(f, f.relation, "transitive", true); },
                     { { u"Relation"_s, 21 } } },
        ChangeCase { "WordListType",
                     [](MergeChanges &f) { setIn(f, f.list, "type", 2); },
                     { { u"WordList"_s, 22 } } },
        ChangeCase { "WordDisabled",
                     [](MergeChanges &f) { setIn(f, f.word, "enabled", false); },
                     { { u"Word"_s, 23 } } },
        ChangeCase { "WordText",
                     [](MergeChanges &f) { setIn(f, f.word, "text", u"a"_s); },
                     { { u"Word"_s, 24 } } },
        ChangeCase { "WordRegularExpression",
                     [](MergeChanges &f) { setIn(f, f.word, "regularExpression", true); },
                     { { u"Word"_s, 25 } } },
        ChangeCase { "WordComment",
                     [](MergeChanges &f) { setIn(f, f.word, "plainTextComment", u"article"_s); },
                     { { u"Word"_s, 26 } } },
        ChangeCase { "CodingAdded",
                     [](MergeChanges &f) {
                         f.link(u"TagQuotationLink"_s, f.inSourceObject(f.other),
                                f.inSourceObject(f.quote));
                     },
                     { { u"TagQuotationLink"_s, 0 } } },
        ChangeCase { "MemoLinkAdded",
                     [](MergeChanges &f) {
                         f.link(u"MemoTagLink"_s, f.inSourceObject(f.memo),
                                f.inSourceObject(f.code));
                     },
                     { { u"MemoTagLink"_s, 0 } } },
        ChangeCase { "CodingCreatedByAnotherUser",
                     [](MergeChanges &f) {
                         // The coding is looked up in the target and then mapped to its copy. Its
                         // creating user now differs, yet only the new user is expected in the
                         // list: a link between objects reports no change for its creator.
                         Object *coding = f.inSourceObject(
                             Store::findFirst(*f.stores.project(), u"TagQuotationLink"_s));
                         Object *coder = f.named(u"User"_s, u"Second"_s, f.source.get());
                         coder->setValueForKey(u"uuidData"_s, MergeChanges::freshUUID());
                         coding->setToOne(u"creatingUser"_s, coder);
                     },
                     { { u"User"_s, 0 } } }),
    [](const auto &info) { return std::string(info.param.name); });

// A copy merged in through the exchange archive holds areas with whole-number edges and time
// ranges in whole milliseconds: a position the archive writes alike is no change, one it writes
// otherwise is.
struct WrittenPositionCase
{
    // Both locators are built with the table of parameters, before any fixture exists, so they
    // must not depend on the project or its lookup table.
    const char *name;
    std::shared_ptr<VKTLocator> target, source;
    bool changed;
};

class MergeWrittenPositions : public MergeChanges,
                              public ::testing::WithParamInterface<WrittenPositionCase>
{
};

TEST_P(MergeWrittenPositions, ArePositionsAsTheArchiveWritesThem)
{
    // SetUp() has already copied the text position, so both sides are overwritten here: the target
    // with the exact position, the source with the one as it would come back from the archive.
    quote->setValueForKey(u"locator"_s,
                          VKTLocatorDataTransformer::recordForLocator(GetParam().target.get()));
    setIn(*this, quote, "locator",
          VKTLocatorDataTransformer::recordForLocator(GetParam().source.get()));
    ASSERT_TRUE(compare()->isSuccess());
    const std::vector<ChangeEntry> changed { { u"Quotation"_s, 7 } };
    // With changed false the list must be empty, so a position that differs only by rounding may
    // not leave any other change behind either.
    EXPECT_EQ(changeList(), GetParam().changed ? changed : std::vector<ChangeEntry>());
}

std::shared_ptr<VKTLocator> picture(double x, double y, double width, double height)
{
    return std::make_shared<VKTImageRectLocator>(0, Platform::Rect(x, y, width, height));
}

std::shared_ptr<VKTLocator> page(quint64 index, double x, double y, double width, double height)
{
    return std::make_shared<VKTPDFRectLocator>(index, Platform::Rect(x, y, width, height));
}

// Start and duration count in units of the timescale, by default ten thousandths of a second:
// 20634 is 2.0634 seconds. The second value is a length, not an end.
std::shared_ptr<VKTLocator> timeRange(qint64 start, qint64 duration, qint32 timescale = 10000)
{
    return std::make_shared<VKTTimeLocator>(
        Platform::MediaTimeRange(Platform::MediaTime::make(start, timescale),
                                 Platform::MediaTime::make(duration, timescale)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeWrittenPositions,
    ::testing::Values(
        // The photo's area of the study: 24.07, 29.63 to 116.67, 122.22 comes back as 24, 30
        // to 117, 122.
        WrittenPositionCase { "PictureAreaRounded", picture(24.074, 29.63, 92.593, 92.593),
                              picture(24, 30, 93, 92), false },
        WrittenPositionCase { "PictureAreaMoved", picture(24.074, 29.63, 92.593, 92.593),
                              picture(25, 30, 93, 92), true },
        WrittenPositionCase { "PDFAreaRounded", page(1, 77.55, 63.56, 277, 277.04),
                              page(1, 78, 64, 277, 277), false },
        WrittenPositionCase { "PDFAreaOnAnotherPage", page(1, 77.55, 63.56, 277, 277.04),
                              page(2, 78, 64, 277, 277), true },
        WrittenPositionCase { "PDFAreaAgainstPictureArea", page(0, 10, 10, 5, 5),
                              picture(10, 10, 5, 5), true },
        WrittenPositionCase { "TimeCutToMilliseconds", timeRange(20634, 179656),
                              timeRange(20630, 179660), false },
        WrittenPositionCase { "TimeOtherTimescale", timeRange(20634, 179656),
                              timeRange(2063, 17966, 1000), false },
        WrittenPositionCase { "TimeEndMoved", timeRange(20634, 179656), timeRange(20630, 179670),
                              true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MergeChanges, ChangesDescribeThemselvesByEntityObjectAndType)
{
    Object *fresh = named(u"Tag"_s, u"Hope"_s, source.get());
    // Lets the source store take in the new object before its ID is read for the expected texts.
    source->processPendingChanges();
    const QString id = fresh->objectID().uriRepresentation().toString();
    const QString targetID = code->objectID().uriRepresentation().toString();
    EXPECT_EQ(
        VKTObjectChange::insertionWithEntityDescription(&fresh->entity(), fresh)->description(),
        u"Added Tag(%1)"_s.arg(id));
    EXPECT_EQ(VKTObjectChange::deletionWithEntityDescription(&code->entity(), code)->description(),
              u"Deleted Tag(%1)"_s.arg(targetID));
    // The source object and the target object are deliberately different tags here, which shows
    // that the text carries the ID of the source object, followed by the type number.
    EXPECT_EQ(VKTObjectChange::changeWithEntityDescription(&fresh->entity(), fresh, code, 10)
                  ->description(),
              u"Changed Tag(%1).10"_s.arg(id));
}

TEST_F(MergeChanges, ValuesAndRelatedSetsCompareAsTheMergeNeeds)
{
    // The comparison comes first, as the checks on related sets below rely on knowing which source
    // object belongs to which target object.
    ASSERT_TRUE(compare()->isSuccess());
    EXPECT_FALSE(action->hasChangeForSourceValue(QVariant(), QString(u""_s)));
    EXPECT_TRUE(action->hasChangeForSourceValue(QVariant(), QString(u"x"_s)));
    // Nil equals an empty string but not the number 0, the same rule that NumberNilAgainstZero
    // checks through a whole comparison.
    EXPECT_TRUE(action->hasChangeForSourceValue(QVariant(), 0));
    EXPECT_FALSE(action->hasChangeForSourceValue(1, 1.0)) << "numbers by value";
    EXPECT_FALSE(action->hasChangeForSourceObjects({}, {}));
    EXPECT_TRUE(action->hasChangeForSourceObjects({ inSource(code) }, {}));
    // The two pointers differ, as each belongs to its own store. The sets still count as equal
    // because the objects are counterparts.
    EXPECT_FALSE(action->hasChangeForSourceObjects({ inSource(code) }, { code }));
    EXPECT_TRUE(action->hasChangeForSourceObjects({ inSource(code) }, { other }));
    EXPECT_FALSE(action->hasChangeInSourceQueryTerm(nullptr, nullptr));
    // QList compares in order, so the sequence of the types is checked along with their presence.
    // Among them, 3 is the number and 7 the position, as in the quotation cases above.
    EXPECT_EQ(action->possibleChangeTypesForEntityName(u"Quotation"_s),
              (QList<quint64> { 3, 2, 7, 5 }));
}

} // namespace
