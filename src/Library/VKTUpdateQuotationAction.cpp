/*
 * Moves a quotation to a new locator and brings its shortened text in line with what the document
 * shows there. validateWithContext looks only at the locator, while performWithContext finds the
 * quotation again by ID and does the writing. Locator and text are compared separately, and a
 * change in either one turns the shared result into Success, which in turn decides whether date
 * and user are stamped.
 */
#include "Library/VKTUpdateQuotationAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Library/VKTContentUpdateAction_p.h"
#include "Library/VKTUpdateMemoAction_p.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Foundation/Assertions.h"
#include "Positions/VKTLocator.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTQuotation+VKTTruncatedText.h"

#include <QDateTime>

using namespace Qt::StringLiterals;
using namespace VKTTextContentActionDetail;

namespace {

constexpr qint64 VKTErrorCodeZeroSizeQuotation = 180;
constexpr char quotationStringTable[] = "VKTUpdateQuotationAction_";

} // namespace

VKTUpdateQuotationAction::VKTUpdateQuotationAction(VKTQuotation *quotation,
                                                   const VKTLocatorPtr &locator)
    : m_quotation(quotation ? quotation->objectID() : Platform::ObjectID())
    , m_locator(locator)
{
    TAVREL_ASSERT(quotation, Platform::invalidParameterMessage("quotation"));
    TAVREL_ASSERT(locator, Platform::invalidParameterMessage("locator"));
}

VKTUpdateQuotationAction::~VKTUpdateQuotationAction() = default;

QString VKTUpdateQuotationAction::className() const
{
    return u"VKTUpdateQuotationAction"_s;
}

VKTActionResultPtr VKTUpdateQuotationAction::validateWithContext(VKTActionContext &)
{
    // The size is tested only here; performWithContext does not repeat the test and so depends on
    // validation having run first.
    if (m_locator->hasZeroSize())
        return VKTActionResult::failureWithError(
            Platform::Error(VKTErrorDomain, VKTErrorCodeZeroSizeQuotation));
    return VKTActionResult::success();
}

VKTActionResultPtr VKTUpdateQuotationAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(
        currentMonitor(), 1,
        VKTContentUpdateDetail::localizedInTable(
            quotationStringTable, "performWithContext.monitor.taskName", u"Updating quotation…"_s));
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    Platform::Error error;
    auto *quotation = objectAs<VKTQuotation>(projectContext, m_quotation, &error);
    if (!quotation)
        return VKTActionResult::failureWithError(error);

    VKTActionResultPtr result = VKTActionResult::unchanged();
    const VKTLocatorPtr stored = quotation->locatorObject();
    // A quotation without a stored locator counts as different, and the test for that must come
    // first because isEqual is called on the stored one.
    if (!stored || !stored->isEqual(m_locator.get())) {
        quotation->setLocatorObject(m_locator.get());
        result = VKTActionResult::success();
    }
    VKTDocument *document = quotation->layer() ? quotation->layer()->document() : nullptr;
    // Runs even when the locator was equal, since the document's text may differ from what the
    // short text was made from. The new locator is used, not the stored one. A quotation without a
    // layer passes a null document on.
    const QString text = VKTDocumentView::textContentForLocator(document, m_locator.get());
    // A null text becomes an invalid QVariant, which keeps "no text" apart from an empty string.
    // Example: equal locator but outdated short text gives Success here, and the stamps below
    // follow.
    if (VKTQuotationTruncatedText::updateTruncatedTextContentFromOriginalText(
            *quotation, text.isNull() ? QVariant() : QVariant(text)))
        result = VKTActionResult::success();
    if (result->isSuccess()) {
        quotation->setModificationDate(QDateTime::currentDateTimeUtc());
        quotation->setModifyingUser(VKTContentUpdateDetail::currentUser(*projectContext));
    }
    task.advance();
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    context.setUndoActionName(VKTContentUpdateDetail::localizedInTable(
        quotationStringTable, "performWithContext.context.undoActionName", u"Update Quotation"_s));
    return result;
}
