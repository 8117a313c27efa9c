#include "EditingActions/VKTCreateTestQuotationsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/EditingActionsLogging.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTHTMLLookupTable.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

VKTCreateTestQuotationsAction::VKTCreateTestQuotationsAction(VKTLayer *layer)
    : VKTTestQuotationsAction(layer)
{ }

VKTCreateTestQuotationsAction::~VKTCreateTestQuotationsAction() = default;

QString VKTCreateTestQuotationsAction::className() const
{
    return u"VKTCreateTestQuotationsAction"_s;
}

VKTActionResultPtr VKTCreateTestQuotationsAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), 2,
                               Support::localized("Creating quotations…"));
    Platform::Error error;
    auto *layer = Support::existing<VKTLayer>(layerID(), *context.projectContext(), &error);
    if (!layer)
        return VKTActionResult::failureWithError(error);
    VKTDocument *document = layer->document();
    if (!document)
        return VKTActionResult::failureWithError(
            loadError(138, "Missing document. (Error code: %llu)"));

    QElapsedTimer timer;
    timer.start();
    QList<VKTLocatorPtr> locators;
    const QString renderer = document->rendererType();
    if (renderer == VKTRendererTypePDF) {
        const std::shared_ptr<Platform::PDFDocument> pdf = loadPDFDocument(*document, &error);
        if (!pdf)
            return VKTActionResult::failureWithError(error);
        locators = randomRectLocatorsForPDFDocument(*pdf);
    } else {
        TAVREL_ASSERT(renderer == VKTRendererTypeText, u"Only PDFs supported at the moment"_s);
        const std::shared_ptr<VKTHTMLLookupTable> table = loadHTMLLookupTable(*document, &error);
        if (!table)
            return VKTActionResult::failureWithError(error);
        locators = randomTextLocatorsForHTMLLookupTable(*table);
    }
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    TAVREL_LOG(lcEditingActions, Info).noquote()
        << u"1.time: %1 s"_s.arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 6);

    timer.restart();
    const auto create = std::make_shared<VKTCreateQuotationsAction>(layer, locators);
    const VKTActionResultPtr created = context.performAction(create);
    if (created->hasNotCompleted())
        return created;
    setQuotations(create->quotations());
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    TAVREL_LOG(lcEditingActions, Info).noquote()
        << u"2.time: %1 s"_s.arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 6);
    return created;
}
