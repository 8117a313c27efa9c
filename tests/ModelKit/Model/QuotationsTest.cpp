// Quotations: the display rules (one table, from the name down to the last fallback), renaming
// from the display text, the sort order by document and number, the number check across
// documents, and the sorted link lists with the directed-link lists made from them (the same
// list object while nothing changed, a new order after a code is renamed).

#include "TestSupport/TavrelTest.h"

#include "../KeyPathRecorder.h"
#include "../ModelStores.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTModelErrors.h"
#include "ModelKit/Validation/VKTObjectUUIDMap.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UndoManager.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTTimeLocator.h"

#include <QCoreApplication>
#include <QTranslator>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Builds documents, layers and quotations by number for the tests below. It is a plain class and
// no GoogleTest fixture, so it can be a second base beside TestWithParam and can also be made as a
// local object inside a TEST body or a loop.
class QuotationsFixture
{
public:
    VKTManagedObjectContext *context() const { return stores.project(); }

    // Makes a document with one layer and files the layer under the document's number. A second
    // call with the same number would make another document and replace the entry, so quotation()
    // looks in the map first.
    VKTDocument *document(quint64 number)
    {
        VKTDocument *document = VKTDocument::insertInManagedObjectContext(context());
        document->setNumberValue(number);
        VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context());
        layer->setDocument(document);
        layers.insert(number, layer);
        return document;
    }

    // Makes the document on first use: quotation(3, 5) creates document 3 with its layer, then
    // quotation 5 in that layer. The number is not checked here, so asking twice for the same pair
    // yields two quotations with one number, which is how the tests below make a clash.
    VKTQuotation *quotation(quint64 documentNumber, quint64 number)
    {
        // Quotations of one document number must share one document. Without this look into the
        // map each call would make a new document, and two equal numbers would no longer meet in
        // the same one.
        if (!layers.contains(documentNumber))
            document(documentNumber);
        VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(context());
        quotation->setLayer(layers.value(documentNumber));
        quotation->setNumberValue(number);
        return quotation;
    }

    ModelKitTest::ModelStores stores;
    // Keyed by document number. Tests take a layer from here to move a quotation into another
    // document, or to hand its object ID to another context.
    QHash<quint64, VKTLayer *> layers;
};

// Turns seconds into a start and a duration in 600ths of a second. For 61.25 to 125.5 the start is
// 36750/600 and the duration 38550/600. The cast to qint64 drops any rest, so use times that are
// whole 600ths, as the cases here do.
VKTTimeLocator quotationTimeLocator(double start, double end)
{
    using Platform::MediaTime;
    return VKTTimeLocator(
        Platform::MediaTimeRange(MediaTime::make(qint64(start * 600), 600),
                                 MediaTime::make(qint64((end - start) * 600), 600)));
}

struct QuotationDisplayCase
{
    const char *name;
    std::function<void(VKTQuotation *)> prepare;
    QString expected;
};

// Takes its cases from GoogleTest and its objects from QuotationsFixture. Each case gets a new
// pair of both.
class DisplayName : public ::testing::TestWithParam<QuotationDisplayCase>, public QuotationsFixture
{
};

TEST_P(DisplayName, FollowsTheFirstRuleThatApplies)
{
    // The this-> is needed, because the local variable of the same name already hides the member
    // function in its own initializer. With document 3 and number 5 the last fallback reads
    // "Quotation 3:5", which tells a case that an earlier rule did not apply.
    VKTQuotation *quotation = this->quotation(3, 5);
    GetParam().prepare(quotation);
    EXPECT_EQ(quotation->displayName(), GetParam().expected);
}

// Taken from the locator's own formatting of the same latitude and longitude that the
// GeographicPosition case uses. That case therefore checks that this text is shown, not how the
// text is laid out.
const QString quotationGeoText
    = VKTGeoLocator::localizedDegreesMinutesSecondsStringForLatitude(52.5, -13.25);

INSTANTIATE_TEST_SUITE_P(
    Quotations, DisplayName,
    ::testing::Values(
        QuotationDisplayCase { "NameBeforeEverythingElse",
                               [](VKTQuotation *q) {
                                   // Name, excerpt and time range are all present, so the expected
                                   // text can come from the name only if it goes before the other
                                   // two.
                                   q->setName(u"Opening"_s);
                                   q->setTruncatedTextContent(u"some text"_s);
                                   const VKTTimeLocator time = quotationTimeLocator(0, 10);
                                   q->setLocatorObject(&time);
                               },
                               u"Opening"_s },
        QuotationDisplayCase {
            "ExcerptWithoutLineBreaksAndOuterBlanks",
            [](VKTQuotation *q) { q->setTruncatedTextContent(u"  first\nsecond  "_s); },
            u"first second"_s },
        QuotationDisplayCase { "TruncatedExcerptEndsInOneEllipsis",
                               [](VKTQuotation *q) {
                                   // The stored text ends in a blank, which has to go before the
                                   // ellipsis is added: the result is "it" followed directly by
                                   // the one character U+2026.
                                   q->setTruncatedTextContent(u"the start of it "_s);
                                   q->setTruncatedTextContentIsTruncatedValue(true);
                               },
                               u"the start of it\u2026"_s },
        // Excerpts with nothing to clean are shown as stored; one break or outer blank is
        // enough to clean them, wherever it sits and whatever its kind.
        QuotationDisplayCase { "CleanExcerptAsStored",
                               [](VKTQuotation *q) {
                                   // U+1F600 takes two UTF-16 units and stands both inside the
                                   // text and at its end, so cleaning that looks at single units
                                   // must not take half of a pair for a blank or a break.
                                   q->setTruncatedTextContent(
                                       u"plain \U0001F600 text \U0001F600"_s);
                               },
                               u"plain \U0001F600 text \U0001F600"_s },
        QuotationDisplayCase {
            "ExcerptWithOneInnerBreak",
            [](VKTQuotation *q) { q->setTruncatedTextContent(u"one\u2028two"_s); }, u"one two"_s },
        QuotationDisplayCase { "ExcerptWithOneLeadingBlank",
                               [](VKTQuotation *q) { q->setTruncatedTextContent(u"\tlead"_s); },
                               u"lead"_s },
        QuotationDisplayCase {
            "ExcerptWithOneTrailingBlank",
            [](VKTQuotation *q) { q->setTruncatedTextContent(u"trail\u00A0"_s); }, u"trail"_s },
        QuotationDisplayCase { "ExcerptOfBlanksOnly",
                               [](VKTQuotation *q) { q->setTruncatedTextContent(u" \n\t "_s); },
                               u"[empty quotation]"_s },
        QuotationDisplayCase { "EmptyNameFallsThrough",
                               [](VKTQuotation *q) {
                                   q->setName(u""_s);
                                   q->setTruncatedTextContent(u"text"_s);
                               },
                               u"text"_s },
        QuotationDisplayCase { "TimeWithinTheHour",
                               [](VKTQuotation *q) {
                                   // 61.25 seconds are 1 minute and 1.25 seconds, shown as
                                   // 01:01.25, and 125.5 seconds are 2 minutes and 5.5 seconds,
                                   // shown as 02:05.50. Seconds carry two decimals even when one
                                   // would do.
                                   const VKTTimeLocator time = quotationTimeLocator(61.25, 125.5);
                                   q->setLocatorObject(&time);
                               },
                               u"01:01.25 \u2013 02:05.50"_s },
        // Below one hour no time has hours to show.
        QuotationDisplayCase { "TimeEndingBelowOneHour",
                               [](VKTQuotation *q) {
                                   // 3599.5 seconds are 59 minutes and 59.5 seconds, half a second
                                   // short of the value where the hour appears.
                                   const VKTTimeLocator time = quotationTimeLocator(60, 3599.5);
                                   q->setLocatorObject(&time);
                               },
                               u"01:00.00 \u2013 59:59.50"_s },
        // An end of exactly one hour shows its hour, not "00:00.00".
        QuotationDisplayCase { "TimeEndingAtOneHour",
                               [](VKTQuotation *q) {
                                   const VKTTimeLocator time = quotationTimeLocator(0, 3600);
                                   q->setLocatorObject(&time);
                               },
                               u"00:00.00 \u2013 1:00:00.00"_s },
        // Past one hour the end shows its hours; the start, below one hour, has none to show.
        QuotationDisplayCase { "TimeEndingPastOneHour",
                               [](VKTQuotation *q) {
                                   const VKTTimeLocator time = quotationTimeLocator(0, 3600.5);
                                   q->setLocatorObject(&time);
                               },
                               u"00:00.00 \u2013 1:00:00.50"_s },
        QuotationDisplayCase { "GeographicPosition",
                               [](VKTQuotation *q) {
                                   const VKTGeoLocator geo(52.5, -13.25, 0, 0, 0, 0, 0);
                                   q->setLocatorObject(&geo);
                               },
                               quotationGeoText },
        QuotationDisplayCase { "DocumentAndNumber", [](VKTQuotation *) {}, u"Quotation 3:5"_s },
        QuotationDisplayCase { "BytesThatAreNoLocator",
                               [](VKTQuotation *q) { q->setLocator(QByteArray("not a record")); },
                               u"Quotation 3:5"_s },
        // Records that name no time range or position, or name one they cannot hold.
        QuotationDisplayCase { "ImageRectangle",
                               [](VKTQuotation *q) {
                                   // A well-formed record, but of a kind that offers neither a
                                   // time range nor a position, so the name falls through to
                                   // document and number.
                                   const VKTImageRectLocator rect(0, Platform::Rect(1, 2, 3, 4));
                                   q->setLocatorObject(&rect);
                               },
                               u"Quotation 3:5"_s },
        QuotationDisplayCase { "TimeRecordCutShort",
                               [](VKTQuotation *q) {
                                   // A good record is set first and then loses its last byte. Its
                                   // start still looks like a time range, so the length has to be
                                   // checked before the times are read.
                                   const VKTTimeLocator time = quotationTimeLocator(0, 10);
                                   q->setLocatorObject(&time);
                                   q->setLocator(q->locator().chopped(1));
                               },
                               u"Quotation 3:5"_s },
        QuotationDisplayCase { "TimeRecordOfAnotherVersion",
                               [](VKTQuotation *q) {
                                   const VKTTimeLocator time = quotationTimeLocator(0, 10);
                                   q->setLocatorObject(&time);
                                   // The record would show a time range if left alone. One byte
                                   // differs, and that byte has to be enough for the record to be
                                   // passed over.
                                   QByteArray record = q->locator();
                                   record[3] = 2;
                                   q->setLocator(record);
                               },
                               u"Quotation 3:5"_s },
        QuotationDisplayCase { "GeographicRecordCutToItsHeader",
                               [](VKTQuotation *q) {
                                   const VKTGeoLocator geo(52.5, -13.25, 0, 0, 0, 0, 0);
                                   q->setLocatorObject(&geo);
                                   // Five bytes remain of a good position record, too few for two
                                   // coordinates, so no position may be shown from it.
                                   q->setLocator(q->locator().left(5));
                               },
                               u"Quotation 3:5"_s }),
    [](const auto &info) { return std::string(info.param.name); });

// The names by number come in the language of the translations as they stand: one put in
// after a name was shown, and taken out again, changes the next name shown.
TEST(Quotations, NamesByNumberFollowTheTranslationsPutInAndTakenOut)
{
    // Answers for a single source text in a single context. For anything else it returns a null
    // string, which tells Qt that it has no translation, so other texts stay as they are. The
    // placeholders are kept in the answer, since document and number are filled in afterwards.
    class German final : public QTranslator
    {
    public:
        QString translate(const char *context, const char *sourceText, const char *,
                          int) const override
        {
            return QByteArrayView(context) == "Localizable"
                    && QByteArrayView(sourceText) == "Quotation %@:%@"
                ? u"Zitat %@:%@"_s
                : QString();
        }
        // installTranslator() refuses a translator that says it is empty, and this one has no
        // loaded file, so without the override the installation below would return false.
        bool isEmpty() const override { return false; }
    };
    QuotationsFixture fixture;
    VKTQuotation *quotation = fixture.quotation(3, 5);
    // Shown once before the translator is installed. If the text were remembered from here, the
    // next comparison would still find the English one.
    ASSERT_EQ(quotation->displayName(), u"Quotation 3:5"_s);
    German german;
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    EXPECT_EQ(quotation->displayName(), u"Zitat 3:5"_s);
    // A quotation made while the translator is installed must agree with the one whose name was
    // shown before.
    EXPECT_EQ(fixture.quotation(3, 6)->displayName(), u"Zitat 3:6"_s);
    QCoreApplication::removeTranslator(&german);
    EXPECT_EQ(quotation->displayName(), u"Quotation 3:5"_s);
}

// Showing a name for the first time while the application hands an event to its filters (a
// key monitor acting on the key, say) leaves each filter seeing that event once.
TEST(Quotations, FirstNameShownInsideAnApplicationFilterLeavesTheOtherFiltersAlone)
{
    // In this style GoogleTest starts the test program anew for the child process, so what is
    // shown there really is the first name of that process, whatever tests ran earlier in this
    // one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process and reports through its exit code, since a failed
    // expectation in there would not reach the parent. Code 1 means that the filter saw the event
    // once and read the right name.
    EXPECT_EXIT(
        {
            class Monitor final : public QObject
            {
            public:
                // Given before the filter is installed, because eventFilter() uses it without a
                // check.
                VKTQuotation *quotation = nullptr;
                int seen = 0;
                // Asks for the display name in the middle of event delivery, which is the
                // situation under test. A second delivery of the same event would make the count
                // 2, and a wrong name adds 100, so 101 means one delivery with the wrong text.
                bool eventFilter(QObject *, QEvent *event) override
                {
                    if (event->type() == QEvent::User) {
                        ++seen;
                        if (quotation->displayName() != u"Quotation 3:5"_s)
                            seen += 100;
                    }
                    // The event is not consumed, so its delivery goes on as it would without the
                    // monitor.
                    return false;
                }
            };
            QuotationsFixture fixture;
            Monitor monitor;
            monitor.quotation = fixture.quotation(3, 5);
            QCoreApplication::instance()->installEventFilter(&monitor);
            QObject receiver;
            QEvent event(QEvent::User);
            QCoreApplication::sendEvent(&receiver, &event);
            QCoreApplication::instance()->removeEventFilter(&monitor);
            std::exit(monitor.seen);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(Quotations, RenamingToTheStoredExcerptRemovesTheName)
{
    QuotationsFixture fixture;
    VKTQuotation *quotation = fixture.quotation(1, 1);
    quotation->setTruncatedTextContent(u"a passage "_s);
    quotation->setTruncatedTextContentIsTruncatedValue(true);
    quotation->setName(u"Named"_s);
    ModelKitTest::KeyPathRecorder recorder;
    // No options are given, since the test needs to know that a change was announced, not the old
    // or new value.
    quotation->addObserver(&recorder, u"displayName"_s, {}, nullptr);

    // The text equals the stored excerpt with its blank, so no name is kept and the display text
    // comes from the excerpt again, trimmed and with the ellipsis.
    quotation->setDisplayName(u"a passage "_s);
    EXPECT_TRUE(quotation->name().isNull());
    EXPECT_EQ(quotation->displayName(), u"a passage\u2026"_s);
    // displayName is derived from the name, so an observer of displayName has to hear of a change
    // that touched the name.
    EXPECT_FALSE(recorder.paths.isEmpty());

    quotation->setDisplayName(u"a passage\u2026"_s); // the shown text becomes a name
    EXPECT_EQ(quotation->name(), u"a passage\u2026"_s);
    // Writing by key must end in the same rule as calling setDisplayName(), so the text arrives in
    // the name.
    quotation->setValueForKey(u"displayName"_s, u"Other"_s);
    EXPECT_EQ(quotation->name(), u"Other"_s);
    quotation->removeObserver(&recorder, u"displayName"_s, nullptr);
}

TEST(Quotations, SortByDocumentThenNumber)
{
    QuotationsFixture fixture;
    // Made in neither of the two possible orders: 2:1, 1:7, 1:3. Sorted by document first the
    // result is 1:3, 1:7, 2:1, while numbers alone would put 2:1 in front.
    VKTQuotation *second = fixture.quotation(2, 1);
    VKTQuotation *seventh = fixture.quotation(1, 7);
    VKTQuotation *third = fixture.quotation(1, 3);
    QList<VKTQuotation *> quotations { second, seventh, third };
    // compare() gives a negative, zero or positive result. Testing for less than zero yields false
    // for equal quotations, as the strict order that std::sort requires demands.
    std::sort(quotations.begin(), quotations.end(),
              [](const VKTQuotation *a, const VKTQuotation *b) { return a->compare(*b) < 0; });
    EXPECT_EQ(quotations, (QList<VKTQuotation *> { third, seventh, second }));
    // Its number 9 is larger than that of third, yet it sorts before it, because document number 0
    // is compared with 1 first.
    VKTQuotation *loose = VKTQuotation::insertInManagedObjectContext(fixture.context());
    loose->setNumberValue(9);
    EXPECT_EQ(loose->compare(*third), -1); // no layer: document number 0
    EXPECT_EQ(third->compare(*third), 0);
}

// A proposed number for quotation 2:1 and whether it may have it. With extended off the uniqueness
// check is not made, so a taken number passes.
struct QuotationNumberCase
{
    const char *name;
    bool extended;
    quint64 proposed;
    bool valid;
};

class QuotationNumber : public ::testing::TestWithParam<QuotationNumberCase>,
                        public QuotationsFixture
{
};

// The quotation under test is 2:1 (stored); 2:4 and 1:5 are stored, 2:6 unsaved and 2:8
// deleted. A number is unique within its document: another document may hold it too.
TEST_P(QuotationNumber, IsUniqueInItsDocument)
{
    VKTModel::setUseExtendedValidations(context(), GetParam().extended);
    VKTQuotation *quotation = this->quotation(2, 1);
    quotation->setName(u"Remark"_s);
    this->quotation(2, 4);
    this->quotation(1, 5);
    VKTQuotation *deleted = this->quotation(2, 8);
    // The save separates the store from the pending changes made after it: 2:6 is not in the store
    // yet, and 2:8 still is. Looking at the store alone would allow 6 and refuse 8, the reverse of
    // what is expected.
    ASSERT_TRUE(context()->save());
    this->quotation(2, 6);
    context()->deleteObject(deleted);
    // The number is proposed and not set. For the case that proposes 1, the stored holder is the
    // quotation itself, which must not count against it.
    QVariant proposed = QVariant::fromValue(GetParam().proposed);
    Platform::Error error;
    EXPECT_EQ(quotation->validateValue(u"number"_s, proposed, &error), GetParam().valid);
    if (!GetParam().valid) {
        EXPECT_EQ(error.domain(), VKTModelErrorDomain);
        EXPECT_EQ(error.code(), VKTModelErrorNonUniqueNumber);
        // The message names the quotation by its display name, which is why a name was set above.
        // Otherwise the text would contain the fallback with document and number.
        EXPECT_EQ(error.localizedDescription(), u"Quotation \"Remark\" has a non unique number"_s);
        EXPECT_EQ(error.localizedRecoverySuggestion(), u"Please use a different number."_s);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Quotations, QuotationNumber,
    ::testing::Values(QuotationNumberCase { "ItsOwnNumber", true, 1, true },
                      QuotationNumberCase { "AStoredOneOfItsDocument", true, 4, false },
                      QuotationNumberCase { "AStoredOneOfAnotherDocument", true, 5, true },
                      QuotationNumberCase { "AnUnsavedOne", true, 6, false },
                      QuotationNumberCase { "ADeletedOnesNumber", true, 8, true },
                      QuotationNumberCase { "TakenWithoutExtendedValidations", false, 4, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Quotations, OneSaveCountsTheNumbersOnce)
{
    QuotationsFixture fixture;
    VKTModel::setUseExtendedValidations(fixture.context(), true);
    // Spreads the numbers 1 to 40 over documents 1 to 3 by their remainder, so no number occurs
    // twice and the first clash is the one added below.
    for (quint64 number = 1; number <= 40; ++number)
        fixture.quotation(number % 3 + 1, number);
    // 17 % 3 + 1 is 3, the document that already holds 17 from the loop. The same formula keeps
    // the clash in the right document if the loop is changed.
    VKTQuotation *clash = fixture.quotation(17 % 3 + 1, 17);
    EXPECT_FALSE(fixture.context()->save());
    // 41 lies outside the loop's range, so the save that failed passes once this one number is
    // changed.
    clash->setNumberValue(41);
    EXPECT_TRUE(fixture.context()->save());
    // The quotation is in document 3, and so is the loop's number 2, since 2 % 3 + 1 is 3. Counts
    // kept from the save before would not know of this change and would let it pass.
    clash->setNumberValue(2); // the counts of the last save are gone
    EXPECT_FALSE(fixture.context()->save());
}

// The first save of a project being built: hundreds of new quotations (numbers 1 to 150 in
// each of two documents) and codes, all unsaved, checked for unique UUIDs and numbers. Each
// case adds one clash, or one that must not count (the other holder deleted, the number in the
// other document, a change undone). The store holds nothing before, or one code saved first (the
// UUIDs are then looked up in the store, the numbers still need not be); some cases save once
// and check a second save, whose store holds the first one's objects.
class FirstSave;

// One clash or near clash for a project full of unsaved objects. The change is a function, so the
// big setup is written once in the test and a case says just what differs.
struct FirstSaveCase
{
    // A std::string and no plain pointer, because firstSaveCases() makes further names by
    // appending to it.
    std::string name;
    bool storesACodeFirst;
    // The list has 1:1 to 1:150 at indexes 0 to 149 and 2:1 to 2:150 at 150 to 299, so index 39 is
    // 1:40 and index 200 is 2:51. The code is the last new one. The stored UUID is empty unless a
    // code was saved first.
    std::function<void(FirstSave &, const QList<VKTQuotation *> &, VKTTag *code,
                       const QByteArray &storedUUID)>
        prepare;
    int expectedCode; // 0: saved
};

// GoogleTest finds this function by the type of its argument. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const FirstSaveCase &c, std::ostream *os)
{
    *os << c.name;
}

class FirstSave : public ::testing::TestWithParam<FirstSaveCase>, public QuotationsFixture
{
public:
    // Runs \a change as one undo step.
    void undoable(const std::function<void()> &change)
    {
        // The undo manager is attached at the first step and not in the setup, so the hundreds of
        // insertions made before are not among the steps it can take back.
        if (!context()->undoManager()) {
            // Groups are opened and closed by hand here. With automatic grouping by event, two
            // steps in one test function could end up in one group, and a single undo() would take
            // back both.
            undo.setGroupsByEvent(false);
            context()->setUndoManager(&undo);
        }
        undo.beginUndoGrouping();
        change();
        // Has to happen while the group is still open, so that what the context registers for the
        // change belongs to this step and undo() takes it back as a whole.
        context()->processPendingChanges();
        undo.endUndoGrouping();
    }
    // A second batch of new codes beside the saved first one: the next save looks up as many
    // UUIDs as the first. The last of them.
    VKTTag *moreCodes()
    {
        VKTTag *code = nullptr;
        for (int i = 0; i < 300; ++i) {
            code = VKTTag::insertInManagedObjectContext(context());
            code->setName(u"More %1"_s.arg(i));
        }
        return code;
    }

    // Saves what \a change does in another context over the same store, which this context
    // does not merge: objects it holds may have lost their rows.
    void saveElsewhere(const std::function<void(VKTManagedObjectContext *)> &change)
    {
        auto other = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        // Attached to the store's coordinator and not to this context as a parent, so the save
        // goes to the store past this context.
        other->setPersistentStoreCoordinator(stores.projectCoordinator());
        change(other.get());
        Platform::Error error;
        EXPECT_TRUE(other->save(&error)) << error.debugDescription().toStdString();
    }
    // Two objects saved elsewhere by \a insert, read here, then deleted elsewhere.
    QList<Platform::ManagedObject *> twoGoneElsewhere(
        const std::function<Platform::ManagedObject *(VKTManagedObjectContext *)> &insert)
    {
        // Runs in three steps: save two objects through another context, read them here, then
        // delete them through yet another context. The result is two objects that this context
        // still holds although the store has no row for them.
        QList<Platform::ObjectID> ids;
        saveElsewhere([&](VKTManagedObjectContext *other) {
            for (int i = 0; i < 2; ++i)
                ids.append(insert(other)->objectID());
        });
        QList<Platform::ManagedObject *> objects;
        for (const Platform::ObjectID &id : std::as_const(ids)) {
            // Has to come before the second save, while the rows exist. Afterwards there would be
            // nothing left to read.
            objects.append(context()->existingObjectWithID(id));
            EXPECT_TRUE(objects.last());
        }
        saveElsewhere([&](VKTManagedObjectContext *other) {
            for (const Platform::ObjectID &id : std::as_const(ids))
                other->deleteObject(other->objectWithID(id));
        });
        // The caller goes on to change these objects here, which makes them part of the next save
        // although a lookup in the store cannot find them.
        return objects;
    }

    Platform::UndoManager undo;
};

TEST_P(FirstSave, OfManyNewObjectsFindsEveryClash)
{
    VKTModel::setUseExtendedValidations(context(), true);
    QByteArray storedUUID;
    // The saved code gives the store one object with a UUID before the big save, so the UUID check
    // meets a store that is not empty. No quotation is stored, so the numbers still clash among
    // unsaved objects alone.
    if (GetParam().storesACodeFirst) {
        auto *stored = VKTTag::insertInManagedObjectContext(context());
        stored->setName(u"Stored"_s);
        ASSERT_TRUE(context()->save());
        storedUUID = stored->uuidData();
    }
    QList<VKTQuotation *> quotations;
    // 300 quotations: the same numbers 1 to 150 in both documents, so the setup itself already
    // needs the check to go by document and number together.
    for (quint64 document = 1; document <= 2; ++document) {
        for (quint64 number = 1; number <= 150; ++number)
            quotations.append(quotation(document, number));
    }
    // Left pointing at the last of the 300 codes, the one that the cases give a taken UUID.
    VKTTag *code = nullptr;
    for (int i = 0; i < 300; ++i) {
        code = VKTTag::insertInManagedObjectContext(context());
        code->setName(u"Code %1"_s.arg(i));
    }
    // Settles the setup before a case attaches its undo manager, so that an undo() in the case
    // goes back to this state and no further.
    context()->processPendingChanges();
    // Some cases save in here themselves, and then the save below is their second one. An ASSERT
    // that fails inside ends just the case's function, and the test still goes on with the save
    // below.
    GetParam().prepare(*this, quotations, code, storedUUID);
    Platform::Error error;
    const bool saved = context()->save(&error);
    // The undo manager is a member of this class and is destroyed before the stores of its base
    // class, so the context must let go of it first. It is done before the expectations, so no
    // early end can skip it.
    context()->setUndoManager(nullptr);
    EXPECT_EQ(saved, GetParam().expectedCode == 0) << error.debugDescription().toStdString();
    if (!saved) {
        // When more than one object fails, the save wraps the errors in a single one. Two
        // quotations numbered 2:77 are both at fault, for instance. value(0) yields a default
        // error for an empty list, so the comparison fails instead of reading out of range.
        const Platform::Error first = error.code() == Platform::ValidationMultipleErrorsError
            ? error.detailedErrors().value(0)
            : error;
        EXPECT_EQ(first.domain(), VKTModelErrorDomain);
        EXPECT_EQ(first.code(), GetParam().expectedCode);
    }
}

using Quotations = QList<VKTQuotation *>;

// Each case, into an empty store and beside a stored code.
std::vector<FirstSaveCase> firstSaveCases()
{
    using F = FirstSave;
    // All these cases have storesACodeFirst set to false. The loop at the end makes the other
    // variant of each, so a new case needs to be added once.
    const std::vector<FirstSaveCase> cases {
        { "AllUnique", false, [](F &, const Quotations &, VKTTag *, const QByteArray &) {}, 0 },
        { "ANumberTwiceInADocument", false,
          [](F &f, const Quotations &, VKTTag *, const QByteArray &) { f.quotation(2, 77); },
          VKTModelErrorNonUniqueNumber },
        { "ANumberOfTheOtherDocument", false,
          [](F &f, const Quotations &q, VKTTag *, const QByteArray &) {
              // 1:11 becomes 1:151, beside 2:151; 1:11 is free for another.
              q.at(10)->setNumberValue(151);
              f.quotation(2, 151);
              f.quotation(1, 11);
          },
          0 },
        { "ANumberWhoseOtherHolderIsDeleted", false,
          [](F &f, const Quotations &q, VKTTag *, const QByteArray &) {
              // For a moment there are two 1:40, the new one and index 39. The deletion follows
              // before the save, and a deleted holder must not count even though it was inserted
              // in the same context.
              f.quotation(1, 40);
              f.context()->deleteObject(q.at(39));
          },
          0 },
        { "ANumberMovedToTheOtherDocument", false,
          [](F &f, const Quotations &q, VKTTag *, const QByteArray &) {
              f.quotation(2, 151);
              // Index 5 is 1:6. The clash with 2:151 arises from the new layer and the new number
              // together: with just one of the two changes the pair would be 2:6 or 1:151.
              q.at(5)->setLayer(f.layers.value(2));
              q.at(5)->setNumberValue(151);
          },
          VKTModelErrorNonUniqueNumber },
        { "AUUIDOfAQuotationAndACode", false,
          [](F &, const Quotations &q, VKTTag *code, const QByteArray &) {
              // The holder is quotation 2:51 and the taker is a code. UUIDs must be unique across
              // the kinds of object, so a check made per entity would miss this.
              code->setUuidData(q.at(200)->uuidData());
          },
          VKTModelErrorNonUniqueUUID },
        { "AUUIDWhoseOtherHolderIsDeleted", false,
          [](F &f, const Quotations &q, VKTTag *code, const QByteArray &) {
              code->setUuidData(q.at(200)->uuidData());
              // The taken UUID stays on the code, but after the deletion the code is its one
              // remaining holder.
              f.context()->deleteObject(q.at(200));
          },
          0 },
        // Undo and redo write the values back: the save sees them as they are then.
        { "ATakenUUIDUndone", false,
          [](F &f, const Quotations &q, VKTTag *code, const QByteArray &) {
              f.undoable([&] { code->setUuidData(q.at(200)->uuidData()); });
              // The code gets its own UUID back without a new call of the setter by the test, so a
              // check that had noted the taken value on the way in must not rely on that note.
              f.undo.undo();
          },
          0 },
        { "ATakenUUIDUndoneAndRedone", false,
          [](F &f, const Quotations &q, VKTTag *code, const QByteArray &) {
              f.undoable([&] { code->setUuidData(q.at(200)->uuidData()); });
              f.undo.undo();
              f.undo.redo();
          },
          VKTModelErrorNonUniqueUUID },
        { "ATakenNumberUndone", false,
          [](F &f, const Quotations &q, VKTTag *, const QByteArray &) {
              // 1:6 takes the number 7 beside index 6, which is 1:7. The undo gives 6 back, so the
              // save finds no clash.
              f.undoable([&] { q.at(5)->setNumberValue(7); });
              f.undo.undo();
          },
          0 },
        { "AnInsertionWithATakenNumberUndoneAndRedone", false,
          [](F &f, const Quotations &, VKTTag *, const QByteArray &) {
              // Document 1 exists already, so the step holds the insertion of one quotation and no
              // new document. The undo takes it out and the redo puts it back with its number 77.
              f.undoable([&] { f.quotation(1, 77); });
              f.undo.undo();
              f.undo.redo();
          },
          VKTModelErrorNonUniqueNumber },
        { "ADeletionUndoneBesideATakenNumber", false,
          [](F &f, const Quotations &q, VKTTag *, const QByteArray &) {
              // Two separate steps, so that the one undo() takes back the deletion and leaves the
              // new 1:40 in place. Both holders of 1:40 are then present.
              f.undoable([&] { f.quotation(1, 40); });
              f.undoable([&] { f.context()->deleteObject(q.at(39)); });
              f.undo.undo();
          },
          VKTModelErrorNonUniqueNumber },
        { "ADeletionUndoneBesideATakenUUID", false,
          [](F &f, const Quotations &q, VKTTag *code, const QByteArray &) {
              f.undoable([&] { code->setUuidData(q.at(200)->uuidData()); });
              // A step of its own, after the one that gave the code the same UUID. Undoing it
              // brings quotation 2:51 back, and the UUID has two holders again.
              f.undoable([&] { f.context()->deleteObject(q.at(200)); });
              f.undo.undo();
          },
          VKTModelErrorNonUniqueUUID },
        // A second save: the store holds the first one's objects.
        { "ANumberOfTheFirstSave", false,
          [](F &f, const Quotations &, VKTTag *, const QByteArray &) {
              ASSERT_TRUE(f.context()->save());
              f.moreCodes();
              // 1:77 is now a stored number, so the clash is between a new quotation and a row of
              // the first save. The 1:151 added beside it is free.
              f.quotation(1, 77);
              f.quotation(1, 151);
          },
          VKTModelErrorNonUniqueNumber },
        { "AUUIDOfTheFirstSave", false,
          [](F &f, const Quotations &q, VKTTag *, const QByteArray &) {
              ASSERT_TRUE(f.context()->save());
              // The last of the new codes takes the UUID of the saved 2:51, whose own UUID is not
              // changed in this save.
              f.moreCodes()->setUuidData(q.at(200)->uuidData());
          },
          VKTModelErrorNonUniqueUUID },
        { "NewObjectsAfterAFirstSave", false,
          [](F &f, const Quotations &, VKTTag *, const QByteArray &) {
              ASSERT_TRUE(f.context()->save());
              f.moreCodes();
              // 151 and 152 are the first numbers after those saved, so neither meets a stored
              // one.
              f.quotation(1, 151);
              f.quotation(1, 152);
          },
          0 },
        // Saved objects changed here whose rows another context deleted since: the store
        // holds none of them, yet they count.
        { "ANumberOfTwoSavedQuotationsWhoseRowsWentElsewhere", false,
          [](F &f, const Quotations &, VKTTag *, const QByteArray &) {
              // Shared by both calls of the function below: the first call makes document 9 with
              // its layer, the second reuses it. Both quotations thus land in one document. The
              // pointer belongs to the other context and is used just while that one is being
              // filled.
              VKTLayer *layer = nullptr;
              quint64 made = 0;
              const QList<Platform::ManagedObject *> gone
                  = f.twoGoneElsewhere([&](VKTManagedObjectContext *other) {
                        if (!layer) {
                            auto *document = VKTDocument::insertInManagedObjectContext(other);
                            document->setNumberValue(9);
                            layer = VKTLayer::insertInManagedObjectContext(other);
                            layer->setDocument(document);
                        }
                        auto *quotation = VKTQuotation::insertInManagedObjectContext(other);
                        quotation->setLayer(layer);
                        // Numbers 1 and 2, different from each other, so the rows start out
                        // without a clash.
                        quotation->setNumberValue(++made);
                        return quotation;
                    });
              // Both get the number 7 in this context. The store can tell nothing about either, so
              // the clash shows only if the changed objects are compared with each other.
              for (Platform::ManagedObject *quotation : gone)
                  static_cast<VKTQuotation *>(quotation)->setNumberValue(7);
          },
          VKTModelErrorNonUniqueNumber },
        { "AUUIDOfTwoSavedCodesWhoseRowsWentElsewhere", false,
          [](F &f, const Quotations &, VKTTag *, const QByteArray &) {
              int made = 0;
              const QList<Platform::ManagedObject *> gone
                  = f.twoGoneElsewhere([&](VKTManagedObjectContext *other) {
                        auto *code = VKTTag::insertInManagedObjectContext(other);
                        code->setName(u"Elsewhere %1"_s.arg(++made));
                        return code;
                    });
              // One new UUID for both codes, as the 16 bytes of its RFC 4122 form. No other object
              // holds it, so the two codes can clash with nothing but each other.
              const QByteArray uuid = QUuid::createUuid().toRfc4122();
              for (Platform::ManagedObject *code : gone)
                  static_cast<VKTTag *>(code)->setUuidData(uuid);
          },
          VKTModelErrorNonUniqueUUID },
        // A first save that failed, mended and saved again.
        { "AClashMendedAfterAFailedSave", false,
          [](F &f, const Quotations &q, VKTTag *code, const QByteArray &) {
              // Kept before it is overwritten, so the mending step can give the code its earlier
              // UUID back.
              const QByteArray own = code->uuidData();
              code->setUuidData(q.at(200)->uuidData());
              VKTQuotation *twice = f.quotation(1, 77);
              // Fails on purpose, with a UUID clash and a number clash together. After both are
              // mended the test's own save has to judge the values as they are then, with nothing
              // carried over from this attempt.
              ASSERT_FALSE(f.context()->save());
              code->setUuidData(own);
              // 151 is free in document 1, whose numbers end at 150.
              twice->setNumberValue(151);
          },
          0 },
    };
    std::vector<FirstSaveCase> all;
    for (const FirstSaveCase &each : cases) {
        all.push_back(each);
        // A copy is changed, since the list of cases is constant. The longer name is needed
        // because GoogleTest requires different names for the parameters of one suite.
        FirstSaveCase beside = each;
        beside.storesACodeFirst = true;
        beside.name += "BesideAStoredCode";
        all.push_back(beside);
    }
    // Added outside the loop because it needs the UUID of a stored code. In the variant with an
    // empty store there would be no such UUID to take.
    all.push_back({ "AUUIDOfAStoredCode", true,
                    [](F &, const Quotations &q, VKTTag *, const QByteArray &stored) {
                        q.at(3)->setUuidData(stored);
                    },
                    VKTModelErrorNonUniqueUUID });
    return all;
}

INSTANTIATE_TEST_SUITE_P(Quotations, FirstSave, ::testing::ValuesIn(firstSaveCases()),
                         [](const auto &info) { return info.param.name; });

// A child context's first save of many new objects beside the unsaved ones of its parent, which
// a save of the child sees as well: the store holds none, yet the parent's objects count.
TEST(Quotations, AChildsFirstSaveCountsItsParentsNewObjects)
{
    struct Case
    {
        const char *name;
        bool numberClash, uuidClash;
    };
    for (const Case &c :
         { Case { "AllUnique", false, false }, Case { "ANumberOfTheParent", true, false },
           Case { "AUUIDOfTheParent", false, true } }) {
        // The three cases share one test, so this puts the case's name into the message of any
        // failure inside the loop.
        SCOPED_TRACE(c.name);
        QuotationsFixture fixture;
        VKTModel::setUseExtendedValidations(fixture.context(), true);
        for (quint64 number = 1; number <= 150; ++number)
            fixture.quotation(1, number);
        // 1:151 is one more quotation of the parent, made for its UUID. The child's numbers
        // therefore start at 152.
        const QByteArray parentUUID = fixture.quotation(1, 151)->uuidData();
        fixture.context()->processPendingChanges();
        // An object belongs to the context that made it, so the child gets the layer's ID and asks
        // for its own object with it.
        const Platform::ObjectID layerID = fixture.layers.value(1)->objectID();
        auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        child->setParentContext(fixture.context()->shared_from_this());
        Platform::Error error;
        bool saved = false;
        // The child works on a private queue, and its objects may be used just from there. The
        // call waits until the block is done, which is why the block can write to local variables
        // that are read afterwards.
        child->performAndWait([&] {
            // The switch is set for each context by itself, so the child gets its own besides the
            // parent's.
            VKTModel::setUseExtendedValidations(child.get(), true);
            // New quotations change their layer, one of the parent's objects: the UUID case
            // leaves them out, so that nothing but the parent tells of the other holder.
            auto *layer = static_cast<VKTLayer *>(child->objectWithID(layerID));
            // The first condition ends the loop at once in the UUID case. In the other two cases
            // it makes 150 quotations, 152 to 301. With a number clash the last of them gets 77, a
            // number that the parent holds unsaved, instead of 301.
            for (quint64 number = 152; !c.uuidClash && number <= 301; ++number) {
                VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(child.get());
                quotation->setLayer(layer);
                quotation->setNumberValue(c.numberClash && number == 301 ? 77 : number);
            }
            VKTTag *code = nullptr;
            for (int i = 0; i < 300; ++i) {
                code = VKTTag::insertInManagedObjectContext(child.get());
                code->setName(u"Code %1"_s.arg(i));
            }
            // The last new code takes the UUID of the parent's 1:151. The child has not read that
            // quotation, so looking through the child's own objects would not find the other
            // holder.
            if (c.uuidClash)
                code->setUuidData(parentUUID);
            saved = child->save(&error);
        });
        EXPECT_EQ(saved, !c.numberClash && !c.uuidClash) << error.debugDescription().toStdString();
        if (!saved) {
            const Platform::Error first = error.code() == Platform::ValidationMultipleErrorsError
                ? error.detailedErrors().value(0)
                : error;
            EXPECT_EQ(first.domain(), VKTModelErrorDomain);
            EXPECT_EQ(first.code(),
                      c.numberClash ? VKTModelErrorNonUniqueNumber : VKTModelErrorNonUniqueUUID);
        }
    }
}

// The save's number check. Stored: 1:1, 1:2 and 2:3 (document:number), and for some cases 2:2,
// a duplicate written without extended validations. A quotation is counted when it is new or its
// number or document changed; one saved again only for a new coding keeps its stored number
// unchecked, so no count is made for it.
struct SavedNumberCase
{
    const char *name;
    bool storedDuplicate;
    std::function<void(QuotationsFixture &, VKTQuotation *first, VKTQuotation *second)> change;
    bool saved;
    bool counted;
};

class SavedQuotationNumber : public ::testing::TestWithParam<SavedNumberCase>,
                             public QuotationsFixture
{
};

TEST_P(SavedQuotationNumber, IsCheckedWhenItOrItsDocumentChanged)
{
    // Off while the stored state is written, so the setup is not checked, and switched on again
    // once it is saved.
    VKTModel::setUseExtendedValidations(context(), false);
    VKTQuotation *first = quotation(1, 1);
    VKTQuotation *second = quotation(1, 2);
    second->setName(u"Second"_s);
    quotation(2, 3);
    if (GetParam().storedDuplicate)
        quotation(2, 2);
    ASSERT_TRUE(context()->save());
    VKTModel::setUseExtendedValidations(context(), true);
    // Whether the save made the number counts, seen before the save's end empties the cache.
    auto counted = std::make_shared<bool>(false);
    context()->setSaveHook([counted](Platform::ManagedObjectContext &saving,
                                     Platform::ManagedObjectContext::SaveStage stage, bool) {
        // Has to be read before the cache is cleared below. The refused cases expect a count as
        // well, so this stage must also be reached after a save that failed.
        if (stage == Platform::ManagedObjectContext::SaveStage::DidSave)
            *counted = VKTModel::transientCache(&saving).contains(u"VKTEntityNumberCounts"_s);
        // The hook keeps the save's bookkeeping going besides looking on: the cache is emptied at
        // both stages, so no count lives from one save to the next, and the saving mark is on from
        // WillSave to DidSave.
        VKTModel::clearTransientCache(&saving);
        VKTModel::setSaving(&saving, stage == Platform::ManagedObjectContext::SaveStage::WillSave);
    });
    GetParam().change(*this, first, second);
    Platform::Error error;
    EXPECT_EQ(context()->save(&error), GetParam().saved);
    EXPECT_EQ(*counted, GetParam().counted);
    if (!GetParam().saved) {
        EXPECT_EQ(error.domain(), VKTModelErrorDomain);
        EXPECT_EQ(error.code(), VKTModelErrorNonUniqueNumber);
        // Both quotations that could be reported in the insertion case bear the name "Second", so
        // the text does not depend on which one is. The error comes unwrapped here, so a single
        // quotation was found at fault.
        EXPECT_EQ(error.localizedDescription(), u"Quotation \"Second\" has a non unique number"_s);
    }
}

// Links a new code to the quotation. The quotation becomes part of the next save through the
// link's inverse, while its number and its layer stay as they were, which is the change that must
// not start a count.
void codeQuotation(QuotationsFixture &fixture, VKTQuotation *quotation)
{
    VKTTag *code = VKTTag::insertInManagedObjectContext(fixture.context());
    code->setName(u"Code"_s);
    auto *link = VKTTagQuotationLink::insertInManagedObjectContext(fixture.context());
    link->setSource(code);
    link->setTarget(quotation);
}

INSTANTIATE_TEST_SUITE_P(
    Quotations, SavedQuotationNumber,
    ::testing::Values(SavedNumberCase { "InsertedWithATakenNumber", false,
                                        [](QuotationsFixture &f, VKTQuotation *, VKTQuotation *) {
                                            // Named like the stored 1:2 that it clashes with, so
                                            // that the expected message fits either of them.
                                            f.quotation(1, 2)->setName(u"Second"_s);
                                        },
                                        false, true },
                      SavedNumberCase { "RenumberedIntoATakenNumber", false,
                                        [](QuotationsFixture &, VKTQuotation *,
                                           VKTQuotation *second) { second->setNumberValue(1); },
                                        false, true },
                      SavedNumberCase { "RenumberedToAFreeNumber", false,
                                        [](QuotationsFixture &, VKTQuotation *,
                                           VKTQuotation *second) { second->setNumberValue(9); },
                                        true, true },
                      SavedNumberCase {
                          "MovedToADocumentHoldingItsNumber", true,
                          [](QuotationsFixture &f, VKTQuotation *, VKTQuotation *second) {
                              // The quotation keeps its number 2 and joins document 2, where 2:2
                              // was stored by the setup. The clash thus comes from a changed layer
                              // with an unchanged number.
                              second->setLayer(f.layers.value(2));
                          },
                          false, true },
                      SavedNumberCase { "CodedInAStoreWithoutDuplicates", false,
                                        [](QuotationsFixture &f, VKTQuotation *first,
                                           VKTQuotation *) { codeQuotation(f, first); },
                                        true, false },
                      SavedNumberCase { "CodedBesideAStoredDuplicate", true,
                                        [](QuotationsFixture &f, VKTQuotation *,
                                           VKTQuotation *second) { codeQuotation(f, second); },
                                        true, false }),
    [](const auto &info) { return std::string(info.param.name); });

// A save after a code is linked to saved quotations looks up the UUIDs of the code and its
// links, not those of the quotations, whose UUIDs did not change.
TEST(Quotations, CodingLooksUpOnlyTheNewUUIDs)
{
    QuotationsFixture fixture;
    VKTModel::setUseExtendedValidations(fixture.context(), true);
    QList<VKTQuotation *> quotations;
    for (quint64 number : { 1, 2, 3 })
        quotations.append(fixture.quotation(1, number));
    // After this save the UUIDs of the quotations are stored values. The save under test comes
    // later and changes just their links.
    ASSERT_TRUE(fixture.context()->save());
    // The UUIDs the save's map holds, seen before the save's end empties the cache.
    auto lookedUp = std::make_shared<std::optional<QHash<QByteArray, QList<Platform::ObjectID>>>>();
    fixture.context()->setSaveHook([lookedUp](Platform::ManagedObjectContext &saving,
                                              Platform::ManagedObjectContext::SaveStage stage,
                                              bool) {
        if (stage == Platform::ManagedObjectContext::SaveStage::DidSave) {
            const auto &cache = VKTModel::transientCache(&saving);
            // The cache keeps its values without their type, and the static cast does not check
            // it, so the key and the class have to belong together. The hash is assigned to the
            // test's own variable before the cache is emptied below.
            if (const auto found = cache.constFind(u"VKTObjectUUIDMap"_s); found != cache.cend())
                *lookedUp
                    = std::static_pointer_cast<VKTObjectUUIDMap>(found.value())->objectIDsByUUID();
        }
        VKTModel::clearTransientCache(&saving);
        VKTModel::setSaving(&saving, stage == Platform::ManagedObjectContext::SaveStage::WillSave);
    });
    VKTTag *code = VKTTag::insertInManagedObjectContext(fixture.context());
    code->setName(u"Code"_s);
    QList<VKTTagQuotationLink *> links;
    for (VKTQuotation *quotation : std::as_const(quotations)) {
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(fixture.context());
        link->setSource(code);
        link->setTarget(quotation);
        links.append(link);
    }
    fixture.context()->processPendingChanges();
    // Makes sure that the links really brought the quotations into this save. Otherwise their
    // UUIDs would be absent from the map for the trivial reason that they were not saved.
    for (VKTQuotation *quotation : std::as_const(quotations))
        ASSERT_TRUE(quotation->isUpdated());
    Platform::Error error;
    ASSERT_TRUE(fixture.context()->save(&error)) << error.debugDescription().toStdString();
    // Stops here if the save built no map, since the lines below look into the optional's value.
    ASSERT_TRUE(lookedUp->has_value());
    EXPECT_TRUE((*lookedUp)->contains(code->uuidData()));
    for (const VKTTagQuotationLink *link : std::as_const(links))
        EXPECT_TRUE((*lookedUp)->contains(link->uuidData()));
    for (const VKTQuotation *quotation : std::as_const(quotations))
        EXPECT_FALSE((*lookedUp)->contains(quotation->uuidData()));
}

// The number check across a child context's save and the main context's save after it: the
// main context changes quotations the child holds, another context on the store saves first, a
// change is undone. Stored: a, b and c numbered 1, 2 and 3. Whatever passes, the store never
// holds one number twice.
class NumberChain : public QuotationsFixture
{
public:
    // Indexes 0, 1 and 2 stand for a, b and c, numbered 1, 2 and 3 at the start. The object is
    // looked up by its ID in the main context, since each context has objects of its own for the
    // same row.
    VKTQuotation *inMain(int index) const
    {
        return static_cast<VKTQuotation *>(context()->objectWithID(ids.at(index)));
    }
    // Gives the child's own object, which may hold another number than the main context's. To be
    // called on the child's queue, as the inChild steps are.
    VKTQuotation *inChild(int index) const
    {
        return static_cast<VKTQuotation *>(child->objectWithID(ids.at(index)));
    }
    // A new quotation of the stored document in \a here.
    static VKTQuotation *insert(Platform::ManagedObjectContext *here,
                                const Platform::ObjectID &layer, quint64 number)
    {
        VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(here);
        // The layer is fetched by ID from the context that gets the quotation, so the two ends of
        // the relationship belong to one context.
        quotation->setLayer(static_cast<VKTLayer *>(here->objectWithID(layer)));
        quotation->setNumberValue(number);
        return quotation;
    }
    static void code(VKTQuotation *quotation)
    {
        // The tag and the link go into the quotation's own context, whichever that is, so the same
        // helper serves a step in the child and one in the main context.
        Platform::ManagedObjectContext *here = quotation->managedObjectContext();
        VKTTag *tag = VKTTag::insertInManagedObjectContext(here);
        tag->setName(u"Code"_s);
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(here);
        link->setSource(tag);
        link->setTarget(quotation);
    }
    // Saves what \a change does in another context over the same store; with \a merge the main
    // context then merges that save.
    void saveElsewhere(const std::function<void(VKTManagedObjectContext *)> &change,
                       bool merge = false) const
    {
        auto other = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        other->setPersistentStoreCoordinator(stores.projectCoordinator());
        // The other context checks its numbers too, so what it saves has to be free of clashes by
        // the state of the store at that time.
        VKTModel::setUseExtendedValidations(other.get(), true);
        change(other.get());
        QList<Platform::Notification> saves;
        // Limited to notifications sent by this one context, so saves of the main context or the
        // child are not collected.
        const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
            Platform::NSManagedObjectContextDidSaveNotification, other.get(),
            [&](const Platform::Notification &saved) { saves.append(saved); });
        Platform::Error error;
        EXPECT_TRUE(other->save(&error)) << error.debugDescription().toStdString();
        // The observer writes into a local list by reference, so it must not outlive this
        // function.
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
        if (merge) {
            // The merge takes the one notification of the save above. None or several would mean
            // that the main context is not brought to the state the case expects.
            ASSERT_EQ(saves.size(), 1);
            context()->mergeChangesFromContextDidSave(saves.first());
        }
    }
    VKTQuotation *elsewhere(VKTManagedObjectContext *other, int index) const
    {
        return static_cast<VKTQuotation *>(other->objectWithID(ids.at(index)));
    }

    // Filled in the order a, b, c, on which the index arguments of the helpers depend.
    QList<Platform::ObjectID> ids;
    Platform::ObjectID layerID;
    std::shared_ptr<VKTManagedObjectContext> child;
    Platform::UndoManager undo;
};

struct NumberChainCase
{
    // The steps run in the order inMainFirst, inChild with the child's save, inMainAfter, then the
    // main context's save. A step may be left empty. The two flags say which of the two saves
    // passes.
    const char *name;
    std::function<void(NumberChain &)> inMainFirst, inChild, inMainAfter;
    bool childSaves;
    bool mainSaves;
};

class NumberThroughAChain : public ::testing::TestWithParam<NumberChainCase>, public NumberChain
{
};

TEST_P(NumberThroughAChain, NoSavePutsOneNumberTwiceInTheStore)
{
    VKTModel::setUseExtendedValidations(context(), true);
    for (quint64 number : { 1, 2, 3 })
        ids.append(quotation(1, number)->objectID());
    ASSERT_TRUE(context()->save());
    layerID = layers.value(1)->objectID();
    // Attached after the stored state was saved, so an undo() in a case cannot go back past it.
    context()->setUndoManager(&undo);
    child = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    child->setParentContext(context()->shared_from_this());
    // The child reads all three numbers now, before the main context changes any. It therefore
    // holds 1, 2 and 3 as its own copies, and later changes in the main context meet a child with
    // older values.
    child->performAndWait([&] {
        VKTModel::setUseExtendedValidations(child.get(), true);
        for (int i = 0; i < ids.size(); ++i)
            EXPECT_EQ(inChild(i)->numberValue(), quint64(i + 1));
    });
    const auto run = [&](const std::function<void(NumberChain &)> &step) {
        // Calling an empty std::function throws, and most cases leave at least one step empty.
        if (step)
            step(*this);
    };
    // True if there is an error and each one found is a number clash. A single error is put into a
    // list first, so both forms go through the same test, and a save refused for another reason
    // cannot pass as the expected refusal.
    const auto failedForTheNumber = [](const Platform::Error &error) {
        const QList<Platform::Error> errors
            = error.code() == Platform::ValidationMultipleErrorsError
            ? error.detailedErrors()
            : QList<Platform::Error> { error };
        return !errors.isEmpty()
            && std::all_of(errors.cbegin(), errors.cend(), [](const Platform::Error &each) {
                   return each.domain() == VKTModelErrorDomain
                       && each.code() == VKTModelErrorNonUniqueNumber;
               });
    };
    run(GetParam().inMainFirst);
    // Settles the main context's unsaved changes before the child works beside them.
    context()->processPendingChanges();
    bool childSaved = false;
    Platform::Error error;
    child->performAndWait([&] {
        run(GetParam().inChild);
        // Hands the child's changes up to the main context. They reach the store with the main
        // context's own save further down.
        childSaved = child->save(&error);
    });
    EXPECT_EQ(childSaved, GetParam().childSaves) << error.debugDescription().toStdString();
    if (!childSaved)
        EXPECT_TRUE(failedForTheNumber(error)) << error.debugDescription().toStdString();
    run(GetParam().inMainAfter);
    // Cleared so that the message and the check for the main save cannot come from the child's
    // error.
    error = {};
    // Done even after the child was refused. The child's changes have then not reached the main
    // context, so TwoGivenOneNumberInTheChild expects this save to pass.
    const bool mainSaved = context()->save(&error);
    EXPECT_EQ(mainSaved, GetParam().mainSaves) << error.debugDescription().toStdString();
    if (!mainSaved)
        EXPECT_TRUE(failedForTheNumber(error)) << error.debugDescription().toStdString();
    // The undo manager is a member of NumberChain and goes before the stores of its base class do,
    // so the context has to let go of it.
    context()->setUndoManager(nullptr);

    Platform::FetchRequest request(VKTQuotation::entityName());
    // The rows have to come from the store, not from memory: after a refused save the main context
    // still holds the clash that the store must not contain.
    request.includesPendingChanges = false;
    request.propertiesToFetch = { u"number"_s };
    const auto rows = context()->fetchDictionaries(request);
    ASSERT_TRUE(rows);
    QSet<qint64> numbers;
    for (const Platform::StoreRow &row : *rows) {
        // Numbers are compared without their document, which suffices here because all the
        // quotations of these cases are in document 1.
        const qint64 number = row.values.value(u"number"_s).toLongLong();
        EXPECT_FALSE(numbers.contains(number)) << "stored twice: " << number;
        numbers.insert(number);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Quotations, NumberThroughAChain,
    ::testing::Values(
        NumberChainCase { "SwappedInTheChild",
                          {},
                          [](NumberChain &c) {
                              // After this line a and b both have 2, and the next line ends that.
                              // The check must judge the numbers at the save and not at each
                              // assignment.
                              c.inChild(0)->setNumberValue(2);
                              c.inChild(1)->setNumberValue(1);
                          },
                          {},
                          true,
                          true },
        NumberChainCase { "TwoGivenOneNumberInTheChild",
                          {},
                          [](NumberChain &c) {
                              // Neither the store nor the main context has a 5, so the clash lies
                              // within the child's own changes.
                              c.inChild(0)->setNumberValue(5);
                              c.inChild(1)->setNumberValue(5);
                          },
                          {},
                          false,
                          true },
        NumberChainCase { "MovedWhileAnotherTakesItsNumber",
                          {},
                          [](NumberChain &c) {
                              // a goes from 1 to 7 and b from 2 to 1. The store still gives 1 to
                              // a, so the check has to take a's unsaved number in place of its
                              // stored one.
                              c.inChild(0)->setNumberValue(7);
                              c.inChild(1)->setNumberValue(1);
                          },
                          {},
                          true,
                          true },
        NumberChainCase { "InsertedWithTheNumberOfOneDeletedInTheChild",
                          {},
                          [](NumberChain &c) {
                              // The new quotation takes the 1 of the deleted a. Main context and
                              // store still have a when the child is checked, so the deletion has
                              // to be taken into account.
                              c.child->deleteObject(c.inChild(0));
                              NumberChain::insert(c.child.get(), c.layerID, 1);
                          },
                          {},
                          true,
                          true },
        // The child's copies of a and b are older than the main context's: coding a there
        // hands over only the coding, so a keeps 9 and b alone has 1.
        NumberChainCase { "CodedInTheChildAfterTheMainRenumberedIt",
                          [](NumberChain &c) {
                              c.inMain(0)->setNumberValue(9);
                              c.inMain(1)->setNumberValue(1);
                          },
                          [](NumberChain &c) { NumberChain::code(c.inChild(0)); },
                          {},
                          true,
                          true },
        NumberChainCase { "RenumberedInTheChildToOneTheMainGaveOut",
                          [](NumberChain &c) { c.inMain(2)->setNumberValue(5); },
                          [](NumberChain &c) { c.inChild(0)->setNumberValue(5); },
                          {},
                          false,
                          true },
        NumberChainCase { "InsertedInTheChildWithOneTheMainFreed",
                          [](NumberChain &c) { c.inMain(2)->setNumberValue(8); },
                          [](NumberChain &c) { NumberChain::insert(c.child.get(), c.layerID, 3); },
                          {},
                          true,
                          true },
        NumberChainCase { "GivenInTheMainAfterTheChildSavedIt",
                          {},
                          [](NumberChain &c) { c.inChild(0)->setNumberValue(5); },
                          [](NumberChain &c) { c.inMain(2)->setNumberValue(5); },
                          true,
                          false },
        NumberChainCase { "CodedInTheChildAndTheMainTakesItsNumber",
                          {},
                          [](NumberChain &c) { NumberChain::code(c.inChild(0)); },
                          [](NumberChain &c) { c.inMain(1)->setNumberValue(1); },
                          true,
                          false },
        // The main context has not read what the other context saved.
        NumberChainCase { "TakenInTheMainAfterAnotherContextSavedIt",
                          {},
                          {},
                          [](NumberChain &c) {
                              // In the store b now has 5, while the main context still holds b
                              // with 2. Its own objects show no clash for the 5 given to a, so the
                              // check has to ask the store.
                              c.saveElsewhere([&](VKTManagedObjectContext *other) {
                                  c.elsewhere(other, 1)->setNumberValue(5);
                              });
                              c.inMain(0)->setNumberValue(5);
                          },
                          true,
                          false },
        NumberChainCase { "CodedInTheMainAfterAnotherContextRenumberedIt",
                          {},
                          {},
                          [](NumberChain &c) {
                              // The store now has a with 9 and b with 1, and the main context's a
                              // still reads 1. Coding a must not write that old 1 back, or the
                              // store would hold it twice.
                              c.saveElsewhere([&](VKTManagedObjectContext *other) {
                                  c.elsewhere(other, 0)->setNumberValue(9);
                                  c.elsewhere(other, 1)->setNumberValue(1);
                              });
                              NumberChain::code(c.inMain(0));
                          },
                          true,
                          true },
        // Merged: the main context's own change of a number stays and is checked against what
        // the merge brought.
        NumberChainCase { "RenumberedInTheMainBeforeAMergeGivesTheNumberOut",
                          {},
                          {},
                          [](NumberChain &c) {
                              // The main context's own change comes first and is settled. The
                              // merge then brings c with 5, so a and c clash although neither
                              // context had two of them when its change was made.
                              c.inMain(0)->setNumberValue(5);
                              c.context()->processPendingChanges();
                              c.saveElsewhere(
                                  [&](VKTManagedObjectContext *other) {
                                      c.elsewhere(other, 2)->setNumberValue(5);
                                  },
                                  true);
                          },
                          true,
                          false },
        NumberChainCase { "RenumberedInTheMainBeforeAMergeRenumbersItToo",
                          {},
                          {},
                          [](NumberChain &c) {
                              c.inMain(0)->setNumberValue(5);
                              c.context()->processPendingChanges();
                              c.saveElsewhere(
                                  [&](VKTManagedObjectContext *other) {
                                      // Elsewhere a becomes 7 and b becomes 5. The main context
                                      // keeps its own 5 for a against the merged 7, as the check
                                      // after the merge confirms, and so a meets b.
                                      c.elsewhere(other, 0)->setNumberValue(7);
                                      c.elsewhere(other, 1)->setNumberValue(5);
                                  },
                                  true);
                              EXPECT_EQ(c.inMain(0)->numberValue(), 5u);
                          },
                          true,
                          false },
        NumberChainCase { "CodedInTheMainBeforeAMergeRenumbersIt",
                          {},
                          {},
                          [](NumberChain &c) {
                              // Coding leaves a's number unchanged here, so the merge may replace
                              // it: a reads 9 afterwards, b has 1, and nothing clashes.
                              NumberChain::code(c.inMain(0));
                              c.context()->processPendingChanges();
                              c.saveElsewhere(
                                  [&](VKTManagedObjectContext *other) {
                                      c.elsewhere(other, 0)->setNumberValue(9);
                                      c.elsewhere(other, 1)->setNumberValue(1);
                                  },
                                  true);
                              EXPECT_EQ(c.inMain(0)->numberValue(), 9u);
                          },
                          true,
                          true },
        // Undone after the save: a takes 1 back, which another context has given out since.
        NumberChainCase { "UndoneAfterAnotherContextTookTheNumber",
                          [](NumberChain &c) {
                              // This change is saved at once, so the number 1 is free in the store
                              // until the other context gives it to a new quotation. The undo then
                              // brings a back to 1, and the save must find the new holder.
                              c.inMain(0)->setNumberValue(9);
                              c.context()->processPendingChanges();
                              EXPECT_TRUE(c.context()->save());
                          },
                          {},
                          [](NumberChain &c) {
                              c.saveElsewhere([&](VKTManagedObjectContext *other) {
                                  NumberChain::insert(other, c.layerID, 1);
                              });
                              c.undo.undo();
                              EXPECT_EQ(c.inMain(0)->numberValue(), 1u);
                          },
                          true,
                          false }),
    [](const auto &info) { return std::string(info.param.name); });

class QuotationLinks : public ::testing::Test, public QuotationsFixture
{
protected:
    // Makes a new code at each call, so two calls with the same name give two different codes. The
    // user may be left out, and the link then has no creating user.
    VKTTagQuotationLink *coding(VKTQuotation *quotation, const QString &codeName,
                                VKTUser *user = nullptr)
    {
        VKTTag *code = VKTTag::insertInManagedObjectContext(context());
        code->setName(codeName);
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(context());
        link->setSource(code);
        link->setTarget(quotation);
        link->setCreatingUser(user);
        return link;
    }
};

TEST_F(QuotationLinks, CodingsSortByCodeNameThenUserAndFlipAfterARename)
{
    VKTQuotation *quotation = this->quotation(1, 1);
    EXPECT_TRUE(quotation->sortedDirectedLinksFromTags().isEmpty()); // never coded: no list
    VKTUser *zoe = VKTUser::insertInManagedObjectContext(context());
    zoe->setName(u"zoe"_s);
    VKTUser *anna = VKTUser::insertInManagedObjectContext(context());
    anna->setName(u"Anna"_s);
    // Made in the reverse of the expected order. "Alpha" and "alpha" count as equal names, so the
    // users decide, Anna before zoe. A comparison by case would put zoe's "Alpha" before Anna's
    // "alpha".
    VKTTagQuotationLink *beta = coding(quotation, u"beta"_s);
    VKTTagQuotationLink *alphaByZoe = coding(quotation, u"Alpha"_s, zoe);
    VKTTagQuotationLink *alphaByAnna = coding(quotation, u"alpha"_s, anna);
    EXPECT_EQ(quotation->sortedLinksFromTags(),
              (QList<VKTLink *> { alphaByAnna, alphaByZoe, beta }));

    const VKTLink::DirectedLinks first = quotation->sortedDirectedLinksFromTags();
    ASSERT_EQ(first.size(), 3);
    for (const auto &directed : first) {
        // The link runs from the code to the quotation, but the list is seen from the quotation.
        // Its directed links therefore point backwards: their source is the quotation and their
        // target is the code.
        EXPECT_FALSE(directed->forwardDirection());
        EXPECT_EQ(directed->source(), quotation);
    }
    EXPECT_EQ(first.at(2)->target(), beta->source());
    // Equal addresses mean that both lists share the same data, so the second call made no new
    // list. The first list is still held here, so its address cannot have been given to another.
    EXPECT_EQ(quotation->sortedDirectedLinksFromTags().constData(), first.constData());

    // Renaming touches neither the quotation nor a link, but it moves beta to the front. A list
    // kept by the quotation has to be given up for a change in an object at the far end of a link.
    beta->source()->setName(u"aardvark"_s);
    const VKTLink::DirectedLinks renamed = quotation->sortedDirectedLinksFromTags();
    ASSERT_EQ(renamed.size(), 3);
    // The objects themselves are compared, not their contents, so a reordering has to reuse the
    // directed links that already exist.
    EXPECT_EQ(renamed.at(0), first.at(2)); // the same directed link, now first
    EXPECT_EQ(renamed.at(0)->link(), beta);

    VKTTagQuotationLink *more = coding(quotation, u"zulu"_s);
    const VKTLink::DirectedLinks longer = quotation->sortedDirectedLinksFromTags();
    ASSERT_EQ(longer.size(), 4);
    // "zulu" sorts behind the others, so the first three entries must be the same objects in the
    // same order as before and one is added at the end.
    EXPECT_EQ(longer.mid(0, 3), renamed);
    EXPECT_EQ(longer.at(3)->link(), more);
}

TEST_F(QuotationLinks, QuotationLinksSortByTheirSourcesOrByDate)
{
    VKTQuotation *quotation = this->quotation(2, 1);
    const auto incoming = [&](VKTQuotation *source) {
        auto *link = VKTQuotationQuotationLink::insertInManagedObjectContext(context());
        link->setSource(source);
        link->setTarget(quotation);
        return link;
    };
    // Made as 2:5, 1:3, 1:7 and expected as 1:3, 1:7, 2:5, the same order by document and then
    // number that compare() gives for the quotations.
    VKTQuotationQuotationLink *from25 = incoming(this->quotation(2, 5));
    VKTQuotationQuotationLink *from13 = incoming(this->quotation(1, 3));
    VKTQuotationQuotationLink *from17 = incoming(this->quotation(1, 7));
    EXPECT_EQ(quotation->sortedLinksFromQuotations(),
              (QList<VKTLink *> { from13, from17, from25 }));

    // Sets the creation date by hand, so the order does not hang on how fast the test runs. The
    // offset also gives the target its number: 20 links to 3:30 and 10 links to 3:20.
    const auto outgoing = [&](qint64 secondsAfter) {
        auto *link = VKTQuotationQuotationLink::insertInManagedObjectContext(context());
        link->setSource(quotation);
        link->setTarget(this->quotation(3, quint64(10 + secondsAfter)));
        link->setCreationDate(QDateTime::fromSecsSinceEpoch(1'700'000'000 + secondsAfter));
        return link;
    };
    // The later link is made first, so a list in the order of creation calls would come out the
    // wrong way round.
    VKTQuotationQuotationLink *late = outgoing(20);
    VKTQuotationQuotationLink *early = outgoing(10);
    EXPECT_EQ(quotation->sortedLinksToQuotations(), (QList<VKTLink *> { early, late }));
    const VKTLink::DirectedLinks directed = quotation->sortedDirectedLinksToQuotations();
    ASSERT_EQ(directed.size(), 2);
    // These links start at the quotation, so their direction is forward and the target is the
    // other quotation. The incoming links checked at the end of the test run backwards.
    EXPECT_TRUE(directed.at(0)->forwardDirection());
    EXPECT_EQ(directed.at(0)->target(), early->target());
    EXPECT_FALSE(quotation->sortedDirectedLinksFromQuotations().first()->forwardDirection());
}

TEST_F(QuotationLinks, SortedListsAreAnnouncedWithTheirLinks)
{
    VKTQuotation *quotation = this->quotation(1, 1);
    ModelKitTest::KeyPathRecorder recorder;
    // Observes the derived list and not the links themselves, and registers before any coding
    // exists. The recorder then has to hear of the link made by coding() although nobody asked for
    // the list.
    quotation->addObserver(&recorder, u"sortedDirectedLinksFromTags"_s, {}, nullptr);
    coding(quotation, u"Alpha"_s);
    EXPECT_FALSE(recorder.paths.isEmpty());
    // The list must also be readable by key, where it arrives as a generic value and is counted as
    // a to-many one.
    EXPECT_EQ(Platform::ToMany::count(quotation->valueForKey(u"sortedLinksFromTags"_s)), 1);
    quotation->removeObserver(&recorder, u"sortedDirectedLinksFromTags"_s, nullptr);
}

} // namespace
