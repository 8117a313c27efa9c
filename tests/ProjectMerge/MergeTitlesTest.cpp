// Change titles. The titles read only the objects a change names, so each case makes its two
// objects in one context: one title per change type, the insertion and deletion forms of every
// kind of object (links with both ends, nodes by what they show, layers untranslated), the
// object names, the headings of every result type and the headings of one object.

#include "MergeFixture.h"

#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Positions/VKTLocatorDataTransformer.h"

#include "TestSupport/TavrelTest.h"

using namespace MergeTest;

namespace {

// The table entries below are plain lambdas that receive a MergeTitles reference, not members of
// the fixture, so whatever they call has to be publicly accessible. That is why the helpers are
// public and why the using-declarations at the end of the class list the inherited ones again. A
// new case that calls another inherited helper may need its own using-declaration here.
class MergeTitles : public MergeFixture
{
public:
    void SetUp() override
    {
        // The base set-up has to come first, because the next line already uses stores. Assigning
        // action afterwards also means the tests work with the action built here, whatever the
        // base may have put into it.
        MergeFixture::SetUp();
        auto *proxy = VKTProjectProxy::insertInManagedObjectContext(stores.library());
        action = std::make_shared<VKTMergeProjectAction>(proxy);
    }
    // A change of \a type between two objects of \a entity, set up by \a prepare(source, target).
    VKTObjectChangePtr between(const QString &entity, quint64 type,
                               const std::function<void(Object *, Object *)> &prepare)
    {
        // The source is made before the target and prepare receives them in that order, as does
        // the change. The order matters for the expected texts, which read from the target's value
        // to the source's: a source of 5 and a target of 3 give "from 3 to 5".
        Object *sourceObject = make(entity);
        Object *targetObject = make(entity);
        prepare(sourceObject, targetObject);
        // Both objects come from the same entity name, so the source's entity description serves
        // for the pair. The change is built after prepare has run, so it starts from objects that
        // already hold their values.
        return VKTObjectChange::changeWithEntityDescription(&sourceObject->entity(), sourceObject,
                                                            targetObject, type);
    }
    VKTObjectChangePtr added(Object *object)
    {
        return VKTObjectChange::insertionWithEntityDescription(&object->entity(), object);
    }
    VKTObjectChangePtr deleted(Object *object)
    {
        return VKTObjectChange::deletionWithEntityDescription(&object->entity(), object);
    }
    // The change is dereferenced here, so the helpers and lambdas that produce one must not return
    // null.
    QString title(const VKTObjectChangePtr &change) { return action->titleForChange(*change); }

    using ContentActionFixture::textDocument;
    using MergeFixture::action;
    using MergeFixture::link;
    using MergeFixture::make;
    using MergeFixture::named;
    using MergeFixture::node;
    using MergeFixture::stores;
    using MergeFixture::word;
    using MergeFixture::wordList;
};

// One row of a title table. The change is stored as a function because googletest needs the rows
// before a test runs, when there is no fixture and no context to make objects in. The function is
// called later, with the running test as its argument.
struct TitleCase
{
    // Becomes the suffix of the test's name, so it must be unique within its instantiation and
    // contain only letters, digits or underscores.
    const char *name;
    std::function<VKTObjectChangePtr(MergeTitles &)> change;
    // An empty string stands for a change that has no title. QString compares a null and an empty
    // string as equal, so such a row accepts either.
    QString title;
};

// The parameter is added in a derived class so that MergeTitles itself stays usable with TEST_F,
// whose tests have no parameter to read.
class MergeTitleCases : public MergeTitles, public ::testing::WithParamInterface<TitleCase>
{
};

TEST_P(MergeTitleCases, TheChangeHasItsTitle)
{
    // The objects are made at this point, after SetUp, so stores and action are ready when the
    // row's function runs. Since the function gets this very test, the objects it makes and the
    // action that titles them belong to one fixture.
    EXPECT_EQ(title(GetParam().change(*this)), GetParam().title);
}

// A property change of \a entity with \a key set to \a sourceValue and \a targetValue.
std::function<VKTObjectChangePtr(MergeTitles &)> valueChange(const char *entity, quint64 type,
                                                             const char *key,
                                                             const QVariant &sourceValue,
                                                             const QVariant &targetValue)
{
    // The capture is by value because the returned function outlives this call: the two QVariant
    // arguments are temporaries in the table and would be gone by the time a test runs. For entity
    // and key only the pointers are copied, so callers must pass string literals or other text
    // that lives as long as the tests.
    return [=](MergeTitles &f) {
        return f.between(QString::fromLatin1(entity), type, [=](Object *s, Object *t) {
            // With a null key both objects stay as they were made, which suits the types whose
            // expected title is a fixed text. A key with an empty QVariant is a different case:
            // the empty value is written, and the title shows it as "".
            if (key) {
                s->setValueForKey(QString::fromLatin1(key), sourceValue);
                t->setValueForKey(QString::fromLatin1(key), targetValue);
            }
        });
    };
}

// A change of a to-one \a key between two new named objects of \a related.
std::function<VKTObjectChangePtr(MergeTitles &)> relatedChange(const char *entity, quint64 type,
                                                               const char *key, const char *related)
{
    return [=](MergeTitles &f) {
        // The fixture is captured by reference because googletest fixtures cannot be copied, which
        // a plain by-value capture would attempt. The reference cannot dangle, as between calls
        // this lambda before it returns. The other captures are the pointers to the literals.
        return f.between(QString::fromLatin1(entity), type, [=, &f](Object *s, Object *t) {
            // Blue goes to the source and Red to the target, so the rows using this helper expect
            // "from "Red" to "Blue"". Swapping the two names would reverse every such title.
            Object *sourceRelated = f.named(QString::fromLatin1(related), u"Blue"_s);
            Object *targetRelated = f.named(QString::fromLatin1(related), u"Red"_s);
            s->setToOne(QString::fromLatin1(key), sourceRelated);
            t->setToOne(QString::fromLatin1(key), targetRelated);
        });
    };
}

// The rows cover change types 2 to 26, and 27 checks that a number past the last titled type gives
// an empty title. For types 22, 23 and 25 the wording depends on the values and follows the
// source: a word list with source type 2 and target type 1 reads "Changed to Go List", and the
// reverse reads "Changed to Stop List". Those types therefore have two rows with the values
// exchanged. The numbers are written out, so renumbering the types means updating this table.
INSTANTIATE_TEST_SUITE_P(
    Types, MergeTitleCases,
    ::testing::Values(
        TitleCase { "Name", valueChange("Tag", 2, "name", u"Confidence"_s, u"Trust"_s),
                    u"Changed name from \"Trust\" to \"Confidence\""_s },
        TitleCase { "NameMissingInTarget",
                    valueChange("Tag", 2, "name", u"Confidence"_s, QVariant()),
                    u"Changed name from \"\" to \"Confidence\""_s },
        TitleCase { "Number", valueChange("Document", 3, "number", 5, 3),
                    u"Changed number from 3 to 5"_s },
        TitleCase { "Content", valueChange("Memo", 4, nullptr, {}, {}), u"Changed content"_s },
        TitleCase { "Comment", valueChange("Tag", 5, nullptr, {}, {}), u"Changed comment"_s },
        TitleCase { "GeoLocation", valueChange("Document", 6, nullptr, {}, {}),
                    u"Changed geo location"_s },
        TitleCase { "Locator", valueChange("Quotation", 7, nullptr, {}, {}),
                    u"Changed position"_s },
        TitleCase { "FirstLocator", valueChange("SynchroListEntry", 8, nullptr, {}, {}),
                    u"Changed primary position"_s },
        TitleCase { "SecondLocator", valueChange("SynchroListEntry", 9, nullptr, {}, {}),
                    u"Changed secondary position"_s },
        TitleCase { "Color", relatedChange("Tag", 10, "color", "Color"),
                    u"Changed color from \"Red\" to \"Blue\""_s },
        TitleCase { "Query", valueChange("Tag", 11, nullptr, {}, {}), u"Changed query"_s },
        TitleCase { "Members", valueChange("EntityGroup", 12, nullptr, {}, {}),
                    u"Changed members"_s },
        TitleCase { "NodeLayout", valueChange("TagNode", 13, nullptr, {}, {}),
                    u"Changed position"_s },
        TitleCase { "Relation", relatedChange("TagTagLink", 14, "relation", "Relation"),
                    u"Changed relation from \"Red\" to \"Blue\""_s },
        TitleCase { "Direction", valueChange("TagTagLink", 15, nullptr, {}, {}),
                    u"Changed direction"_s },
        TitleCase { "LayoutDirection", valueChange("Relation", 16, nullptr, {}, {}),
                    u"Changed layout direction"_s },
        TitleCase { "LineStyle", valueChange("Relation", 17, nullptr, {}, {}),
                    u"Changed line style"_s },
        TitleCase { "LineWidth", valueChange("Relation", 18, nullptr, {}, {}),
                    u"Changed line width"_s },
        TitleCase { "ShortName", valueChange("Relation", 19, "shortName", u"part"_s, u"of"_s),
                    u"Changed short name from \"of\" to \"part\""_s },
        TitleCase { "SymbolicName", valueChange("Relation", 20, "symbolicName", u"<"_s, QVariant()),
                    u"Changed symbolic name from \"\" to \"<\""_s },
        TitleCase { "FormalType", valueChange("Relation", 21, nullptr, {}, {}),
                    u"Changed formal type"_s },
        TitleCase { "ToGoList", valueChange("WordList", 22, "type", 2, 1),
                    u"Changed to Go List"_s },
        TitleCase { "ToStopList", valueChange("WordList", 22, "type", 1, 2),
                    u"Changed to Stop List"_s },
        TitleCase { "WordEnabled", valueChange("Word", 23, "enabled", true, false),
                    u"Enabled Word"_s },
        TitleCase { "WordDisabled", valueChange("Word", 23, "enabled", false, true),
                    u"Disabled Word"_s },
        TitleCase { "WordText", valueChange("Word", 24, "text", u"a"_s, u"the"_s),
                    u"Changed word from \"the\" to \"a\""_s },
        TitleCase { "ToRegularExpression",
                    valueChange("Word", 25, "regularExpression", true, false),
                    u"Changed to regular expression"_s },
        TitleCase { "ToWord", valueChange("Word", 25, "regularExpression", false, true),
                    u"Changed to word"_s },
        TitleCase { "WordComment", valueChange("Word", 26, "plainTextComment", u"new"_s, u"old"_s),
                    u"Changed comment from \"old\" to \"new\""_s },
        TitleCase { "TypeAboveTheTable", valueChange("Word", 27, nullptr, {}, {}), QString() }),
    [](const auto &info) { return std::string(info.param.name); });

// A second instantiation of the same test; its own prefix keeps its names apart from those of the
// first. The expected nouns are the ones shown to users, not the entity names: Tag appears as
// code, SynchroList as transcript and WordList as stop or go list.
INSTANTIATE_TEST_SUITE_P(
    Objects, MergeTitleCases,
    ::testing::Values(
        TitleCase { "AddedCode",
                    [](MergeTitles &f) { return f.added(f.named(u"Tag"_s, u"Trust"_s)); },
                    u"Added code \"Trust\""_s },
        TitleCase { "DeletedMemo",
                    [](MergeTitles &f) { return f.deleted(f.named(u"Memo"_s, u"Notes"_s)); },
                    u"Deleted memo \"Notes\""_s },
        TitleCase { "AddedDocument",
                    [](MergeTitles &f) {
                        Object *document = f.named(u"Document"_s, u"Interview"_s);
                        // The number is what puts "(3)" in front of the name, with no space before
                        // the opening quote.
                        document->setValueForKey(u"number"_s, 3);
                        return f.added(document);
                    },
                    u"Added document (3)\"Interview\""_s },
        TitleCase { "AddedCoding",
                    [](MergeTitles &f) {
                        VKTDocument *document = f.textDocument(u"<p id=\"1\">Hello</p>"_s);
                        Object *quotation = f.make(u"Quotation"_s);
                        // The layer is the only tie between the quotation and its document in this
                        // case. The document must therefore come with at least one layer, since
                        // first() has nothing to return from an empty list. In the expected
                        // "(1:5)" the 5 is the number set on the next line, while the 1 is not set
                        // here.
                        quotation->setToOne(u"layer"_s, document->layers().first());
                        quotation->setValueForKey(u"number"_s, 5);
                        quotation->setValueForKey(u"name"_s, u"Opening"_s);
                        // The ends are given in the order the title prints them, so the code
                        // stands left of the arrow and the quotation right. The link itself gets
                        // no name; its title is made from the labels of its two ends.
                        return f.added(f.link(u"TagQuotationLink"_s, f.named(u"Tag"_s, u"Trust"_s),
                                              quotation));
                    },
                    u"Added link \"Trust\" -> (1:5)\"Opening\""_s },
        TitleCase { "DeletedCodeLink",
                    [](MergeTitles &f) {
                        return f.deleted(f.link(u"TagTagLink"_s, f.named(u"Tag"_s, u"A"_s),
                                                f.named(u"Tag"_s, u"B"_s)));
                    },
                    u"Deleted link \"A\" -> \"B\""_s },
        TitleCase { "AddedNodeForDocument",
                    [](MergeTitles &f) {
                        Object *document = f.named(u"Document"_s, u"Interview"_s);
                        document->setValueForKey(u"number"_s, 3);
                        // The network is named "Map" only so that the node has somewhere to
                        // belong; the name must not turn up in the title, which describes the
                        // document the node shows, number included.
                        return f.added(
                            f.node(u"DocumentNode"_s, f.named(u"Network"_s, u"Map"_s), document));
                    },
                    u"Added node for document (3)\"Interview\""_s },
        TitleCase { "DeletedNodeForMemo",
                    [](MergeTitles &f) {
                        return f.deleted(f.node(u"MemoNode"_s, f.named(u"Network"_s, u"Map"_s),
                                                f.named(u"Memo"_s, u"Notes"_s)));
                    },
                    u"Deleted node for memo \"Notes\""_s },
        TitleCase { "AddedLayerUntranslated",
                    [](MergeTitles &f) { return f.added(f.named(u"Layer"_s, u"Coder 2"_s)); },
                    u"Added layer \"Coder 2\""_s },
        TitleCase { "AddedTranscript",
                    [](MergeTitles &f) { return f.added(f.named(u"SynchroList"_s, u"Session"_s)); },
                    u"Added transcript \"Session\""_s },
        TitleCase { "AddedColor",
                    [](MergeTitles &f) {
                        Object *color = f.make(u"Color"_s);
                        color->setValueForKey(u"name"_s, u"Red"_s);
                        return f.added(color);
                    },
                    u"Added color \"Red\""_s },
        TitleCase { "DeletedColor",
                    [](MergeTitles &f) {
                        Object *color = f.make(u"Color"_s);
                        color->setValueForKey(u"name"_s, u"Red"_s);
                        return f.deleted(color);
                    },
                    u"Deleted color \"Red\""_s },
        TitleCase { "AddedWordList",
                    [](MergeTitles &f) { return f.added(f.wordList(u"English"_s)); },
                    u"Added stop or go list \"English\""_s },
        TitleCase { "DeletedWord",
                    [](MergeTitles &f) { return f.deleted(f.word(nullptr, u"the"_s)); },
                    u"Deleted word \"the\""_s }),
    [](const auto &info) { return std::string(info.param.name); });

// A timestamp gets its name from a position in a document, so this case needs a chain of objects:
// the document in a list, an entry in that list, and a locator in the entry. It stands apart from
// the table because the expected text is computed from the action instead of being written out.
TEST_F(MergeTitles, ATimestampIsNamedByItsPrimaryPositionWithoutQuotes)
{
    VKTDocument *document = textDocument(u"<p id=\"1\">Hello brave new world</p>"_s);
    Object *list = named(u"SynchroList"_s, u"Session"_s);
    list->setToMany(u"documents"_s, { document });
    Object *entry = make(u"SynchroListEntry"_s);
    entry->setToOne(u"synchroList"_s, list);
    // The table is built from the same markup as the document above, so the two literals must be
    // kept equal for the locator to fit the text. Read as offset 6 and length 5, the numbers
    // select "brave" in "Hello brave new world".
    const auto locator = textLocator(*tableFor(u"<p id=\"1\">Hello brave new world</p>"_s), 6, 5);
    // The entry holds the locator in its record form, so it has to pass through the transformer
    // before it can be set as a value.
    entry->setValueForKey(u"locator1"_s,
                          VKTLocatorDataTransformer::recordForLocator(locator.get()));
    const QString name = action->nameOfEntity(entry);
    // Without this check the last comparison would prove little: an empty name would still match
    // "Added timestamp " followed by nothing. The exact format of the position is left open, so a
    // change to it does not break this test.
    EXPECT_FALSE(name.isEmpty());
    EXPECT_FALSE(name.contains(u'"'));
    EXPECT_EQ(title(added(entry)), u"Added timestamp "_s + name);
}

// One row of the heading table. Here the input is a plain value that needs no context, so it can
// be stored directly and not as a function.
struct HeadingCase
{
    const char *name;
    VKTResultType resultType;
    QString heading;
};

class MergeHeadingCases : public MergeTitles, public ::testing::WithParamInterface<HeadingCase>
{
};

TEST_P(MergeHeadingCases, TheKindHasItsHeading)
{
    // The count is 3 for all rows, which is where the "(3)" in the expected headings comes from.
    // The row with an empty heading shows that the count is not printed alone when the kind is
    // unknown.
    EXPECT_EQ(action->titleForResultType(GetParam().resultType, 3), GetParam().heading);
}

// The first number picks the kind, and one of the others refines it: the second for groups (11),
// the third for links (9) and the fourth for relations (10). For groups the second number is
// itself a kind, so (11, 3, 0, 0) gives "Document Groups" because 3 is Documents, while 6 falls
// back to plain "Groups". Link and relation headings are separate texts even for the same
// refinement: 3 gives "Codings" for links but "Code Quotation Relations" for relations. The last
// row uses 16, one past the highest kind with a heading.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MergeHeadingCases,
    ::testing::Values(
        HeadingCase { "Entity", VKTResultTypeMake(0, 0, 0, 0), u"Entity (3)"_s },
        HeadingCase { "Projects", VKTResultTypeMake(1, 0, 0, 0), u"Projects (3)"_s },
        HeadingCase { "Media", VKTResultTypeMake(2, 0, 0, 0), u"Media (3)"_s },
        HeadingCase { "Documents", VKTResultTypeMake(3, 0, 0, 0), u"Documents (3)"_s },
        HeadingCase { "Users", VKTResultTypeMake(4, 0, 0, 0), u"Users (3)"_s },
        HeadingCase { "Layers", VKTResultTypeMake(5, 0, 0, 0), u"Layers (3)"_s },
        HeadingCase { "Quotations", VKTResultTypeMake(6, 0, 0, 0), u"Quotations (3)"_s },
        HeadingCase { "Memos", VKTResultTypeMake(7, 0, 0, 0), u"Memos (3)"_s },
        HeadingCase { "Codes", VKTResultTypeMake(8, 0, 0, 0), u"Codes (3)"_s },
        HeadingCase { "Links", VKTResultTypeMake(9, 0, 0, 0), u"Links (3)"_s },
        HeadingCase { "CodeCodeLinks", VKTResultTypeMake(9, 0, 1, 0), u"Code Code Links (3)"_s },
        HeadingCase { "QuotationQuotationLinks", VKTResultTypeMake(9, 0, 2, 0),
                      u"Quotation Quotation Links (3)"_s },
        HeadingCase { "Codings", VKTResultTypeMake(9, 0, 3, 0), u"Codings (3)"_s },
        HeadingCase { "MemoCodeLinks", VKTResultTypeMake(9, 0, 5, 0), u"Memo Code Links (3)"_s },
        HeadingCase { "MemoQuotationLinks", VKTResultTypeMake(9, 0, 6, 0),
                      u"Quotation Memo Links (3)"_s },
        HeadingCase { "MemoMemoLinks", VKTResultTypeMake(9, 0, 7, 0), u"Memo Memo Links (3)"_s },
        HeadingCase { "Relations", VKTResultTypeMake(10, 0, 0, 0), u"Relations (3)"_s },
        HeadingCase { "CodeCodeRelations", VKTResultTypeMake(10, 0, 0, 1),
                      u"Code Code Relations (3)"_s },
        HeadingCase { "QuotationQuotationRelations", VKTResultTypeMake(10, 0, 0, 2),
                      u"Quotation Quotation Relations (3)"_s },
        HeadingCase { "CodeQuotationRelations", VKTResultTypeMake(10, 0, 0, 3),
                      u"Code Quotation Relations (3)"_s },
        HeadingCase { "MemoCodeRelations", VKTResultTypeMake(10, 0, 0, 5),
                      u"Memo Code Relations (3)"_s },
        HeadingCase { "MemoQuotationRelations", VKTResultTypeMake(10, 0, 0, 6),
                      u"Memo Quotation Relations (3)"_s },
        HeadingCase { "MemoMemoRelations", VKTResultTypeMake(10, 0, 0, 7),
                      u"Memo Memo Relations (3)"_s },
        HeadingCase { "DocumentGroups", VKTResultTypeMake(11, 3, 0, 0), u"Document Groups (3)"_s },
        HeadingCase { "UserGroups", VKTResultTypeMake(11, 4, 0, 0), u"User Groups (3)"_s },
        HeadingCase { "MemoGroups", VKTResultTypeMake(11, 7, 0, 0), u"Memo Groups (3)"_s },
        HeadingCase { "CodeGroups", VKTResultTypeMake(11, 8, 0, 0), u"Code Groups (3)"_s },
        HeadingCase { "NetworkGroups", VKTResultTypeMake(11, 12, 0, 0), u"Network Groups (3)"_s },
        HeadingCase { "OtherGroups", VKTResultTypeMake(11, 6, 0, 0), u"Groups (3)"_s },
        HeadingCase { "Networks", VKTResultTypeMake(12, 0, 0, 0), u"Networks (3)"_s },
        HeadingCase { "Queries", VKTResultTypeMake(13, 0, 0, 0), u"Queries (3)"_s },
        HeadingCase { "Transcripts", VKTResultTypeMake(14, 0, 0, 0), u"Transcripts (3)"_s },
        HeadingCase { "Timestamps", VKTResultTypeMake(15, 0, 0, 0), u"Timestamps (3)"_s },
        HeadingCase { "BeyondTheTable", VKTResultType { 16, 0, 0, 0 }, QString() }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MergeTitles, HeadingsOfOneObjectNameItAndIgnoreTheCount)
{
    Object *code = named(u"Tag"_s, u"Trust"_s);
    Object *list = wordList(u"English"_s);
    // The qualified call is needed because the new variable is already in scope in its own
    // initialiser, so a bare word would name the pointer and not the helper.
    Object *word = MergeFixture::word(nullptr, u"the"_s);
    EXPECT_EQ(action->titleForEntity(code, 1), u"Changed code \"Trust\""_s);
    // Two different counts must give the same text, in contrast to the headings of result types,
    // where the count is part of the heading.
    EXPECT_EQ(action->titleForEntity(code, 7), action->titleForEntity(code, 1));
    // The argument is the object the node shows, not a node: the code is passed straight in, and
    // only the method called makes the text say "node for".
    EXPECT_EQ(action->titleForNodeEntity(code, 2), u"Changed node for code \"Trust\""_s);
    EXPECT_EQ(action->titleForEntity(link(u"TagTagLink"_s, code, named(u"Tag"_s, u"Hope"_s)), 1),
              u"Changed link \"Trust\" -> \"Hope\""_s);
    // The helpers' results are held as Object pointers, so these two calls need a downcast.
    // static_cast makes no check at run time; it is valid only as long as wordList and word really
    // create objects of these classes.
    EXPECT_EQ(action->titleForWordList(static_cast<VKTWordList *>(list), 4),
              u"Changed stop or go list \"English\""_s);
    EXPECT_EQ(action->titleForWord(static_cast<VKTWord *>(word), 4), u"Changed word \"the\""_s);
}

} // namespace
