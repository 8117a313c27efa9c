/*
 * Prepares the print info for a document print, derives the column widths from it and draws
 * widgets onto the page. Remembered values enter through initialPrintInfo(); once an operation
 * runs, updateMetrics() reads that operation's print info, stores the scaled sizes there and calls
 * resize() for the subclass to lay out its views. Drawing goes through an intermediate picture,
 * with the margin view installed only while it is drawn.
 */
#include "EditorsUI/Printing/VKTDocumentPrintingView.h"

#include "Editors/VKTPrintMetrics.h"
#include "EditorsUI/Printing/NSPrintInfo+VKTAdditions.h"
#include "EditorsUI/Printing/VKTDocumentPrintingAccessoryController.h"
#include "MarginUI/VKTMarginView.h"
#include "Platform/Archiving/UserDefaults.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <cmath>

VKTDocumentPrintingView::VKTDocumentPrintingView(QObject *parent)
    : QObject(parent)
{
    initialize();
}

VKTDocumentPrintingView::~VKTDocumentPrintingView() = default;

void VKTDocumentPrintingView::initialize()
{
    // The static local makes the registration run once per process, however many printing views
    // are created.
    static const bool registered = [] {
        VKTAdditions::registerPrintDefaults();
        return true;
    }();
    Q_UNUSED(registered);
}

void VKTDocumentPrintingView::setMarginView(VKTMarginView *view)
{
    m_marginView = view;
    // The font is converted as soon as the view is set, so later measuring and drawing use the
    // same pixel size.
    if (view)
        view->setFont(printFont(view->font()));
}

VKTDocumentPrintingAccessoryController *VKTDocumentPrintingView::accessoryController() const
{
    // The controller is held as a guarded QObject pointer, so this gives null once it has been
    // destroyed.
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
    VKTAdditions::setMarginsToPrinterBorder(info);
    const Platform::UserDefaults &defaults = Platform::UserDefaults::standardUserDefaults();
    // The setters write to the user defaults as well, so an unusable remembered zoom is replaced
    // there by the sanitized one. The constructor has registered the defaults by now, which gives
    // a first print 1.0 and 0.25.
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
    // The pointer refers to the operation's own print info, so fetch it anew for each use instead
    // of keeping it.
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
        // Neither the scaled sizes nor the previous scaling factor are touched on this path, and
        // resize() is not called.
        return;
    }
    // The sanitized zoom is used for the columns and remembered below, but not written back to the
    // print info.
    const double zoom = VKTPrintMetrics::sanitizedDocumentZoom(VKTAdditions::documentZoom(*info));
    const VKTPrintMetrics::Columns columns = VKTPrintMetrics::columnsFor(
        VKTAdditions::contentRect(*info), zoom, VKTAdditions::relativeMarginWidth(*info));
    m_previousScalingFactor = zoom;
    VKTAdditions::setScaledContentRect(*info, columns.scaledContentRect);
    VKTAdditions::setScaledDocumentWidth(*info, columns.documentWidth);
    VKTAdditions::setScaledMarginWidth(*info, columns.marginWidth);
    // Must come last: a subclass laying out its views here can read the sizes stored just above.
    resize();
}

void VKTDocumentPrintingView::drawView(QPainter &painter, QWidget *view,
                                       const Platform::Rect &source)
{
    if (!view || source.isEmpty())
        return;
    // Rounded outwards to whole units, so partly covered edges are kept: a span from 10.4 to 20.6
    // becomes 10 to 21.
    const QRect region = source.toQRectF().toAlignedRect();
    // A widget rendered onto a printer becomes a picture anyway; this one is drawn at the
    // printer's resolution (at most 4 device pixels a unit, so that a page stays a reasonable
    // picture).
    const QTransform transform = painter.deviceTransform();
    // The length of the transform's first row gives the horizontal scale even when the page is
    // rotated. A scale of 8 is cut to 4, and one of 0.5 is raised to 1.
    const double scale = std::clamp(std::hypot(transform.m11(), transform.m12()), 1.0, 4.0);
    QImage image(QSize(std::max(1, int(std::ceil(region.width() * scale))),
                       std::max(1, int(std::ceil(region.height() * scale)))),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that the widget draws in view units: at scale 2.5 a
    // region of 100 by 50 units fills 250 by 125 pixels.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn below. The widget's window
        // background is not requested, so unpainted parts stay transparent.
        QPainter recorder(&image);
        view->render(&recorder, QPoint(), QRegion(region), QWidget::DrawChildren);
    }
    painter.drawImage(QRectF(0, 0, region.width(), region.height()), image);
}

QFont VKTDocumentPrintingView::printFont(QFont font)
{
    // Qt reports a pixel size of -1 for a font set in points. Such a font gets its point size as
    // pixels, 12 points becoming 12 pixels and never less than 1; a font already sized in pixels
    // is left alone.
    if (font.pixelSize() <= 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pointSizeF()))));
    return font;
}

void VKTDocumentPrintingView::drawMargin(QPainter &painter, const Platform::Rect &source)
{
    if (!m_marginView)
        return;
    // The order matters: the view is installed before its locations are reloaded, and they are
    // reloaded before drawing so that the picture shows current ones. Every install is paired with
    // the uninstall at the end, so keep early returns out of between.
    m_marginView->viewDidInstall();
    m_marginView->reloadLocations();
    drawView(painter, m_marginView, source);
    m_marginView->viewWillUninstall();
}
