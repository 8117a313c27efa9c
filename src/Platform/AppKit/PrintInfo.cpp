/*
 * Holds the paper, margins and pagination choices of a print and carries the paper between them
 * and Qt's printer classes. The stored paper size is already turned for the orientation, while
 * QPageSize wants the portrait size, so the conversions to Qt swap the sides back for landscape.
 * Reading a printer replaces paper, orientation and imageable area and leaves margins and scaling
 * alone. The application-wide instance is handed out and replaced by value.
 */
#include "Platform/AppKit/PrintInfo.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <cmath>

namespace Platform {

namespace {

PrintInfo &sharedInstance()
{
    static PrintInfo shared;
    return shared;
}

} // namespace

PrintInfo::PrintInfo()
{
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    m_paperSize = Size(a4.width(), a4.height());
    m_imageablePageBounds = Rect(0, 0, m_paperSize.width, m_paperSize.height);
}

PrintInfo PrintInfo::sharedPrintInfo()
{
    // Returns a copy: changes to it reach the shared print info only through setSharedPrintInfo().
    return sharedInstance();
}

void PrintInfo::setSharedPrintInfo(const PrintInfo &printInfo)
{
    sharedInstance() = printInfo;
}

void PrintInfo::setPaperSize(const Size &size)
{
    // Written as !(x > 0) so that NaN, for which every comparison is false, is refused too.
    if (!(size.width > 0) || !(size.height > 0) || !std::isfinite(size.width)
        || !std::isfinite(size.height))
        return;
    m_paperSize = size;
}

void PrintInfo::setOrientation(PaperOrientation orientation)
{
    // Without this return, setting the same orientation twice would swap the sides back.
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    m_paperSize = Size(m_paperSize.height, m_paperSize.width);
    // The border follows the paper: bounds of (10, 20, 500, 700) become (20, 10, 700, 500).
    m_imageablePageBounds
        = Rect(m_imageablePageBounds.origin.y, m_imageablePageBounds.origin.x,
               m_imageablePageBounds.size.height, m_imageablePageBounds.size.width);
}

QVariantMap PrintInfo::dictionary() const
{
    // operator== compares this map, so a field left out of it would not count in equality.
    return {
        { QStringLiteral("PaperSize"), QSizeF(m_paperSize.width, m_paperSize.height) },
        { QStringLiteral("Orientation"), static_cast<int>(m_orientation) },
        { QStringLiteral("ImageablePageBounds"), m_imageablePageBounds.toQRectF() },
        { QStringLiteral("LeftMargin"), m_leftMargin },
        { QStringLiteral("RightMargin"), m_rightMargin },
        { QStringLiteral("TopMargin"), m_topMargin },
        { QStringLiteral("BottomMargin"), m_bottomMargin },
        { QStringLiteral("ScalingFactor"), m_scalingFactor },
        { QStringLiteral("HorizontalPagination"), static_cast<int>(m_horizontalPagination) },
        { QStringLiteral("VerticalPagination"), static_cast<int>(m_verticalPagination) },
        { QStringLiteral("HorizontallyCentered"), m_horizontallyCentered },
        { QStringLiteral("VerticallyCentered"), m_verticallyCentered },
    };
}

void PrintInfo::takePaperFromPrinter(const QPrinter &printer)
{
    const QPageLayout layout = printer.pageLayout();
    // Assigned directly, since fullRect() below is already turned; setOrientation() would swap the
    // old paper's sides for nothing.
    m_orientation = layout.orientation() == QPageLayout::Landscape ? PaperOrientation::Landscape
                                                                   : PaperOrientation::Portrait;
    const QRectF paper = layout.fullRect(QPageLayout::Point);
    setPaperSize(Size(paper.width(), paper.height()));
    // The printer's own border: what it cannot mark whatever the margins say.
    const QMarginsF minimum = layout.minimumMargins();
    // Minimum margins come in the layout's own units. For A4 in millimetres the factor is 595 /
    // 210, about 2.83, so a 5 mm border becomes about 14 points. The lower bound avoids a division
    // by zero.
    const double unitsToPoints = QPageLayout::Point == layout.units()
        ? 1.0
        : paper.width() / std::max(1e-9, layout.fullRect().width());
    m_imageablePageBounds
        = Rect(minimum.left() * unitsToPoints, minimum.top() * unitsToPoints,
               m_paperSize.width - (minimum.left() + minimum.right()) * unitsToPoints,
               m_paperSize.height - (minimum.top() + minimum.bottom()) * unitsToPoints);
}

void PrintInfo::applyPaperToPrinter(QPrinter &printer) const
{
    const bool landscape = m_orientation == PaperOrientation::Landscape;
    // QPageSize is always portrait: the orientation turns it.
    const QSizeF portrait = landscape ? QSizeF(m_paperSize.height, m_paperSize.width)
                                      : QSizeF(m_paperSize.width, m_paperSize.height);
    // Landscape A4, stored as 842 x 595, is passed as 595 x 842 and turned by the orientation set
    // next.
    printer.setPageSize(QPageSize(portrait, QPageSize::Point));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFullPage(true);
}

QPageLayout PrintInfo::pageLayout() const
{
    const bool landscape = m_orientation == PaperOrientation::Landscape;
    const QSizeF portrait = landscape ? QSizeF(m_paperSize.height, m_paperSize.width)
                                      : QSizeF(m_paperSize.width, m_paperSize.height);
    QPageLayout layout(QPageSize(portrait, QPageSize::Point),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Point);
    // Set before the margins: full-page mode takes them as given, while standard mode checks them
    // against the layout's minimum and maximum.
    layout.setMode(QPageLayout::FullPageMode);
    layout.setMargins(QMarginsF(m_leftMargin, m_topMargin, m_rightMargin, m_bottomMargin));
    return layout;
}

} // namespace Platform
