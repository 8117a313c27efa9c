// The version 2 reader's quotations and their locators: a quotation of the current layer, then
// the locator element that places it (text of either dialect, PDF text and rectangle, image
// rectangle, time range, geographic position).

#include "ProjectImport/VKTHPRX2Parser.h"
#include "ProjectImport/VKTHPRX2ParserSupport_p.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Conversion/VKTTextImportHelper.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTQuotation+VKTTruncatedText.h"
#include "ProjectImport/ProjectImportLogging.h"
#include "ProjectImport/VKTHPRXParserDelegate.h"
#include "ProjectImport/VKTHPRXRangeConverters.h"
#include "ProjectImport/VKTImportProjectFromFileAction.h"
#include "Shell/VKTConstants.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using VKTHPRX2Support::hprx2Fill;
using VKTHPRX2Support::hprx2LenientInteger;

namespace {

// Creates the quotations of the current layer and gives each the locator that the following
// element describes. The quotation element sets the current quotation, and the locator methods
// work on that one, or do nothing when there is none. Each kind of locator converts the file's
// numbers to the form its class uses, such as pages counted from 0 or times in ten-thousandths of
// a second. Geographic, image, PDF rectangle and time values that cannot be used are replaced,
// mostly with a warning, whereas text positions that cannot be resolved come back as a failure
// result. Text locators also refresh the quotation's short text from the lookup table of the
// document.
QString hprx2QuotationsLocalized(const char *key, const QString &english)
{
    return VKTLocalization::VKTLocalizedString(key, english);
}

// A coordinate of a locator: the number the text begins with, 0 without one.
double hprx2QuotationDouble(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    // This collects characters that can occur in a number without checking their order; the loop
    // below finds out how much of them is one.
    while (end < trimmed.size()
           && (trimmed.at(end).isDigit() || trimmed.at(end) == u'.' || trimmed.at(end) == u'-'
               || trimmed.at(end) == u'+' || trimmed.at(end) == u'e' || trimmed.at(end) == u'E'))
        ++end;
    // The text is shortened from the end until it reads as a number: "12.5px" is first cut to
    // "12.5", and "1.2.3" fails twice before "1.2" is accepted.
    for (; end > 0; --end) {
        bool read = false;
        const double value = trimmed.left(end).toDouble(&read);
        if (read)
            return value;
    }
    return 0;
}

// Takes the corners in either order: left 30, right 10, top 100 and bottom 40 give the origin 10,
// 40 with width 20 and height 60. Width and height are therefore never negative for finite input.
Platform::Rect hprx2NormalizedRect(double left, double top, double right, double bottom)
{
    return Platform::Rect(std::min(left, right), std::min(top, bottom), std::abs(right - left),
                          std::abs(top - bottom));
}

} // namespace

// --- Quotations ---

void VKTHPRX2Parser::createQuotationWithAttributes(const Attributes &attributes)
{
    const ElementNames &names = elementNames();
    // Cleared before anything can return, so that the locator of a skipped or failed quotation is
    // not applied to the one before it.
    m_currentQuotation = nullptr;
    const QString id = attributes.value(names.id);
    const QString name
        = VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.name));
    if (!m_currentLayer) {
        warn(u"A quotation element outside any layer (ID \"%1\") is skipped."_s.arg(id));
        // Its comments belong to no entity: they are not given to the one read before.
        m_currentEntityUUID = QUuid();
        return;
    }
    qint64 proposed = proposedQuotationNumber(id, attributes);
    if (proposed < 0) {
        warn(u"Quotation \"%1\" has the negative number %2; it is numbered from 0."_s.arg(id).arg(
            proposed));
        proposed = 0;
    }
    // The number that the register hands out is the one stored, not the proposed one. Negative
    // proposals were set to 0 above, since the conversion to unsigned would make huge numbers of
    // them.
    const quint64 number = m_quotationNumbers.take(quint64(proposed));
    // The progress text is put together only when one is due, not for each quotation.
    if (taskNameDue())
        setTaskName(
            hprx2Fill(hprx2QuotationsLocalized("Importing document \"%@\", quotation %lu",
                                               u"Importing document \"%@\", quotation %lu"_s),
                      { m_currentDocument ? m_currentDocument->name() : QString(),
                        QString::number(number) }));
    Platform::Error error;
    VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(
        actionContext()->projectContext().get(), &error);
    if (!quotation) {
        recordResult(VKTActionResult::failureWithError(error));
        return;
    }
    // The UUID from the insertion is offered as the fresh candidate: if the element has no usable
    // GUID, it is registered and comes back unchanged.
    const QUuid own = quotation->UUID();
    const QUuid uuid = uniqueUUIDFromText(attributes.value(names.guid), names.quotationKind, own);
    // The insert's own UUID, kept, needs no second write.
    if (uuid != own)
        quotation->setUUID(uuid);
    quotation->setName(name);
    quotation->setNumberValue(number);
    // The change log is called without the super user option, so the current user stands in for
    // users the element does not name.
    populateChangelogOfEntity(quotation, attributes);
    quotation->setLayer(m_currentLayer);
    m_currentQuotation = quotation;
    // A quotation without an ID is kept in its layer but gets no entry in the table through which
    // links find their ends.
    if (id.isNull())
        warn(u"Quotation %1 of document \"%2\" has no ID; nothing can refer to it."_s.arg(number)
                 .arg(m_currentDocument ? m_currentDocument->name() : QString()));
    else
        m_quotations.insert(id, quotation);
    // Comes last, so comments that follow belong to this quotation; a failed insertion returns
    // earlier and leaves the current entity as it was.
    setCurrentEntity(uuid, quotation);
}

// Proposes a number from the number attribute, else from the ID, else 1. The result may be
// negative or already taken; the caller deals with both.
qint64 VKTHPRX2Parser::proposedQuotationNumber(const QString &id, const Attributes &attributes)
{
    const QString numberText = attributes.value(elementNames().number);
    // An attribute that is present but empty still counts as given; only a missing one lets the ID
    // decide.
    if (!numberText.isNull())
        return hprx2LenientInteger(numberText);
    // Only an ID of exactly four pieces is trusted to end in the number: "a_1_2_37" proposes 37,
    // while "a_1_37" has three pieces and leads to 1.
    if (const QStringList pieces = id.split(u'_'); pieces.size() == 4)
        return hprx2LenientInteger(pieces.at(3));
    return 1;
}

void VKTHPRX2Parser::clearCurrentQuotation()
{
    m_currentQuotation = nullptr;
}

// Builds the failure for a text position but does not record it; the caller has to pass the result
// on. The values fill the placeholders of the text in the order number, document name,
// description, so a translation must keep that order.
VKTActionResultPtr VKTHPRX2Parser::quotationFailure(const char *key, const QString &text,
                                                    const QString &description) const
{
    const QString documentName = m_currentDocument ? m_currentDocument->name() : QString();
    // Without a current quotation the message names the number 0 rather than reading through a
    // null pointer.
    const QString number
        = m_currentQuotation ? QString::number(m_currentQuotation->numberValue()) : u"0"_s;
    return VKTActionResult::failureWithError(contentError(
        262,
        hprx2Fill(hprx2QuotationsLocalized(key, text), { number, documentName, description })));
}

// --- Locators ---

void VKTHPRX2Parser::createGeoLocatorWithAttributes(const Attributes &attributes)
{
    if (!m_currentQuotation)
        return;
    const auto value = [&](const char16_t *property) {
        const QString text = attributes.value(HPRXName(property));
        const double read = hprx2QuotationDouble(text);
        // A value that is not finite would spoil later calculations with the position, so it is
        // replaced by 0 and the quotation is named in the warning.
        if (std::isfinite(read))
            return read;
        warn(u"Quotation %1 has the geographic value \"%2\"; 0 is used."_s
                 .arg(m_currentQuotation->numberValue())
                 .arg(text));
        return 0.0;
    };
    const VKTGeoLocator locator(
        value(u"attLatitude"), value(u"attLongitude"), value(u"attTargetAltitude"),
        hprx2LenientInteger(attributes.value(HPRXName(u"attTargetAltitudeMode"))),
        value(u"attHeading"), value(u"attViewingDistance"), value(u"attPitch"));
    m_currentQuotation->setLocatorObject(&locator);
}

void VKTHPRX2Parser::createGraphicLocatorWithAttributes(const Attributes &attributes)
{
    if (!m_currentQuotation)
        return;
    const auto value = [&](const char16_t *property) {
        // Image coordinates are read as whole numbers, unlike those of PDF rectangles, and widened
        // to double for the rectangle.
        return double(hprx2LenientInteger(attributes.value(HPRXName(property))));
    };
    // The corners may come in any order, as the helper sorts them before the locator is made.
    const VKTImageRectLocator locator(0,
                                      hprx2NormalizedRect(value(u"attLeft"), value(u"attTop"),
                                                          value(u"attRight"), value(u"attBottom")));
    m_currentQuotation->setLocatorObject(&locator);
}

void VKTHPRX2Parser::createPDFGraphicLocatorWithAttributes(const Attributes &attributes)
{
    if (!m_currentQuotation)
        return;
    // Single-precision values: one that is no number or past the float range is 0 (narrowing
    // it would be undefined), warned.
    const auto value = [&](const char16_t *property) {
        const QString text = attributes.value(HPRXName(property));
        const double read = hprx2QuotationDouble(text);
        // The test for a finite value comes first, and the limit is that of float, not double:
        // 1e39 is a valid double but too large, and becomes 0.
        if (std::isfinite(read) && std::abs(read) <= double(std::numeric_limits<float>::max()))
            return double(float(read));
        warn(u"Quotation %1 has the PDF coordinate \"%2\"; 0 is used."_s
                 .arg(m_currentQuotation->numberValue())
                 .arg(text));
        return 0.0;
    };
    // Page 3 of the file is page 2 here. Text without a number, if it reads as 0, would give -1
    // and so ends up on the first page with the warning below.
    qint64 page = hprx2LenientInteger(attributes.value(HPRXName(u"attPage"))) - 1;
    if (page < 0) {
        // The file counts pages from 1: no page before the first.
        warn(u"Quotation %1 names the PDF page %2; the first page is used."_s
                 .arg(m_currentQuotation->numberValue())
                 .arg(page + 1));
        page = 0;
    }
    const VKTPDFRectLocator locator(quint64(page),
                                    hprx2NormalizedRect(value(u"attLeft"), value(u"attTop"),
                                                        value(u"attRight"), value(u"attBottom")));
    m_currentQuotation->setLocatorObject(&locator);
}

// Turns milliseconds into units of 1/10000 second, the scale used for the locator below: 1500 ms
// becomes 15000, which is 1.5 s.
qint64 VKTHPRX2Parser::mediaTimeValueForMilliseconds(qint64 milliseconds, const QString &element)
{
    qint64 value = 0;
    // The product is checked because the file can hold any 64-bit number, and overflow of a signed
    // product is undefined.
    if (!qMulOverflow(milliseconds, qint64(10), &value))
        return value;
    warn(u"The time %1 ms of %2 is out of range; the nearest time is used."_s.arg(milliseconds)
             .arg(element));
    // The sign of the input picks the limit, so a time too far in the past does not turn into one
    // far in the future.
    return milliseconds < 0 ? std::numeric_limits<qint64>::min()
                            : std::numeric_limits<qint64>::max();
}

void VKTHPRX2Parser::createMultimediaLocatorWithAttributes(const Attributes &attributes)
{
    setTimeRangeOfCurrentQuotation(attributes.value(HPRXName(u"attStart")),
                                   attributes.value(HPRXName(u"attEnd")),
                                   HPRXName(u"kMultimediaLocation"));
}

// The file gives start and end, the locator wants start and duration: 1500 and 4000 ms become the
// start 15000 and the duration 25000, that is 2.5 s from 1.5 s on. The element's name is used for
// warnings only.
void VKTHPRX2Parser::setTimeRangeOfCurrentQuotation(const QString &startText,
                                                    const QString &endText, const QString &element)
{
    if (!m_currentQuotation)
        return;
    const qint64 start = mediaTimeValueForMilliseconds(hprx2LenientInteger(startText), element);
    const qint64 end = mediaTimeValueForMilliseconds(hprx2LenientInteger(endText), element);
    qint64 duration = 0;
    // Start and end can each fit and still be too far apart, for example when both were set to
    // opposite limits above. The start is kept in that case and just the duration becomes 0.
    if (qSubOverflow(end, start, &duration)) {
        warn(u"The time range of quotation %1 is out of range; it is left empty."_s.arg(
            m_currentQuotation->numberValue()));
        duration = 0;
    }
    const VKTTimeLocator locator(Platform::MediaTimeRange(
        Platform::MediaTime::make(start, 10000), Platform::MediaTime::make(duration, 10000)));
    m_currentQuotation->setLocatorObject(&locator);
}

// Chooses the dialect by the current document: those filed as legacy texts take the version 1
// path, and the rest, including a missing document, the version 2 path. Without a current
// quotation it reports success, so the import goes on.
VKTActionResultPtr VKTHPRX2Parser::createTextLocatorWithAttributes(const Attributes &attributes)
{
    if (!m_currentQuotation)
        return VKTActionResult::success();
    if (m_currentDocument && m_QHTML1Documents.contains(m_currentDocument))
        return createQHTML1TextLocatorWithAttributes(attributes);
    return createQHTML2TextLocatorWithAttributes(attributes);
}

const VKTHPRXPositionDefinition &VKTHPRX2Parser::legacyPositionDefinition()
{
    // Made once: a vocabulary is a table of every name of its version.
    if (!m_legacyPositionDefinition)
        m_legacyPositionDefinition = std::make_unique<VKTHPRXPositionDefinition>(
            HPRXDefinition().HPRXVersion() < VKTHPRXDefinition::version20
                ? HPRXDefinition()
                : VKTHPRXDefinition(VKTHPRXDefinition::version11, creatorInfo()));
    return *m_legacyPositionDefinition;
}

VKTActionResultPtr
VKTHPRX2Parser::createQHTML1TextLocatorWithAttributes(const Attributes &attributes)
{
    // The positions of legacy texts are written as version 1.1 files write them.
    const VKTHPRXPositionDefinition &definition = legacyPositionDefinition();
    VKTNaturalRange range = VKTNaturalRangeMakeNone();
    QString description;
    if (!textImportHelper().makeNaturalRange(
            &range, VKTHPRXRangeConverters::converterAttributes(attributes), definition, true,
            &description))
        return quotationFailure(
            "VKTHPRXParser.createTextLocator.conversionFailed.description",
            u"Project import could not be completed. Conversion of text locator for quotation "
            u"%ld in document \u201c%@\u201d failed.\n\n%@"_s,
            description);
    // The table is the helper's current one, so the helper must still be set to the document this
    // quotation belongs to.
    const std::shared_ptr<VKTTextLookupTable> &table = textImportHelper().currentTextLookupTable();
    const quint64 length = table->naturalLength();
    // A start equal to the length is allowed and marks the end of the text; in a text of 100
    // characters 100 passes and 101 fails.
    if (range.location > length)
        return quotationFailure(
            "VKTHPRXParser.createTextLocator.locatorBeyondDocumentEnd.description",
            u"Project import could not be completed. Text locator for quotation %ld in document "
            u"\u201c%@\u201d lies beyond end of document.\n\n%@"_s,
            description);
    // Comparing with the remaining length avoids the sum of location and length, which could wrap
    // around for unsigned numbers. The subtraction is sound because the test above has passed.
    // With 100 characters, a start of 90 and a length of 20, the range is cut to 10.
    if (range.length > length - range.location) {
        TAVREL_LOG(lcProjectImport, Warning).noquote()
            << u"Quotation %1:%2 extends beyond end of document (%3+%4 > %5). Truncating."_s
                   .arg(m_currentDocument ? m_currentDocument->numberValue() : 0)
                   .arg(m_currentQuotation->numberValue())
                   .arg(range.location)
                   .arg(range.length)
                   .arg(length);
        range.length = length - range.location;
    }
    const VKTQHTML1TextLocator locator(range);
    m_currentQuotation->setLocatorObject(&locator);
    // Uses the range after the cut, so the short text and the locator cover the same characters.
    VKTQuotationTruncatedText::updateTruncatedTextContentFromOriginalText(
        *m_currentQuotation, table->substringWithNaturalRange(range));
    return VKTActionResult::success();
}

VKTActionResultPtr
VKTHPRX2Parser::createQHTML2TextLocatorWithAttributes(const Attributes &attributes)
{
    const VKTHPRXPositionDefinition definition(HPRXDefinition());
    VKTHTMLRange range = VKTHTMLRangeMakeNone();
    QString description;
    if (!textImportHelper().makeHTMLRange(&range,
                                          VKTHPRXRangeConverters::converterAttributes(attributes),
                                          definition, &description))
        return quotationFailure(
            "VKTHPRXParser.createTextLocator.conversionFailed.description",
            u"Project import could not be completed. Conversion of text locator for quotation "
            u"%ld in document \u201c%@\u201d failed.\n\n%@"_s,
            description);
    // A successful conversion can still leave an invalid range, so it is tested before the table
    // is asked to translate it.
    if (!VKTHTMLRangeIsValid(range))
        return quotationFailure(
            "VKTHPRX2Parser.createQHTML2TextLocator.invalidLocator.description",
            u"Project import could not be completed. Text locator for quotation %ld in document "
            u"\u201c%@\u201d is invalid.\n\n%@"_s,
            description);
    // HTML ranges can be resolved only by the HTML kind of table. Another kind, or none, gives a
    // null pointer here and a failure instead of a wrong position.
    const auto table = std::dynamic_pointer_cast<VKTHTMLLookupTable>(
        textImportHelper().currentTextLookupTable());
    if (!table)
        return quotationFailure(
            "VKTHPRXParser.createTextLocator.conversionFailed.description",
            u"Project import could not be completed. Conversion of text locator for quotation "
            u"%ld in document \u201c%@\u201d failed.\n\n%@"_s,
            u"The text lookup table must be of type VKTTextLookupTableTypeHTML."_s);
    // The locator receives the range in both forms, as an HTML range and as the natural range the
    // table derives from it.
    const VKTTextLocator locator(range, table->naturalRangeForHTMLRange(range));
    m_currentQuotation->setLocatorObject(&locator);
    VKTQuotationTruncatedText::updateTruncatedTextContentFromOriginalText(
        *m_currentQuotation, table->substringWithHTMLRange(range));
    return VKTActionResult::success();
}

VKTActionResultPtr VKTHPRX2Parser::createPDFTextLocatorWithAttributes(const Attributes &attributes)
{
    if (!m_currentQuotation)
        return VKTActionResult::success();
    const auto failure = [&] {
        // The third placeholder of this text is the error code, not a description, so the code is
        // passed as a string in the description's place.
        return quotationFailure(
            "Project import could not be completed. Conversion of PDF locator for quotation %ld "
            "in document \"%@\" failed. (Error code: %llu)",
            u"Project import could not be completed. Conversion of PDF locator for quotation %ld "
            u"in document \"%@\" failed. (Error code: %llu)"_s,
            u"262"_s);
    };
    const std::shared_ptr<VKTPDFLookupTable> table = m_currentPDFLookupTable;
    if (!table) {
        TAVREL_LOG(lcProjectImport, Info).noquote()
            << u"### Cannot create PDF Text Locator: No current PDF Lookup Table."_s;
        return failure();
    }
    const auto value = [&](const char16_t *property) {
        return hprx2LenientInteger(attributes.value(HPRXName(property)));
    };
    // The file counts pages and characters from 1 with an inclusive end; the locator from 0
    // with an exclusive one. The arithmetic is checked: the bounds read from a file are any
    // 64-bit numbers.
    const auto less1 = [](qint64 v) { return v == std::numeric_limits<qint64>::min() ? v : v - 1; };
    qint64 p1 = less1(value(u"attStartPage"));
    qint64 s = less1(value(u"attStartIndex"));
    qint64 p2 = less1(value(u"attEndPage"));
    // The end index is not reduced: an inclusive end counted from 1 equals an exclusive end
    // counted from 0. Characters 5 to 9 of page 3 become page 2 with start 4 and end 9, which are
    // five characters.
    qint64 e = value(u"attEndIndex");
    const qint64 pages = qint64(table->numberOfPages());
    QString text;
    if (p1 == p2) {
        const qint64 lo = std::min(s, e);
        const qint64 hi = std::max(s, e);
        // A page outside the document gets -1 instead of a query to the table, and the test below
        // turns that into a failure.
        const qint64 n
            = p1 >= 0 && p1 < pages ? qint64(table->numberOfCharactersForPage(quint64(p1))) : -1;
        // The end may equal the number of characters, because it is exclusive. Once this test has
        // passed, taking the text cannot run past the page.
        if (n < 0 || lo < 0 || hi > n) {
            TAVREL_LOG(lcProjectImport, Warning).noquote()
                << u"Invalid range: startPage=%1 start=%2 endPage=%3 end=%4; LUT says page %5 "
                   u"has %6 characters."_s.arg(p1)
                       .arg(lo)
                       .arg(p1)
                       .arg(hi)
                       .arg(p1)
                       .arg(n);
            return failure();
        }
        text = table->charactersForPage(quint64(p1)).mid(lo, hi - lo);
        s = lo;
        e = hi;
    } else {
        if (p1 > p2) {
            std::swap(p1, p2);
            std::swap(s, e);
        }
        // Both pages are checked before the loop, which keeps the number of rounds within the page
        // count whatever the file says.
        if (p1 < 0 || p1 >= pages || p2 < 0 || p2 >= pages) {
            TAVREL_LOG(lcProjectImport, Warning).noquote()
                << u"Invalid page: startPage=%1 endPage=%2; LUT says document has %3 pages."_s
                       .arg(p1)
                       .arg(p2)
                       .arg(pages);
            return failure();
        }
        // The first page gives its characters from the start index on, pages in between give all
        // of theirs and the last gives those before the end index. With s = 10 on page 1 and e = 5
        // on page 3, that is page 1 from 10, all of page 2 and five characters of page 3.
        for (qint64 page = p1; page <= p2; ++page) {
            const qint64 n = qint64(table->numberOfCharactersForPage(quint64(page)));
            QString piece;
            // Only the first and last page have an index to check; pages in between are taken
            // whole and cannot be out of range.
            const bool bad = page == p1 ? (s < 0 || n < s) : page == p2 ? (e < 0 || e > n) : false;
            if (bad) {
                TAVREL_LOG(lcProjectImport, Warning).noquote()
                    << u"Invalid range: startPage=%1 start=%2 endPage=%3 end=%4; LUT says page "
                       u"%5 has %6 characters."_s.arg(p1)
                           .arg(s)
                           .arg(p2)
                           .arg(e)
                           .arg(page)
                           .arg(n);
                return failure();
            }
            // Only the first characters feed the quotation's short text.
            if (text.size() >= 100)
                continue;
            const QString characters = table->charactersForPage(quint64(page));
            if (page == p1)
                piece = characters.mid(s, n - s);
            else if (page == p2)
                piece = characters.left(e);
            else
                piece = characters;
            text += piece;
        }
    }
    // The conversions to unsigned are sound here, since both branches have rejected negative pages
    // and indexes.
    const VKTPDFTextLocator locator { quint64(p1), quint64(s), quint64(p2), quint64(e) };
    m_currentQuotation->setLocatorObject(&locator);
    VKTQuotationTruncatedText::updateTruncatedTextContentFromOriginalText(*m_currentQuotation,
                                                                          text);
    return VKTActionResult::success();
}
