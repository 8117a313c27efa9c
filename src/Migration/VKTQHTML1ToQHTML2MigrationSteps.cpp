/*
 * Turns one stored QHTML1 text into QHTML2 and carries the positions in it along. The text is read
 * from its file, composed to NFC with an encoded-range table, converted and checked, and the
 * result gets an HTML table; from the two tables a locators converter is made that maps old ranges
 * to new ones. Loads made on the way can be handed to the next step, which saves parsing the same
 * text again. The converter has to be filled with the quotations' locators before they are
 * replaced, while the transcript step adds its own as it goes. Failure shows as a null or false
 * result, which callers must test before using the other outputs.
 */
#include "Migration/VKTQHTML1ToQHTML2MigrationSteps.h"

#include "Conversion/VKTHTMLStringComparisonHelper.h"
#include "Conversion/VKTQHTML2Converter.h"
#include "Conversion/VKTQHTMLPlainTextMapping.h"
#include "Conversion/VKTStringComparisonHelpers.h"
#include "Conversion/VKTTextImportHelper.h"
#include "Migration/MigrationLogging.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Platform/DOM/Document.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Positions/VKTEDRLookupTable.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "TextView/VKTNativeDocument.h"
#include "TextView/VKTNativeTextLoader.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

const QString migrationStepsErrorDomain = u"VKTErrorDomain"_s;

// The handle is recorded by the URI of its object ID, not as a pointer, so the error does not
// depend on the object's lifetime. Without a handle the info stays empty.
Platform::Error contentHandleError(const QString &domain, qint64 code, const QString &description,
                                   VKTContentHandle *handle)
{
    QVariantMap info;
    if (handle)
        info.insert(u"ContentHandle"_s, handle->objectID().uriRepresentation());
    return Platform::Error::make(domain, code, description, info);
}

// Text for log and error messages only. Locators of other kinds than the two tested here are
// described by their class name alone.
QString describedLocator(const VKTLocator &locator)
{
    if (const auto *old = dynamic_cast<const VKTQHTML1TextLocator *>(&locator))
        return old->description();
    if (const auto *text = dynamic_cast<const VKTTextLocator *>(&locator)) {
        return u"<VKTTextLocator> %1 {%2, %3}"_s.arg(VKTStringFromHTMLRange(text->HTMLRange()))
            .arg(text->naturalRange().location)
            .arg(text->naturalRange().length);
    }
    return locator.className();
}

// Holds the one factory that the setter and the conversion share. It is returned by reference so
// that the setter can assign to it, and it stays in force for later conversions until it is
// replaced. While it is empty, the standard converter is made.
std::function<std::unique_ptr<VKTQHTML2Converter>()> &migrationConverterFactory()
{
    static std::function<std::unique_ptr<VKTQHTML2Converter>()> factory;
    return factory;
}

void logNotAQHTML1Locator(const VKTLocator &locator)
{
    TAVREL_LOG(lcMigration, Warning).noquote()
        << u"Locator is not an QHTML1 text locator: %1"_s.arg(describedLocator(locator));
}

} // namespace

VKTQHTML1ToQHTML2MigrationStep::~VKTQHTML1ToQHTML2MigrationStep() = default;

// The checks run from the handle to the content, its type, its file and its bytes, each relying on
// the one before. A null string is the sign of failure, and each such return sets an error first.
QString VKTQHTML1StringForContentHandleStep::QHTML1StringForContentHandle(VKTContentHandle *handle,
                                                                          Platform::Error *error)
{
    if (!handle) {
        Platform::setError(
            error,
            Platform::Error::make(migrationStepsErrorDomain, 141, u"Missing ContentHandle"_s));
        return {};
    }
    // A handle without main content gets the same error as one of a foreign type. The type is
    // tested by conformance, so subtypes of HTML are accepted too.
    VKTContent *content = handle->mainContent();
    if (!content
        || !Platform::UniformType::fromIdentifier(content->type())
                .conformsTo(Platform::kUTTypeHTML)) {
        Platform::setError(
            error,
            contentHandleError(migrationStepsErrorDomain, 266, u"Unknown content type"_s, handle));
        return {};
    }
    const QUrl url = content->currentURL();
    if (!url.isValid() || !url.isLocalFile()) {
        Platform::setError(
            error, contentHandleError(Platform::CocoaErrorDomain, 4, u"File not found"_s, handle));
        return {};
    }
    Platform::Error readError;
    const std::optional<QByteArray> bytes
        = Platform::FileSystem::readFile(url.toLocalFile(), &readError);
    if (!bytes) {
        Platform::setError(error, readError);
        return {};
    }
    // Stateless makes a sequence cut off at the end of the file count as an error; otherwise the
    // decoder would hold it back and wait for more bytes. The decoding itself runs when the
    // outcome is turned into a QString, so the variable must be a QString for the error test that
    // follows to mean anything.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError()) {
        // The file is not UTF-8: the reading error of a text in another encoding.
        Platform::setError(
            error,
            Platform::Error::make(Platform::CocoaErrorDomain, 261,
                                  u"The file couldn’t be opened using text "
                                  "encoding Unicode (UTF-8)."_s,
                                  { { Platform::FilePathErrorKey, url.toLocalFile() } }));
        return {};
    }
    // Null would tell the caller that reading failed, so a null text from a decoding without
    // errors is replaced by one that is not null.
    if (text.isNull())
        text = u""_s;
    return text;
}

QString VKTNFCStringForQHTML1StringStep::NFCStringForQHTML1String(
    const QString &QHTML1String, std::shared_ptr<VKTTextLookupTable> *EDRLookupTable,
    std::shared_ptr<const Platform::DOM::Document> *loadedTree,
    std::shared_ptr<const VKTNativeTextLoader> *load)
{
    // The encoded-range table describes text only as the whole content of an element: stored
    // QHTML1 has text beside elements everywhere, so each such run goes into a span first (the
    // plain text, and with it every position, stays the same).
    // The tree read to find those runs is the load's when there are none (nothing changed).
    VKTTextImportHelper helper;
    QString converted;
    std::unique_ptr<Platform::DOM::Document> parsed;
    const QString wrapped
        = VKTHTMLStringComparisonHelper::QHTML1StringWithTextBesideElementsWrapped(QHTML1String,
                                                                                   &parsed);
    // The tree parsed while looking for loose text is passed on, so the helper can use it in place
    // of parsing again. When the load fails, the method returns before it touches any of the
    // caller's outputs.
    if (!helper.createTextLookupTableForContentHTML(wrapped, VKTTextLookupTableTypeEDR, true,
                                                    &converted, std::move(parsed))
        || converted.isNull())
        return {};
    // The table, tree and load are shared pointers, so they outlive the local helper. The type is
    // asserted because the later position mapping reads this table as one of encoded ranges.
    if (EDRLookupTable) {
        const std::shared_ptr<VKTTextLookupTable> &table = helper.currentTextLookupTable();
        TAVREL_ASSERT(
            table && table->type() == VKTTextLookupTableTypeEDR,
            u"The text lookup table must be of type %1."_s.arg(u"VKTTextLookupTableTypeEDR"_s));
        *EDRLookupTable = table;
    }
    if (loadedTree)
        *loadedTree = helper.currentDOMDocument();
    if (load)
        *load = helper.currentEDRLoad();
    return converted;
}

QString VKTQHTML2StringFromQHTML1StringStep::QHTML2StringFromQHTML1String(
    const QString &QHTML1String, quint64 comparisonOptions, bool *whitespaceChanged,
    QList<QList<VKTEncodedDOMRange>> *inputElementEDRs, Platform::Error *error,
    std::shared_ptr<const VKTNativeTextLoader> QHTML1Load,
    std::shared_ptr<const VKTNativeTextLoader> *QHTML2Load)
{
    // A converter is made for each call, so the loads, flags and ranges it gathers belong to this
    // text alone.
    const std::unique_ptr<VKTQHTML2Converter> made = migrationConverterFactory()
        ? migrationConverterFactory()()
        : std::make_unique<VKTQHTML2Converter>();
    VKTQHTML2Converter &converter = *made;
    converter.setQHTML1Load(std::move(QHTML1Load));
    // Has to be set before the conversion: the converter is asked to keep the load of its result
    // only if the caller wants it, and it is collected below once the conversion is done.
    converter.setKeepsQHTML2Load(QHTML2Load != nullptr);
    bool isValid = false;
    bool contentsAreEqual = false;
    Platform::Error conversionError;
    const QString result = converter.QHTML2StringFromQHTML1String(
        QHTML1String, &isValid, &contentsAreEqual, comparisonOptions, &conversionError);
    // A returned text is not enough; it must also validate and have the same contents as the
    // input. If one of the three fails, the text is dropped, the converter's error is passed on
    // and the other outputs keep their old values.
    if (result.isNull() || !isValid || !contentsAreEqual) {
        Platform::setError(error, conversionError);
        return {};
    }
    if (whitespaceChanged)
        *whitespaceChanged = converter.whitespaceChanged();
    if (inputElementEDRs)
        *inputElementEDRs
            = { converter.inputElementQHTML1EDRs(), converter.inputElementQHTML2EDRs() };
    if (QHTML2Load)
        *QHTML2Load = converter.QHTML2Load();
    return result;
}

void VKTQHTML2StringFromQHTML1StringStep::setConverterFactory(
    std::function<std::unique_ptr<VKTQHTML2Converter>()> factory)
{
    migrationConverterFactory() = std::move(factory);
}

// Asked before each real load. True lets the load go ahead and decide; an override that answers
// false makes the attempt fail without loading, yet it still counts towards the maximum.
bool VKTHTMLLookupTableForQHTML2StringStep::attemptLoad(int)
{
    return true;
}

std::shared_ptr<VKTHTMLLookupTable>
VKTHTMLLookupTableForQHTML2StringStep::HTMLLookupTableForQHTML2String(
    const QString &QHTML2String, const QList<VKTEncodedDOMRange> &inputElementEDRs,
    QList<Platform::Range> *codeUnitRanges, Platform::Error *error,
    std::shared_ptr<const VKTNativeTextLoader> load)
{
    std::shared_ptr<const VKTNativeTextLoader> loader;
    // A load handed in is used only if it carries an HTML table. With another table type, or with
    // no table, it is ignored and the text is loaded afresh.
    if (load && load->lookupTable() && load->lookupTable()->type() == VKTTextLookupTableTypeHTML)
        loader = std::move(load);
    for (int attempt = 1; !loader && attempt <= maximumLoadAttempts; ++attempt) {
        // Each attempt gets a new loader, so nothing left by a failed one can reach the next. The
        // table type applies to the next load and must therefore be set before it.
        auto candidate = std::make_shared<VKTNativeTextLoader>();
        candidate->setLookupTableTypeForNextLoad(VKTTextLookupTableTypeHTML);
        if (attemptLoad(attempt) && candidate->loadHTMLString(QHTML2String)
            && candidate->lookupTable()) {
            loader = std::move(candidate);
            break;
        }
        // The message announces the coming attempt: after the first failure it reads "2 of 5".
        // After the fifth there is nothing to announce, so five failures log four warnings and
        // then end in the error below.
        if (attempt < maximumLoadAttempts) {
            TAVREL_LOG(lcMigration, Warning).noquote()
                << u"Immediately trying to load HTML string again (%1 of %2)."_s.arg(attempt + 1)
                       .arg(maximumLoadAttempts);
        }
    }
    if (!loader) {
        Platform::setError(error,
                           Platform::Error::make(migrationStepsErrorDomain, 141,
                                                 u"Failed to load HTML string in "
                                                 "VKTHTMLLookupTableForQHTML2StringStep."_s));
        return nullptr;
    }
    // The cast is unchecked. It holds because a load handed in was tested for the HTML type above,
    // and the loop's own loaders were told to make such a table.
    auto table = std::static_pointer_cast<VKTHTMLLookupTable>(loader->lookupTable());
    if (codeUnitRanges) {
        // Old entries are cleared so that the range at index i belongs to the input element at
        // index i. The ranges are worked out from the very load whose table is returned, so both
        // describe the same text.
        codeUnitRanges->clear();
        for (const VKTEncodedDOMRange &range : inputElementEDRs) {
            codeUnitRanges->append(
                VKTHTMLStringComparisonHelper::codeUnitRangeForControlRange(*loader, range));
        }
    }
    return table;
}

std::unique_ptr<VKTQHTML1ToQHTML2LocatorsConverter> VKTQHTML1ToQHTML2LocatorsConverter::converter(
    std::shared_ptr<const VKTTextLookupTable> EDRLookupTable,
    std::shared_ptr<const VKTHTMLLookupTable> HTMLLookupTable, bool whitespaceChanged,
    const QList<QList<Platform::Range>> &inputElementCodeUnitRanges, Platform::Error *error)
{
    TAVREL_ASSERT(EDRLookupTable, u"EDRLookupTable must not be nil."_s);
    TAVREL_ASSERT(HTMLLookupTable, u"HTMLLookupTable must not be nil."_s);
    // The mapping gets copies of the two shared pointers and must be made before they are moved
    // into the converter below; after the move they would be null.
    std::unique_ptr<VKTQHTMLPlainTextMapping> mapping = VKTQHTMLPlainTextMapping::mapping(
        EDRLookupTable, HTMLLookupTable, inputElementCodeUnitRanges, error);
    if (!mapping)
        return nullptr;
    // The constructor is private, so std::make_unique cannot reach it and the object is created
    // with new.
    std::unique_ptr<VKTQHTML1ToQHTML2LocatorsConverter> converter(
        new VKTQHTML1ToQHTML2LocatorsConverter);
    converter->m_EDRLookupTable = std::move(EDRLookupTable);
    converter->m_HTMLLookupTable = std::move(HTMLLookupTable);
    converter->m_whitespaceChanged = whitespaceChanged;
    converter->m_mapping = std::move(mapping);
    return converter;
}

// Defined here because the header only forward-declares the mapping, and destroying the unique
// pointer to it needs the complete type.
VKTQHTML1ToQHTML2LocatorsConverter::~VKTQHTML1ToQHTML2LocatorsConverter() = default;

// Records the new locator for a QHTML1 range, keyed by location and length. Two quotations over
// location 10, length 5 share one entry: the second call finds the key and returns true without
// mapping or comparing again. After a failure nothing is recorded, so a later lookup of that range
// finds nothing.
bool VKTQHTML1ToQHTML2LocatorsConverter::addQHTML1Locator(const VKTQHTML1TextLocator &locator)
{
    const QPair<quint64, quint64> key { locator.naturalRange().location,
                                        locator.naturalRange().length };
    if (m_locators.contains(key))
        return true;
    bool nonWhitespaceChanged = false;
    const VKTTextLocator proposed
        = m_mapping->QHTML2LocatorForQHTML1Locator(locator, &nonWhitespaceChanged);
    // When the mapping reports that the range touches replaced text, old and new text differ by
    // design and a comparison would reject a good locator. For other ranges the texts must agree
    // apart from white space.
    if (!nonWhitespaceChanged && !validateTextContentsForQHTML1Locator(locator, proposed, true)) {
        TAVREL_LOG(lcMigration, Warning).noquote()
            << u"Contents for locators do not match:\n%1 ==>\n%2"_s.arg(describedLocator(locator),
                                                                        describedLocator(proposed));
        return false;
    }
    m_locators.insert(key, proposed);
    return true;
}

// A plain lookup that never maps on demand: a range that was not added successfully before gives
// no value.
std::optional<VKTTextLocator> VKTQHTML1ToQHTML2LocatorsConverter::QHTML2LocatorForQHTML1Locator(
    const VKTQHTML1TextLocator &locator) const
{
    const auto found
        = m_locators.constFind({ locator.naturalRange().location, locator.naturalRange().length });
    if (found == m_locators.constEnd())
        return std::nullopt;
    return *found;
}

bool VKTQHTML1ToQHTML2LocatorsConverter::validateTextContentsForQHTML1Locator(
    const VKTQHTML1TextLocator &locator, const VKTTextLocator &proposed,
    bool ignoringWhitespace) const
{
    // The old text is cut out by natural range from the encoded-range table, the new one by HTML
    // range from the HTML table. A null substring means the range could not be read and fails; an
    // empty one goes on to the comparison.
    const QString old = m_EDRLookupTable->substringWithNaturalRange(locator.naturalRange());
    if (old.isNull()) {
        TAVREL_LOG(lcMigration, Warning).noquote()
            << u"Failed to get QHTML1 text content for locator: %1"_s.arg(
                   describedLocator(locator));
        return false;
    }
    // Brings the old text into composed form before comparing. An "é" stored as a letter and a
    // combining accent is two code units and would otherwise differ from the single composed
    // character.
    const QString QHTML1Text = old.normalized(QString::NormalizationForm_C);
    const QString QHTML2Text = m_HTMLLookupTable->substringWithHTMLRange(proposed.HTMLRange());
    if (QHTML2Text.isNull()) {
        TAVREL_LOG(lcMigration, Warning).noquote()
            << u"Failed to get QHTML2 text content for locator: %1"_s.arg(
                   describedLocator(proposed));
        return false;
    }
    std::optional<VKTStringDifference> difference;
    if (!VKTPlainTextComparisonHelper::compareQHTML1PlainTextString(
            QHTML1Text, QHTML2Text, ignoringWhitespace, &difference)) {
        TAVREL_LOG(lcMigration, Warning).noquote()
            << u"Strings are not equal:\n    QHTML1: '%1'\n    QHTML2: '%2'\n    first "
               "difference: %3"_s.arg(QHTML1Text, QHTML2Text,
                                      difference ? difference->description() : QString());
        return false;
    }
    return true;
}

std::unique_ptr<VKTQHTML1ToQHTML2LocatorsConverter>
VKTCreateQHTML1ToQHTML2LocatorsConverterStep::locatorsConverterForLocatorsOfDocument(
    VKTDocument *document, std::shared_ptr<const VKTTextLookupTable> EDRLookupTable,
    std::shared_ptr<const VKTHTMLLookupTable> HTMLLookupTable, bool whitespaceChanged,
    const QList<QList<Platform::Range>> &inputElementCodeUnitRanges, Platform::Error *error)
{
    // Only collects: the quotations are read and keep their old locators. It is all or nothing,
    // since the first locator that cannot be added discards the whole converter, so a conversion
    // is not begun with a gap in it.
    std::unique_ptr<VKTQHTML1ToQHTML2LocatorsConverter> converter
        = VKTQHTML1ToQHTML2LocatorsConverter::converter(
            std::move(EDRLookupTable), std::move(HTMLLookupTable), whitespaceChanged,
            inputElementCodeUnitRanges, error);
    if (!converter)
        return nullptr;
    for (VKTLayer *layer : document->layers()) {
        for (VKTQuotation *quotation : layer->quotations()) {
            const VKTLocatorPtr locator = quotation->locatorObject();
            if (!locator)
                continue;
            // Quotations with no locator or with one of another kind are skipped and do not count
            // as failures. The conversion step skips by the same tests, so it asks only for ranges
            // that were offered here.
            const auto *old = dynamic_cast<const VKTQHTML1TextLocator *>(locator.get());
            if (!old) {
                logNotAQHTML1Locator(*locator);
                continue;
            }
            if (!converter->addQHTML1Locator(*old)) {
                const QString message
                    = u"Failed to add QHTML1 text locator to converter: %1."_s.arg(
                        describedLocator(*old));
                TAVREL_LOG(lcMigration, Warning).noquote() << message;
                Platform::setError(error,
                                   Platform::Error::make(migrationStepsErrorDomain, 138, message));
                return nullptr;
            }
        }
    }
    return converter;
}

bool VKTQHTML1ToQHTML2LocatorsConversionStep::convertLocatorsOfDocument(
    VKTDocument *document, const VKTQHTML1ToQHTML2LocatorsConverter &converter)
{
    // Expects a converter filled from this same document. A QHTML1 range missing from it ends the
    // walk with false, and the quotations handled before that already have their new locators.
    for (VKTLayer *layer : document->layers()) {
        for (VKTQuotation *quotation : layer->quotations()) {
            const VKTLocatorPtr locator = quotation->locatorObject();
            if (!locator)
                continue;
            const auto *old = dynamic_cast<const VKTQHTML1TextLocator *>(locator.get());
            if (!old) {
                logNotAQHTML1Locator(*locator);
                continue;
            }
            const std::optional<VKTTextLocator> converted
                = converter.QHTML2LocatorForQHTML1Locator(*old);
            if (!converted)
                return false;
            quotation->setLocatorObject(&*converted);
        }
    }
    return true;
}

bool VKTQHTML1ToQHTML2SynchroListLocatorsConversionStep::
    convertSynchroListLocatorsReferencingDocument(VKTDocument *document,
                                                  VKTQHTML1ToQHTML2LocatorsConverter &converter)
{
    // Transcripts are reached through the project, so a document outside a project has none to
    // convert, which counts as success.
    VKTProject *project = document->project();
    if (!project)
        return true;
    for (VKTSynchroList *list : project->synchroLists()) {
        // This test is also what the method below relies on: it assumes that the document belongs
        // to the list and does not check it again.
        if (!list->documents().contains(document))
            continue;
        if (!convertLocatorsInSynchroList(list, document, converter))
            return false;
    }
    return true;
}

bool VKTQHTML1ToQHTML2SynchroListLocatorsConversionStep::convertLocatorsInSynchroList(
    VKTSynchroList *list, VKTDocument *document, VKTQHTML1ToQHTML2LocatorsConverter &converter)
{
    const QList<VKTDocument *> documents = list->documents();
    // An entry holds one locator for each side. In a list of documents A and B, A uses locator 1
    // and B uses locator 2; a document that is not the first is taken to be the second. The other
    // side's locators are not touched.
    const bool firstSide = !documents.isEmpty() && documents.first() == document;
    for (VKTSynchroListEntry *entry : list->entries()) {
        const VKTLocatorPtr locator = firstSide ? entry->locator1Object() : entry->locator2Object();
        if (!locator)
            continue;
        const auto *old = dynamic_cast<const VKTQHTML1TextLocator *>(locator.get());
        if (!old) {
            logNotAQHTML1Locator(*locator);
            continue;
        }
        // The converter may so far hold only the quotations' ranges, so each transcript locator is
        // added before it is looked up, which is why this step needs a converter it can change. A
        // range already recorded for a quotation is simply reused.
        if (!converter.addQHTML1Locator(*old)) {
            TAVREL_LOG(lcMigration, Warning).noquote()
                << u"Failed to add QHTML1 synchro list locator to converter: %1"_s.arg(
                       describedLocator(*old));
            return false;
        }
        const std::optional<VKTTextLocator> converted
            = converter.QHTML2LocatorForQHTML1Locator(*old);
        if (!converted) {
            TAVREL_LOG(lcMigration, Warning).noquote()
                << u"Failed to comvert QHTML1 synchro list locator: %1"_s.arg(
                       describedLocator(*old));
            return false;
        }
        // The new locator must go back to the side it was read from, or it would overwrite the
        // position in the other document.
        if (firstSide)
            entry->setLocator1Object(&*converted);
        else
            entry->setLocator2Object(&*converted);
    }
    return true;
}
