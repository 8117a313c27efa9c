/*
 * Builds lookup tables for HTML texts and uses them to turn stored position attributes into HTML
 * or natural ranges. A create call parses the text, optionally after composing it to NFC, and
 * makes its table and document the current pair. That pair can be committed under a key and made
 * current again later, and the range methods work on whichever pair is current. A create call must
 * therefore have succeeded, or a key been made current, before ranges are asked for. Failures are
 * reported by a false result, mostly with a logged warning.
 */
#include "Conversion/VKTTextImportHelper.h"

#include "Actions/VKTActionProgressTask.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/ConversionLogging.h"
#include "Platform/DOM/ComposedHTML.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Text/Normalization.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"
#include "TextView/VKTNativeDocument.h"
#include "TextView/VKTNativeTextLoader.h"

#include <QJsonObject>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// The creator information as a failure text shows it.
QString describedCreatorInfo(const QVariant &info)
{
    // Nested maps are described by recursion, with the entries in key order: a map of a to 1 and b
    // to a map of c to 2 reads "{a = 1; b = {c = 2}}".
    if (info.typeId() == QMetaType::QVariantMap) {
        QStringList entries;
        const QVariantMap map = info.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            entries.append(it.key() + u" = "_s + describedCreatorInfo(it.value()));
        return u"{"_s + entries.join(u"; "_s) + u"}"_s;
    }
    return info.isValid() ? info.toString() : u"(null)"_s;
}

} // namespace

VKTTextImportHelper::VKTTextImportHelper() = default;
VKTTextImportHelper::~VKTTextImportHelper() = default;

// Without a document parsed beforehand the text is always parsed here.
bool VKTTextImportHelper::createTextLookupTableForContentHTML(const QString &html,
                                                              VKTTextLookupTableType type,
                                                              bool convertToNFC,
                                                              QString *convertedHTML)
{
    return createTextLookupTableForContentHTML(html, type, convertToNFC, convertedHTML, nullptr);
}

// Takes over parsed, which must be the tree of html as passed in. The current members change only
// once a new table exists, so after a failure the previous pair is still current and must not be
// committed for the failed text. *convertedHTML is written only on success with convertToNFC set.
bool VKTTextImportHelper::createTextLookupTableForContentHTML(
    const QString &html, VKTTextLookupTableType type, bool convertToNFC, QString *convertedHTML,
    std::unique_ptr<Platform::DOM::Document> parsed)
{
    if (type != VKTTextLookupTableTypeHTML && type != VKTTextLookupTableTypeEDR) {
        TAVREL_LOG(lcConversion, Warning).noquote()
            << QStringLiteral("Unable to create lookup table of type %1: only HTML and EDR "
                              "lookup tables are made here")
                   .arg(type);
        return false;
    }
    if (type == VKTTextLookupTableTypeEDR) {
        const QString text = convertToNFC ? Platform::DOM::composedHTML(html) : html;
        // A tree parsed from the uncomposed text would not match the composed one, so it is
        // dropped and the loader parses text itself.
        if (parsed && text != html)
            parsed.reset();
        if (!loadEDRTable(text, std::move(parsed)))
            return false;
        if (convertToNFC && convertedHTML) {
            // The result is the serialized tree, which may differ from html in more than
            // composition. When both are equal the caller's string is handed back, sharing its
            // data instead of keeping a second copy.
            const QString serialized
                = Platform::DOM::HTMLSerializer::outerHTML(m_currentDocument.get());
            *convertedHTML = serialized == html ? html : serialized;
        }
        return true;
    }
    // The stages a long text takes seconds in, as a task of the work's monitor (an import's
    // bar), each weighted by its share of the time: parsing about 45 %, the page data 15 %,
    // the table 40 % (a plain text of 5 MB). Without a monitor nothing is reported, nor for a
    // text below a mebibyte: it is through all of them in a few hundredths of a second, and the
    // caller's unit for it covers them (each report goes to the monitor's queue, which over
    // many short texts costs a twentieth of the work).
    constexpr qsizetype stagedLength = qsizetype(1) << 20;
    constexpr quint64 normalizingUnits = 2;
    constexpr quint64 parsingUnits = 9;
    constexpr quint64 pageDataUnits = 3;
    constexpr quint64 tableUnits = 8;
    constexpr quint64 serializingUnits = 2;
    // The total must equal the sum of the advances below: 9 + 3 + 8 = 20 units, or 24 with the 2 +
    // 2 for composing and serializing. The threshold compares UTF-16 code units, 1048576 of them.
    VKTActionProgressTask task(html.size() >= stagedLength
                                       && VKTProgressMonitor::hasCurrentProgressMonitor()
                                   ? VKTProgressMonitor::currentProgressMonitor()
                                   : nullptr,
                               parsingUnits + pageDataUnits + tableUnits
                                   + (convertToNFC ? normalizingUnits + serializingUnits : 0));
    const QString text = convertToNFC ? Platform::DOM::composedHTML(html) : html;
    if (convertToNFC)
        task.advance(normalizingUnits);
    // The ready tree is used only if composing left the text unchanged; otherwise the positions in
    // the table would belong to another text.
    std::shared_ptr<Platform::DOM::Document> document = parsed && text == html
        ? std::shared_ptr<Platform::DOM::Document>(std::move(parsed))
        : std::shared_ptr<Platform::DOM::Document>(Platform::DOM::HTMLParser::parseDocument(text));
    if (!document)
        return false;
    task.advance(parsingUnits);
    // The page data is empty (with the reason logged) for a text the table cannot describe.
    const QJsonObject pageData = VKTLookupTablePageData::pageDataForDocument(*document);
    task.advance(pageDataUnits);
    std::shared_ptr<VKTHTMLLookupTable> table
        = pageData.isEmpty() ? nullptr : VKTHTMLLookupTable::tableWithLUTData(pageData);
    task.advance(tableUnits);
    if (!table) {
        TAVREL_LOG(lcConversion, Warning).noquote()
            << QStringLiteral("Unable to create lookup table: the text cannot be loaded");
        return false;
    }
    // Table and document are replaced together, since the range converters are given both. The
    // loader of an earlier EDR table is no longer needed.
    m_currentTable = std::move(table);
    m_currentDocument = std::move(document);
    m_currentEDRLoad.reset();
    if (convertToNFC && convertedHTML) {
        const QString serialized
            = Platform::DOM::HTMLSerializer::outerHTML(m_currentDocument.get());
        *convertedHTML = serialized == html ? html : serialized;
    }
    // Advanced even when no converted text was asked for, because the total includes these units
    // whenever convertToNFC is set.
    if (convertToNFC)
        task.advance(serializingUnits);
    return true;
}

// Decodes the data as UTF-8, where invalid sequences become U+FFFD, and encodes the converted text
// back. Without convertToNFC *convertedData is left alone, so the caller goes on using its own
// data.
bool VKTTextImportHelper::createTextLookupTableForContentData(const QByteArray &data,
                                                              VKTTextLookupTableType type,
                                                              bool convertToNFC,
                                                              QByteArray *convertedData)
{
    const QString html = QString::fromUtf8(data);
    if (!convertToNFC)
        return createTextLookupTableForContentHTML(html, type, false, nullptr);
    QString converted;
    if (!createTextLookupTableForContentHTML(html, type, true, &converted))
        return false;
    if (convertedData)
        *convertedData = converted.toUtf8();
    return true;
}

bool VKTTextImportHelper::createTextLookupTableForContentData(const QByteArray &data,
                                                              bool convertToNFC,
                                                              QByteArray *convertedData)
{
    return createTextLookupTableForContentData(data, VKTTextLookupTableTypeHTML, convertToNFC,
                                               convertedData);
}

bool VKTTextImportHelper::createTextLookupTableForContentData(const QByteArray &data)
{
    return createTextLookupTableForContentData(data, VKTTextLookupTableTypeHTML, false, nullptr);
}

bool VKTTextImportHelper::createEDRLookupTableForContentData(const QByteArray &data)
{
    return createTextLookupTableForContentData(data, VKTTextLookupTableTypeEDR, false, nullptr);
}

// Drops the current pair only; what was committed under a key stays available.
void VKTTextImportHelper::clearCurrentTable()
{
    m_currentTable.reset();
    m_currentEDRLoad.reset();
    m_currentDocument.reset();
}

// Moves the current pair into the stores, after which nothing is current until the next create
// call or makeTransactionCurrentForKey(). With nothing current, nothing is stored.
void VKTTextImportHelper::commitCurrentTransactionForKey(const QString &key)
{
    if (m_currentTable)
        m_tables.insert(key, std::exchange(m_currentTable, nullptr));
    // This does not destroy an EDR tree: its document pointer shares ownership of the loader and
    // keeps it alive in m_documents.
    m_currentEDRLoad.reset();
    if (m_currentDocument)
        m_documents.insert(key, std::exchange(m_currentDocument, nullptr));
}

// Both parts must be stored under the key, else the current pair stays as it was. The pointers are
// copied, so the entry remains stored and can be made current again.
bool VKTTextImportHelper::makeTransactionCurrentForKey(const QString &key)
{
    const auto table = m_tables.constFind(key);
    const auto document = m_documents.constFind(key);
    if (table == m_tables.constEnd() || document == m_documents.constEnd())
        return false;
    m_currentTable = *table;
    m_currentDocument = *document;
    m_currentEDRLoad.reset();
    return true;
}

bool VKTTextImportHelper::loadEDRTable(const QString &text,
                                       std::unique_ptr<Platform::DOM::Document> parsed)
{
    // The tree the table describes is the one the loader prepares, kept as long as the table.
    auto loader = std::make_shared<VKTNativeTextLoader>();
    // The type applies to the next load, so it has to be set before either load call.
    loader->setLookupTableTypeForNextLoad(VKTTextLookupTableTypeEDR);
    const bool loaded
        = parsed ? loader->loadParsedDocument(std::move(parsed)) : loader->loadHTMLString(text);
    if (!loaded || !loader->lookupTable() || !loader->document()) {
        TAVREL_LOG(lcConversion, Warning).noquote()
            << QStringLiteral("Unable to create EDR lookup table: the text cannot be loaded");
        return false;
    }
    m_currentTable = loader->lookupTable();
    m_currentEDRLoad = loader;
    // The pointer refers to the loader's document but counts as an owner of the loader. Holding
    // the document therefore keeps the loader alive, and the tree is not deleted on its own.
    m_currentDocument
        = std::shared_ptr<Platform::DOM::Document>(loader, &loader->document()->document());
    return true;
}

// The converter is chosen from the attributes and the definition and works on the current pair. It
// may exist without being able to make HTML ranges, which is a failure too. On failure *range is
// set to none, so the caller never sees a half-filled range.
bool VKTTextImportHelper::makeHTMLRange(
    VKTHTMLRange *range, const VKTHPRXAttributesToRangeConverter::Attributes &attributes,
    const VKTHPRXConverterDefinition &definition, QString *failureDescription)
{
    TAVREL_ASSERT(range, u"rangePointer must not be NULL"_s);
    const std::unique_ptr<VKTHPRXAttributesToRangeConverter> converter
        = VKTHPRXAttributesToRangeConverter::converter(attributes, definition, m_currentTable,
                                                       m_currentDocument);
    // A plain pointer obtained from converter, which therefore stays in scope until the range is
    // made.
    auto *htmlConverter = converter ? converter->htmlRangeConverter() : nullptr;
    if (!htmlConverter)
        return failWithDescription(
            u"Unable to create HTML range converter for creatorInfo configuration: %1"_s.arg(
                describedCreatorInfo(definition.creatorInfo())),
            range, failureDescription);
    QString description;
    if (!htmlConverter->makeHTMLRange(range, &description))
        return failWithDescription(description, range, failureDescription);
    return true;
}

// Works as makeHTMLRange() does, then checks the result against the natural length of the current
// table. With mayExceedDocLength the end may lie beyond the document, but the start may not.
bool VKTTextImportHelper::makeNaturalRange(
    VKTNaturalRange *range, const VKTHPRXAttributesToRangeConverter::Attributes &attributes,
    const VKTHPRXConverterDefinition &definition, bool mayExceedDocLength,
    QString *failureDescription)
{
    TAVREL_ASSERT(range, u"rangePointer must not be NULL"_s);
    const std::unique_ptr<VKTHPRXAttributesToRangeConverter> converter
        = VKTHPRXAttributesToRangeConverter::converter(attributes, definition, m_currentTable,
                                                       m_currentDocument);
    auto *naturalConverter = converter ? converter->naturalRangeConverter() : nullptr;
    if (!naturalConverter)
        return failWithDescription(
            u"Unable to create natural range converter for creatorInfo configuration: %1"_s.arg(
                describedCreatorInfo(definition.creatorInfo())),
            range, failureDescription);
    QString description;
    if (!naturalConverter->makeNaturalRange(range, &description))
        return failWithDescription(description, range, failureDescription);
    const quint64 length = m_currentTable->naturalLength();
    // The end, computed without running over (a range's length may be any 64-bit number).
    const bool endExceeds = range->length > length || range->location > length - range->length;
    // A location equal to the length is accepted, which allows an empty range at the very end. The
    // message is put together before the call resets *range, so it shows the rejected values.
    if (range->location > length || (!mayExceedDocLength && endExceeds))
        return failWithDescription(u"Natural range %1 exceeds natural length %2 of document."_s
                                       .arg(VKTStringFromNaturalRange(*range))
                                       .arg(length),
                                   range, failureDescription);
    return true;
}

// Returns false in every case, so callers can return its result directly. With an empty
// description the range is still reset, but nothing is logged and *descriptionPointer keeps its
// value.
bool VKTTextImportHelper::failWithDescription(const QString &description, VKTHTMLRange *range,
                                              QString *descriptionPointer)
{
    *range = VKTHTMLRangeMakeNone();
    if (!description.isEmpty()) {
        TAVREL_LOG(lcConversion, Warning).noquote() << description;
        if (descriptionPointer)
            *descriptionPointer = description;
    }
    return false;
}

// The same for natural ranges, whose empty value is a different one.
bool VKTTextImportHelper::failWithDescription(const QString &description, VKTNaturalRange *range,
                                              QString *descriptionPointer)
{
    *range = VKTNaturalRangeMakeNone();
    if (!description.isEmpty()) {
        TAVREL_LOG(lcConversion, Warning).noquote() << description;
        if (descriptionPointer)
            *descriptionPointer = description;
    }
    return false;
}
