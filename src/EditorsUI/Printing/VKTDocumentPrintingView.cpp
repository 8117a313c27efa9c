#include "EditorsUI/Printing/VKTDocumentPrintingView.h"

#include "Editors/VKTPrintMetrics.h"
#include "EditorsUI/Printing/NSPrintInfo+VKTAdditions.h"
#include "EditorsUI/Printing/VKTDocumentPrintingAccessoryController.h"
#include "MarginUI/VKTMarginView.h"
#include "Platform/Archiving/UserDefaults.h"

#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <cmath>

VKTDocumentPrintingView::VKTDocumentPrintingView(QObject *parent)
    : QObject(parent)
{
    initialize();
}

VKTDocumentPrintingView::~VKTDocumentPrintingView() = default;

void VKTDocumentPrintingView::initialize()
{
    static const bool registered = [] {
        VKTAdditions::registerPrintDefaults();
        return true;
    }();
    Q_UNUSED(registered);
}

void VKTDocumentPrintingView::setMarginView(VKTMarginView *view)
{
    m_marginView = view;
}

VKTDocumentPrintingAccessoryController *VKTDocumentPrintingView::accessoryController() const
{
    return qobject_cast<VKTDocumentPrintingAccessoryController *>(m_accessoryController.data());
}

void VKTDocumentPrintingView::setAccessoryController(
    VKTDocumentPrintingAccessoryController *controller)
{
    m_accessoryController = controller;
}

Platform::PrintInfo VKTDocumentPrintingView::initialPrintInfo() const
{
    // A copy: what this print sets up never reaches the next one through the shared info.
    Platform::PrintInfo info = Platform::PrintInfo::sharedPrintInfo();
    info.setHorizontalPagination(Platform::PrintingPaginationMode::Automatic);
    info.setVerticalPagination(Platform::PrintingPaginationMode::Automatic);
    info.setHorizontallyCentered(false);
    info.setVerticallyCentered(false);
    const VKTPrintMetrics::Margins margins
        = VKTPrintMetrics::marginsForImageableBounds(info.paperSize(), info.imageablePageBounds());
    info.setLeftMargin(margins.left);
    info.setRightMargin(margins.right);
    info.setTopMargin(margins.top);
    info.setBottomMargin(margins.bottom);
    const Platform::UserDefaults &defaults = Platform::UserDefaults::standardUserDefaults();
    VKTAdditions::setDocumentZoom(info,
                                  VKTPrintMetrics::sanitizedDocumentZoom(float(
                                      defaults.doubleForKey(VKTPrintSettingsDocumentZoomKey))));
    VKTAdditions::setRelativeMarginWidth(
        info, float(defaults.doubleForKey(VKTPrintSettingsRelativeMarginWidthKey)));
    return info;
}

Platform::PrintInfo *VKTDocumentPrintingView::currentPrintInfo()
{
    Platform::PrintOperation *operation = Platform::PrintOperation::currentOperation();
    return operation ? &operation->printInfo() : nullptr;
}

void VKTDocumentPrintingView::updateMetrics()
{
    Platform::PrintInfo *info = currentPrintInfo();
    if (!info)
        return;
    if (!usesAccessoryView()) {
        // Only this print's share: the one remembered for flowing documents stays.
        info->printSettings().insert(VKTPrintSettingsRelativeMarginWidthKey,
                                     VKTPrintMetrics::DefaultRelativeMarginWidth);
        return;
    }
    const double zoom = VKTPrintMetrics::sanitizedDocumentZoom(VKTAdditions::documentZoom(*info));
    const VKTPrintMetrics::Columns columns = VKTPrintMetrics::columnsFor(
        VKTAdditions::contentRect(*info), zoom, VKTAdditions::relativeMarginWidth(*info));
    m_previousScalingFactor = zoom;
    VKTAdditions::setScaledContentRect(*info, columns.scaledContentRect);
    VKTAdditions::setScaledDocumentWidth(*info, columns.documentWidth);
    VKTAdditions::setScaledMarginWidth(*info, columns.marginWidth);
    resize();
}

void VKTDocumentPrintingView::drawView(QPainter &painter, QWidget *view,
                                       const Platform::Rect &source)
{
    if (!view)
        return;
    const QRect region = source.toQRectF().toAlignedRect();
    painter.save();
    painter.translate(-region.topLeft());
    view->render(&painter, region.topLeft(), QRegion(region));
    painter.restore();
}

void VKTDocumentPrintingView::drawMargin(QPainter &painter, const Platform::Rect &source)
{
    if (!m_marginView)
        return;
    m_marginView->viewDidInstall();
    m_marginView->reloadLocations();
    drawView(painter, m_marginView, source);
    m_marginView->viewWillUninstall();
}
