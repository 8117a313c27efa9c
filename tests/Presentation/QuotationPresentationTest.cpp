// Quotations: the numbered names (padded, unformatted, with and without document), the order of
// the sortable pair (numbers, not texts; a missing document as 0) in the object and in the key
// the lists sort by, the icon table over renderer type, locator kind and comments, the dimmed
// number of the attributed name, the codes in the default code order, the renderer type through
// its transformer, and the short text cache (its limit, composed characters, white space, no
// rewrite of equal values, clearing).

#include "PresentationFixture.h"
#include "ValueTransformerStubs.h"

#include "Common/VKTInterfaceColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTPresentationSupport_p.h"
#include "Presentation/VKTQuotation+VKTTruncatedText.h"
#include "Presentation/VKTQuotation+VKTView.h"

#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/ObjectValue.h"

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Builds small graphs of documents, quotations, codes and comments in the fixture's project and
// checks the texts, icons and order derived from them. Table tests keep input and expected value
// in a struct and build the objects in one shared body. The view helpers return a value, while the
// truncated text helper writes into the quotation and returns whether it wrote, so the order of
// its calls in a test matters. Words for the renderer type come from a transformer registered by
// name, which has to be in place before the call.
class QuotationPresentation : public PresentationTest::PresentationFixture
{
protected:
    VKTQuotation *named(VKTDocument *document, quint64 number, const QString &name)
    {
        VKTQuotation *q = quotation(document, number);
        q->setName(name);
        return q;
    }
};

TEST_F(QuotationPresentation, NumberedNames)
{
    VKTQuotation *q = named(document(12, u"Interview"_s), 3, u"anger"_s);
    // U+2007 is the figure space, as wide as a digit. The number is filled up to four places, so 3
    // gets three of them and numbers of different length line up.
    EXPECT_EQ(VKTQuotationView::numberAndName(*q), u"\u2007\u2007\u20073 : anger"_s);
    EXPECT_EQ(VKTQuotationView::documentAndQuotationNumber(*q), u"12:3"_s);
    EXPECT_EQ(VKTQuotationView::documentAndQuotationNumberAndName(*q), u"12:3 : anger"_s);
    EXPECT_EQ(project()->objectWithID(q->objectID())->valueForKey(u"documentAndQuotationNumber"_s),
              QVariant(u"12:3"_s));
}

TEST_F(QuotationPresentation, QuotationWithoutDocumentShowsDocumentZero)
{
    // Inserted without a layer or document, so whatever the document would supply is missing: its
    // number falls back to 0 while the quotation's own 5 stays, and the renderer and content types
    // are null.
    auto *orphan = VKTQuotation::insertInManagedObjectContext(project());
    orphan->setNumberValue(5);
    orphan->setName(u"lost"_s);
    EXPECT_EQ(VKTQuotationView::documentAndQuotationNumber(*orphan), u"0:5"_s);
    EXPECT_TRUE(VKTQuotationView::rendererType(*orphan).isNull());
    EXPECT_TRUE(VKTQuotationView::contentType(*orphan).isNull());
    EXPECT_EQ(VKTQuotationView::localizedRendererType(*orphan), u""_s);
}

TEST_F(QuotationPresentation, AttributedNameStartsWithDimmedNumbers)
{
    VKTQuotation *q = named(document(12, u"Interview"_s), 3, u"anger"_s);
    const Platform::AttributedString name = VKTQuotationView::attributedName(*q);
    // One space joins number and name here, without the colon of the plain names. The dimmed run
    // includes that space: index 4 still has the colour, and index 5, the first letter of the
    // name, has no colour attribute at all.
    EXPECT_EQ(name.string(), u"12:3 anger"_s);
    QColor dimmed = VKTInterfaceColor::text();
    dimmed.setAlphaF(0.6f);
    EXPECT_EQ(name.attribute(Platform::ForegroundColorAttributeName, 4).value<QColor>(), dimmed);
    EXPECT_FALSE(name.attribute(Platform::ForegroundColorAttributeName, 5).isValid());
}

struct SortableCase
{
    const char *name;
    QVariant documentA, quotationA, documentB, quotationB;
    int order;
};

class SortableOrders : public ::testing::TestWithParam<SortableCase>
{
};

TEST_P(SortableOrders, ObjectAndKeyAgree)
{
    const VKTQuotationSortableObject a(GetParam().documentA, GetParam().quotationA);
    const VKTQuotationSortableObject b(GetParam().documentB, GetParam().quotationB);
    EXPECT_EQ(a.compare(b), GetParam().order);
    EXPECT_EQ(b.compare(a), -GetParam().order);
    // Folds operator< on the keys into the scale of compare(): neither key less than the other
    // means 0. If the two disagreed, a list sorted by key would differ from one sorted by object.
    const int byKey = a.sortKey() < b.sortKey() ? -1 : (b.sortKey() < a.sortKey() ? 1 : 0);
    EXPECT_EQ(byKey, GetParam().order);
}

// As texts, 10 would sort before 2, so the first two cases fail if the numbers are compared as
// strings. The missing document makes 0:7, which comes before 1:1. In the last case the low 32
// bits of 2^40 are zero, so a key narrowed to 32 bits would see document 0 instead and put it
// before 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortableOrders,
    ::testing::Values(SortableCase { "DocumentFirst", 2, 10, 10, 2, -1 },
                      SortableCase { "NumbersNotTexts", 5, 2, 5, 10, -1 },
                      SortableCase { "Equal", 5, 2, 5, 2, 0 },
                      SortableCase { "MissingDocumentIsZero", QVariant(), 7, 1, 1, -1 },
                      SortableCase { "LargeNumbers", quint64(1) << 40, 1, 3, quint64(1) << 33, 1 }),
    [](const ::testing::TestParamInfo<SortableCase> &info) { return info.param.name; });

TEST_F(QuotationPresentation, DefaultOrderSortsByDocumentThenNumber)
{
    VKTDocument *two = document(2);
    VKTDocument *ten = document(10);
    VKTQuotation *ten2 = quotation(ten, 2);
    VKTQuotation *two10 = quotation(two, 10);
    VKTQuotation *two9 = quotation(two, 9);
    const auto order = VKTEntityGroupings::defaultSortDescriptorsForResultType(
        VKTResultTypeWithEntityType(VKTEntityTypeQuotation));
    ASSERT_TRUE(order.has_value());
    // The input is the exact reverse of the expected order, so a sort that does nothing fails. By
    // text, 10 would come before 9 and before 2.
    const QList<VKTEntity *> sorted
        = VKTPresentationSupport::sortedEntities(QList<VKTEntity *> { ten2, two10, two9 }, *order);
    EXPECT_EQ(sorted, (QList<VKTEntity *> { two9, two10, ten2 }));
}

struct QuotationIconCase
{
    const char *name;
    QString rendererType;
    // A factory instead of an object, because a unique_ptr can't be copied and the case list needs
    // copyable values. An empty function means that the quotation gets no locator.
    std::function<std::unique_ptr<VKTLocator>()> locator;
    bool commented;
    const char *icon;
};

class QuotationIcons : public QuotationPresentation,
                       public ::testing::WithParamInterface<QuotationIconCase>
{
};

TEST_P(QuotationIcons, ByRendererTypeLocatorAndComments)
{
    VKTDocument *d = document(1);
    d->setRendererType(GetParam().rendererType);
    VKTQuotation *q = quotation(d, 1);
    if (GetParam().locator)
        q->setLocatorObject(GetParam().locator().get());
    if (GetParam().commented)
        VKTComment::insertInManagedObjectContext(project())->setQuotation(q);
    EXPECT_EQ(VKTQuotationView::iconName(*q), QString::fromUtf8(GetParam().icon));
    EXPECT_FALSE(VKTQuotationView::iconImage(*q).isNull());
}

std::unique_ptr<VKTLocator> pdfTextLocator()
{
    return std::make_unique<VKTPDFTextLocator>(0, 1, 0, 5);
}

std::unique_ptr<VKTLocator> pdfRectLocator()
{
    return std::make_unique<VKTPDFRectLocator>(0, Platform::Rect(1, 2, 30, 40));
}

// For a PDF the locator decides: a text locator gives the Text icon, a rectangle or no locator the
// Graphic one that images have as well. A comment adds _Commented, except to the Generic icon,
// which serves an undefined renderer type and an empty one. So a commented PDF text quotation ends
// in _Text_Commented, while a commented one of undefined type stays at _Generic.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuotationIcons,
    ::testing::Values(
        QuotationIconCase {
            "Image", VKTRendererTypeImage, {}, false, "VKTNewIcon_Quotation_Graphic" },
        QuotationIconCase { "PDFText", VKTRendererTypePDF, pdfTextLocator, false,
                            "VKTNewIcon_Quotation_Text" },
        QuotationIconCase { "PDFTextCommented", VKTRendererTypePDF, pdfTextLocator, true,
                            "VKTNewIcon_Quotation_Text_Commented" },
        QuotationIconCase { "PDFRect", VKTRendererTypePDF, pdfRectLocator, false,
                            "VKTNewIcon_Quotation_Graphic" },
        QuotationIconCase { "PDFRectCommented", VKTRendererTypePDF, pdfRectLocator, true,
                            "VKTNewIcon_Quotation_Graphic_Commented" },
        QuotationIconCase {
            "PDFWithoutLocator", VKTRendererTypePDF, {}, false, "VKTNewIcon_Quotation_Graphic" },
        QuotationIconCase {
            "Video", VKTRendererTypeVideo, {}, true, "VKTNewIcon_Quotation_Video_Commented" },
        QuotationIconCase {
            "Audio", VKTRendererTypeAudio, {}, false, "VKTNewIcon_Quotation_Audio" },
        QuotationIconCase {
            "Geo", VKTRendererTypeGeo, {}, true, "VKTNewIcon_Quotation_Geo_Commented" },
        QuotationIconCase { "Text", VKTRendererTypeText, {}, false, "VKTNewIcon_Quotation_Text" },
        QuotationIconCase { "GenericHasNoCommentedVariant",
                            u"VKTRendererTypeUndefined"_s,
                            {},
                            true,
                            "VKTNewIcon_Quotation_Generic" },
        QuotationIconCase {
            "NoRendererType", QString(), {}, false, "VKTNewIcon_Quotation_Generic" }),
    [](const ::testing::TestParamInfo<QuotationIconCase> &info) { return info.param.name; });

TEST_F(QuotationPresentation, CodesInDefaultCodeOrder)
{
    VKTQuotation *q = quotation(document(1), 1);
    // Linked in the order b, A, a2, so the expected text can't come from insertion order.
    for (const QString &name : { u"b"_s, u"A"_s, u"a2"_s }) {
        auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(project());
        coding->setSource(code(name));
        coding->setTarget(q);
    }
    EXPECT_EQ(VKTQuotationView::validTagsAsString(*q), u"A, a2, b"_s);
    ASSERT_TRUE(settle());
    EXPECT_EQ(VKTQuotationView::tagsAsString(*q), u"A, a2, b"_s);
}

TEST_F(QuotationPresentation, RendererTypeInWordsThroughTheTransformer)
{
    VKTDocument *d = document(1);
    d->setRendererType(VKTRendererTypeAudio);
    VKTQuotation *q = quotation(d, 1);
    EXPECT_EQ(VKTQuotationView::rendererType(*q), VKTRendererTypeAudio);
    {
        // Lives only in this block, so it is gone before the refusing transformer is set up under
        // the same name.
        const PresentationTest::ScopedValueTransformer words(
            u"VKTRendererTypeTransformerName"_s,
            std::make_shared<PresentationTest::RendererTypeWordsTransformer>());
        EXPECT_EQ(VKTQuotationView::localizedRendererType(*q), u"Audio"_s);
    }
    const PresentationTest::ScopedValueTransformer refusing(
        u"VKTRendererTypeTransformerName"_s,
        std::make_shared<PresentationTest::RefusingTransformer>());
    // Made directly before the call, so the single event counted below belongs to that one refused
    // value. The result is empty text, not the raw type.
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_EQ(VKTQuotationView::localizedRendererType(*q), u""_s);
    EXPECT_EQ(sink.events().size(), 1);
}

struct TruncatedTextCase
{
    const char *name;
    QString text;
    QString stored;
    bool truncated;
};

class TruncatedTexts : public QuotationPresentation,
                       public ::testing::WithParamInterface<TruncatedTextCase>
{
};

TEST_P(TruncatedTexts, StoreOnceAndNotAgain)
{
    VKTQuotation *q = quotation(document(1), 1);
    // True means that something was written. The first call fills the empty cache; the last one
    // repeats the same text and must return false, so an unchanged quotation isn't written again.
    EXPECT_TRUE(
        VKTQuotationTruncatedText::updateTruncatedTextContentFromOriginalText(*q, GetParam().text));
    EXPECT_EQ(q->truncatedTextContent(), GetParam().stored);
    // A null and an empty QString compare equal, so the check above can't tell them apart. White
    // space alone must store an empty text that isn't null, because null stands for no text at
    // all.
    EXPECT_FALSE(q->truncatedTextContent().isNull());
    EXPECT_EQ(q->truncatedTextContentIsTruncatedValue(), GetParam().truncated);
    EXPECT_LE(q->truncatedTextContent().size(), 100);
    EXPECT_FALSE(
        VKTQuotationTruncatedText::updateTruncatedTextContentFromOriginalText(*q, GetParam().text));
}

const QString hundred = QString(100, u'x');

// The limit counts UTF-16 units. The emoji takes two of them, so 99 letters and one emoji make
// 101; a cut at 100 would leave half a surrogate pair, and the stored text goes back to 99 units
// instead. White space is trimmed at the ends and each inner run, such as \r\n\n, becomes one
// space. That tidying shortens the text but doesn't set the truncated flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, TruncatedTexts,
    ::testing::Values(
        TruncatedTextCase { "OneHundredAndOne", hundred + u'y', hundred, true },
        TruncatedTextCase { "ExactlyOneHundred", hundred, hundred, false },
        TruncatedTextCase { "OnlyWhiteSpace", u" \n\t \n"_s, u""_s, false },
        TruncatedTextCase { "LinesJoined", u"  first\r\n\nsecond  "_s, u"first second"_s, false },
        // An accent composed at units 99 and 100 stays whole outside the cut.
        TruncatedTextCase { "ComposedCharacterAtTheLimit", QString(99, u'a') + u"e\u0301"_s,
                            QString(99, u'a'), true },
        TruncatedTextCase { "SurrogatePairAtTheLimit", QString(99, u'a') + u"\U0001F600"_s,
                            QString(99, u'a'), true }),
    [](const ::testing::TestParamInfo<TruncatedTextCase> &info) { return info.param.name; });

TEST_F(QuotationPresentation, NoTextClearsTheShortText)
{
    VKTQuotation *q = quotation(document(1), 1);
    ASSERT_TRUE(
        VKTQuotationTruncatedText::updateTruncatedTextContentFromOriginalText(*q, u"text"_s));
    // A null value clears the text and the flag together. The flag becomes nil, not false, since
    // false would say that a short text exists and is complete.
    EXPECT_TRUE(VKTQuotationTruncatedText::updateTruncatedTextContentFromOriginalText(
        *q, QVariant::fromValue(Platform::NullValue {})));
    EXPECT_TRUE(q->truncatedTextContent().isNull());
    EXPECT_TRUE(Platform::isNil(q->truncatedTextContentIsTruncated()));
    // An invalid QVariant also counts as no text. The cache is already clear, so nothing is
    // written and the answer is false.
    EXPECT_FALSE(
        VKTQuotationTruncatedText::updateTruncatedTextContentFromOriginalText(*q, QVariant()));
}

TEST_F(QuotationPresentation, ChangedTextRewritesOnlyWhatDiffers)
{
    VKTQuotation *q = quotation(document(1), 1);
    ASSERT_TRUE(
        VKTQuotationTruncatedText::updateTruncatedTextContentFromOriginalText(*q, u"one"_s));
    // The flag is false for both texts, so one differing value is enough for the answer true.
    EXPECT_TRUE(
        VKTQuotationTruncatedText::updateTruncatedTextContentFromOriginalText(*q, u"two"_s));
    EXPECT_EQ(q->truncatedTextContent(), u"two"_s);
    EXPECT_FALSE(q->truncatedTextContentIsTruncatedValue());
}

} // namespace
