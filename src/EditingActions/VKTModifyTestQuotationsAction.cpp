/*
 * Gives the rectangle quotations of one PDF layer new random places on the first page and logs how
 * long loading and moving took. Project, layer, document and PDF are resolved in that order, and a
 * stored lookup table is test-read, all before the first quotation is changed, so a failed load
 * leaves the layer as it was. The moved quotations are collected and handed on through
 * setQuotations, and whether there were any decides the result.
 */
#include "EditingActions/VKTModifyTestQuotationsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/EditingActionsLogging.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFRectLocator.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

constexpr qint64 modifiedLookupTableCode = 128;
constexpr qint64 modifiedDocumentLoadCode = 138;

} // namespace

VKTModifyTestQuotationsAction::VKTModifyTestQuotationsAction(VKTLayer *layer)
    : VKTTestQuotationsAction(layer)
{ }

VKTModifyTestQuotationsAction::~VKTModifyTestQuotationsAction() = default;

QString VKTModifyTestQuotationsAction::className() const
{
    return u"VKTModifyTestQuotationsAction"_s;
}

VKTActionResultPtr VKTModifyTestQuotationsAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), 2,
                               Support::localized("Modifying quotations…"));
    // Taken once, so that all quotations moved by one run carry the same modification date.
    const QDateTime date = QDateTime::currentDateTimeUtc();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    // A project that vanished from a damaged store is a failure, not an abort.
    VKTProject *project = Support::projectInContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    VKTUser *user = project->currentUser();
    auto *layer = Support::existing<VKTLayer>(layerID(), projectContext, &error);
    if (!layer)
        return VKTActionResult::failureWithError(error);
    VKTDocument *document = layer->document();
    if (!document)
        return VKTActionResult::failureWithError(
            loadError(modifiedDocumentLoadCode, "Missing document. (Error code: %llu)"));

    // The first measurement covers opening the PDF, reading a stored lookup table and fetching the
    // page bounds.
    QElapsedTimer timer;
    timer.start();
    TAVREL_ASSERT(document->rendererType() == VKTRendererTypePDF,
                  u"Only PDFs supported at the moment"_s);
    const std::shared_ptr<Platform::PDFDocument> pdf = openPDFDocument(*document, &error);
    if (!pdf)
        return VKTActionResult::failureWithError(error);
    VKTMedium *medium = document->medium();
    // The table is built only to find out whether the stored data can be read; the result itself
    // is dropped. A medium without the entry skips the test, and a read error is kept as the
    // underlying error.
    if (const std::optional<QByteArray> data
        = medium->dataOfMetadatumWithName(VKTMediumMetadatumNamePDFLookupTable)) {
        Platform::Error tableError;
        if (!VKTPDFLookupTable::lookupTableWithStoredData(pdf.get(), *data, &tableError))
            return VKTActionResult::failureWithError(Platform::Error::make(
                VKTErrorDomain, modifiedLookupTableCode,
                Support::localized("Could not initialize lookup table for document \"%@\".")
                    .replace(u"%@"_s, document->name()),
                { { Platform::UnderlyingErrorKey, QVariant::fromValue(tableError) } }));
    }
    // The page is asked for only when there is one; for a PDF without pages the bounds stay a
    // default rectangle.
    const std::shared_ptr<const Platform::PDFPage> firstPage
        = pdf->pageCount() > 0 ? pdf->pageAtIndex(0) : nullptr;
    const Platform::Rect bounds = firstPage ? firstPage->mediaBox() : Platform::Rect();
    // Nanoseconds divided by 1e9 with six decimals: 1500000000 ns is logged as "1.500000 s".
    TAVREL_LOG(lcEditingActions, Info).noquote()
        << u"1.time: %1 s"_s.arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 6);

    // Started afresh, so the second figure holds the moving alone and not the loading.
    timer.restart();
    QList<VKTQuotation *> changed;
    for (VKTQuotation *quotation : layer->quotations()) {
        // The layer may still list quotations that are already marked deleted; these must not be
        // changed.
        if (!quotation || quotation->isDeleted())
            continue;
        const VKTLocatorPtr locator = quotation->locatorObject();
        // The cast only tests the kind of locator. The old rectangle plays no part in the new one,
        // and quotations with another kind or with no locator are left alone.
        if (!dynamic_cast<const VKTPDFRectLocator *>(locator.get()))
            continue;
        // Page indexes count from zero, so 0 matches the page whose media box was read above.
        const auto moved = randomPDFRectLocatorOnPageWithIndex(0, bounds);
        quotation->setLocatorObject(moved.get());
        quotation->setModificationDate(date);
        quotation->setModifyingUser(user);
        changed.append(quotation);
    }
    TAVREL_LOG(lcEditingActions, Info).noquote()
        << u"2.time: %1 s"_s.arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 6);

    // Cancellation is looked at only after the loop, so a cancel does not interrupt the moving.
    // When it is seen here, setQuotations is not called and the list of moved quotations is not
    // published.
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    setQuotations(changed);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    // The list is empty when the layer has no live rectangle quotation, and the run then reports
    // that nothing changed.
    return changed.isEmpty() ? VKTActionResult::unchanged() : VKTActionResult::success();
}
