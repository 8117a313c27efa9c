/*
 * Supplies what actions on random quotations share: loading a document's content with its lookup
 * table, drawing random positions in it, and remembering the quotations of a run. Loading goes
 * from the file path to the content and then to the stored table, and the first step that fails
 * fills the error and ends the chain. The loaded PDF or table is what the matching generator needs
 * to turn random draws into locators. Quotations are held weakly and exchanged for the project
 * context's objects when the run finishes.
 */
#include "EditingActions/VKTTestQuotationsAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Random.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTTextLocator.h"

#include <QStringDecoder>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

constexpr qint64 testLookupTableMissingCode = 136;
constexpr qint64 testDocumentLoadCode = 138;

Platform::Error lookupTableError(const char *format, const VKTDocument &document,
                                 const Platform::Error &underlying = {})
{
    QVariantMap info;
    if (!underlying.isNull())
        info.insert(Platform::UnderlyingErrorKey, QVariant::fromValue(underlying));
    return Platform::Error::make(VKTErrorDomain, testLookupTableMissingCode,
                                 Support::localized(format).replace(u"%@"_s, document.name()),
                                 info);
}

} // namespace

// The initializer tests the pointer because it runs before the assertion in the body; a plain
// layer->objectID() would dereference null before the assertion could report it.
VKTTestQuotationsAction::VKTTestQuotationsAction(VKTLayer *layer)
    : m_layerID(layer ? layer->objectID() : Platform::ObjectID())
{
    TAVREL_ASSERT(layer, Platform::invalidParameterMessage("layer"));
}

VKTTestQuotationsAction::~VKTTestQuotationsAction() = default;

QList<VKTQuotation *> VKTTestQuotationsAction::quotations() const
{
    return Support::liveOutputs(m_quotations);
}

void VKTTestQuotationsAction::setQuotations(const QList<VKTQuotation *> &quotations)
{
    // Replaces the earlier list instead of adding to it. The weak references do not keep a
    // quotation alive.
    m_quotations.clear();
    for (VKTQuotation *quotation : quotations)
        m_quotations.append(Platform::WeakRef<VKTQuotation>(quotation));
}

VKTActionResultPtr VKTTestQuotationsAction::finishSuccessfully(bool successfully,
                                                               VKTActionContext &context)
{
    // Taken before the clearing, since quotations() reads the same member. From here on the list
    // stays empty unless the exchange succeeds, so a failed run or a failed lookup leaves no
    // quotations behind.
    const QList<VKTQuotation *> made = quotations();
    m_quotations.clear();
    if (!successfully)
        return VKTActionResult::unchanged();
    Platform::Error error;
    const auto found
        = Support::objectsInContext(QList<Platform::ManagedObject *>(made.begin(), made.end()),
                                    *context.projectContext(), &error);
    if (!found)
        return VKTActionResult::failureWithError(error);
    QList<VKTQuotation *> list;
    for (Platform::ManagedObject *object : *found)
        list.append(dynamic_cast<VKTQuotation *>(object));
    setQuotations(list);
    return VKTActionResult::unchanged();
}

double VKTTestQuotationsAction::randomUnit()
{
    // RandMax itself can be drawn, so 1.0 is a possible result and callers must not treat the
    // upper end as excluded.
    return double(Platform::rand()) / double(Platform::RandMax);
}

QString VKTTestQuotationsAction::contentFilePath(VKTDocument &document)
{
    VKTMedium *medium = document.medium();
    VKTContentHandle *handle = medium ? medium->contentHandle() : nullptr;
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    const QUrl url = content ? content->currentURL() : QUrl();
    // A missing medium, handle or content leaves the URL empty, which is not a local file, so
    // these cases and a remote URL all give the same empty path.
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

Platform::Error VKTTestQuotationsAction::loadError(qint64 code, const char *description,
                                                   const Platform::Error &underlying)
{
    QVariantMap info;
    if (!underlying.isNull())
        info.insert(Platform::UnderlyingErrorKey, QVariant::fromValue(underlying));
    return Platform::Error::make(
        VKTErrorDomain, code,
        Support::localized(description).replace(u"%llu"_s, QString::number(code)), info);
}

namespace {

// \a made in \a error; answers none.
std::nullptr_t failedWith(Platform::Error *error, const Platform::Error &made)
{
    if (error)
        *error = made;
    // A null pointer constant converts to any shared_ptr type, so the PDF and the HTML loaders can
    // both set the error and return in one statement.
    return nullptr;
}

} // namespace

QString VKTTestQuotationsAction::contentFileOrError(VKTDocument &document, Platform::Error *error)
{
    const QString path = contentFilePath(document);
    if (path.isEmpty() && error)
        *error = loadError(testDocumentLoadCode, "Missing URL for document. (Error code: %llu)");
    return path;
}

std::shared_ptr<Platform::PDFDocument>
VKTTestQuotationsAction::openPDFDocument(VKTDocument &document, Platform::Error *error)
{
    const QString path = contentFileOrError(document, error);
    if (path.isEmpty())
        return nullptr;
    std::shared_ptr<Platform::PDFDocument> pdf
        = Platform::PDFDocument::documentWithContentsOfFile(path);
    if (!pdf)
        return failedWith(
            error, loadError(testDocumentLoadCode, "Cannot load PDF document. (Error code: %llu)"));
    return pdf;
}

std::optional<QByteArray> VKTTestQuotationsAction::lookupTableData(VKTDocument &document,
                                                                   const QString &metadatum,
                                                                   Platform::Error *error)
{
    // The document must have a medium here. Both loaders meet this by asking for the content file
    // first: a non-empty path can only come from an existing medium.
    std::optional<QByteArray> data = document.medium()->dataOfMetadatumWithName(metadatum);
    if (!data && error)
        *error = lookupTableError("Could not find lookup table data for document \"%@\"", document);
    return data;
}

std::shared_ptr<Platform::PDFDocument>
VKTTestQuotationsAction::loadPDFDocument(VKTDocument &document, Platform::Error *error)
{
    std::shared_ptr<Platform::PDFDocument> pdf = openPDFDocument(document, error);
    if (!pdf)
        return nullptr;
    const std::optional<QByteArray> data
        = lookupTableData(document, VKTMediumMetadatumNamePDFLookupTable, error);
    if (!data)
        return nullptr;
    Platform::Error tableError;
    // The table is built only to prove that the stored data fits this PDF, and is dropped at once;
    // the caller gets the PDF alone. The two returns above pass on the error their helper has
    // already set.
    if (!VKTPDFLookupTable::lookupTableWithStoredData(pdf.get(), *data, &tableError))
        return failedWith(error,
                          lookupTableError("Could not initialize lookup table for document \"%@\".",
                                           document, tableError));
    return pdf;
}

std::shared_ptr<VKTHTMLLookupTable>
VKTTestQuotationsAction::loadHTMLLookupTable(VKTDocument &document, Platform::Error *error)
{
    const QString path = contentFileOrError(document, error);
    if (path.isEmpty())
        return nullptr;
    Platform::Error readError;
    const std::optional<QByteArray> bytes = Platform::FileSystem::readFile(path, &readError);
    if (!bytes)
        return failedWith(error,
                          loadError(testDocumentLoadCode,
                                    "Cannot load text document. (Error code: %llu)", readError));
    // The text itself is not needed; it must read as UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The type must stay QString: decode() returns a lazy object, and the conversion to a string
    // does the decoding. With auto nothing would have been decoded yet, and hasError() below would
    // report no error for invalid bytes.
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return failedWith(
            error,
            loadError(testDocumentLoadCode, "Cannot load text document. (Error code: %llu)"));
    const std::optional<QByteArray> data
        = lookupTableData(document, VKTMediumMetadatumNameTextLookupTable, error);
    if (!data)
        return nullptr;
    VKTHTMLLookupTable::registerClassForKeyedUnarchiver();
    Platform::Error archiveError;
    const QVariant root = Platform::KeyedUnarchiver::unarchivedObject(
        *data, true, VKTHTMLLookupTable::classNamesForSecureDecoding(), &archiveError);
    // The cast also gives null for an archive that reads well but holds another class. That ends
    // in code 136 too, with an underlying error only if the unarchiver set one.
    auto table = std::dynamic_pointer_cast<VKTHTMLLookupTable>(root.value<Platform::CodingPtr>());
    if (!table)
        return failedWith(error,
                          lookupTableError("Could not initialize lookup table for document \"%@\".",
                                           document, archiveError));
    return table;
}

std::shared_ptr<VKTPDFRectLocator>
VKTTestQuotationsAction::randomPDFRectLocatorOnPageWithIndex(quint64 pageIndex,
                                                             const Platform::Rect &bounds)
{
    // Separate statements fix the order of the draws, which function arguments would not. The two
    // corners may fall either way round, so the minimum and the absolute difference put them
    // right: in bounds of 600 by 800 at (0, 0), draws of 0.75, 0.5, 0.25 and 0.25 give the corners
    // (450, 400) and (150, 200), hence a rectangle at (150, 200) of 300 by 200.
    const double x1 = randomUnit() * bounds.size.width + bounds.origin.x;
    const double y1 = randomUnit() * bounds.size.height + bounds.origin.y;
    const double x2 = randomUnit() * bounds.size.width + bounds.origin.x;
    const double y2 = randomUnit() * bounds.size.height + bounds.origin.y;
    return std::make_shared<VKTPDFRectLocator>(
        pageIndex,
        Platform::Rect(std::min(x1, x2), std::min(y1, y2), std::abs(x1 - x2), std::abs(y1 - y2)));
}

QList<VKTLocatorPtr>
VKTTestQuotationsAction::randomRectLocatorsForPDFDocument(const Platform::PDFDocument &pdf)
{
    QList<VKTLocatorPtr> locators;
    for (qint64 index = 0; index < pdf.pageCount(); ++index) {
        const std::shared_ptr<const Platform::PDFPage> page = pdf.pageAtIndex(index);
        // A page that cannot be had still gets its locators, drawn in a default rectangle, so the
        // list has 100 entries for each page counted.
        const Platform::Rect bounds = page ? page->mediaBox() : Platform::Rect();
        for (int i = 0; i < rectanglesPerPage; ++i)
            locators.append(randomPDFRectLocatorOnPageWithIndex(quint64(index), bounds));
    }
    return locators;
}

QList<VKTLocatorPtr>
VKTTestQuotationsAction::randomTextLocatorsForHTMLLookupTable(const VKTHTMLLookupTable &table)
{
    QList<VKTLocatorPtr> locators;
    const quint64 length = table.naturalLength();
    if (length == 0)
        return locators;
    for (int i = 0; i < textRanges; ++i) {
        // The cast drops the fraction. A draw of 0.5 gives 250 characters; any draw below 0.006
        // falls under the smallest length and gives 3.
        const auto drawn = quint64(std::max(randomUnit() * greatestTextLength, smallestTextLength));
        // A text shorter than the drawn length gets the whole text.
        const quint64 rangeLength = std::min(drawn, length);
        // The minimum above keeps this unsigned subtraction from wrapping. With 1000 characters
        // and a range of 250, a draw of 1.0 starts at 750 and ends exactly at the text's end; with
        // 120 characters the range is all 120 and the start is 0.
        const auto start = quint64(randomUnit() * double(length - rangeLength));
        locators.append(VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(
            VKTNaturalRangeMake(start, rangeLength), table));
    }
    return locators;
}
