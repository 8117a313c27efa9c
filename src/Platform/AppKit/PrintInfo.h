#pragma once

#include "Platform/Foundation/Rect.h"

#include <QVariantMap>

class QPageLayout;
class QPrinter;

namespace Platform {

enum class PaperOrientation : int { Portrait = 0, Landscape = 1 };
enum class PrintingPaginationMode : int { Automatic = 0, Fit = 1, Clip = 2 };

/*!
    \brief How a document is printed: the paper, its margins, the printer's imageable area, the
    orientation, the scaling factor and free-form print settings. A plain value: copying it never
    shares state, so a print that changes its copy leaves every other copy as it was.

    Lengths are points (1/72 inch) on the oriented paper: in landscape the paper size's width is
    the long side. imageablePageBounds() is the part of the paper the printer can mark, in the
    paper's coordinates; it defaults to the whole paper.

    Two print infos are equal when dictionary() and printSettings() are equal.

    sharedPrintInfo() is the application's print info; every print starts from a copy of it.

    \note Main thread for the shared print info.
*/
class PrintInfo
{
public:
    // A4 portrait, margins 72 points left and right and 90 points top and bottom (the
    // platform's defaults), scaling factor 1.
    PrintInfo();

    static PrintInfo sharedPrintInfo();
    static void setSharedPrintInfo(const PrintInfo &printInfo);

    Size paperSize() const { return m_paperSize; }
    // A size with a zero or negative side, or one that is not a number, is ignored.
    void setPaperSize(const Size &size);
    PaperOrientation orientation() const { return m_orientation; }
    // Swaps the paper's sides when the orientation changes.
    void setOrientation(PaperOrientation orientation);
    Rect imageablePageBounds() const { return m_imageablePageBounds; }
    void setImageablePageBounds(const Rect &bounds) { m_imageablePageBounds = bounds; }

    double leftMargin() const { return m_leftMargin; }
    void setLeftMargin(double margin) { m_leftMargin = margin; }
    double rightMargin() const { return m_rightMargin; }
    void setRightMargin(double margin) { m_rightMargin = margin; }
    double topMargin() const { return m_topMargin; }
    void setTopMargin(double margin) { m_topMargin = margin; }
    double bottomMargin() const { return m_bottomMargin; }
    void setBottomMargin(double margin) { m_bottomMargin = margin; }

    double scalingFactor() const { return m_scalingFactor; }
    void setScalingFactor(double factor) { m_scalingFactor = factor; }

    PrintingPaginationMode horizontalPagination() const { return m_horizontalPagination; }
    void setHorizontalPagination(PrintingPaginationMode mode) { m_horizontalPagination = mode; }
    PrintingPaginationMode verticalPagination() const { return m_verticalPagination; }
    void setVerticalPagination(PrintingPaginationMode mode) { m_verticalPagination = mode; }
    bool isHorizontallyCentered() const { return m_horizontallyCentered; }
    void setHorizontallyCentered(bool centered) { m_horizontallyCentered = centered; }
    bool isVerticallyCentered() const { return m_verticallyCentered; }
    void setVerticallyCentered(bool centered) { m_verticallyCentered = centered; }

    const QVariantMap &printSettings() const { return m_printSettings; }
    QVariantMap &printSettings() { return m_printSettings; }

    // Every field but the print settings, by name ("PaperSize", "Orientation", "LeftMargin", ...).
    QVariantMap dictionary() const;

    // The paper, orientation and the printer's margins (its minimum margins bound the imageable
    // area) of \a printer; margins and scaling stay as they are.
    void takePaperFromPrinter(const QPrinter &printer);
    // Paper size and orientation for \a printer. The printer draws on the whole paper
    // (full-page mode): the margins are the printing view's to apply.
    void applyPaperToPrinter(QPrinter &printer) const;
    // The paper and the margins as a page layout, in points.
    QPageLayout pageLayout() const;

    friend bool operator==(const PrintInfo &a, const PrintInfo &b)
    {
        return a.dictionary() == b.dictionary() && a.m_printSettings == b.m_printSettings;
    }
    friend bool operator!=(const PrintInfo &a, const PrintInfo &b) { return !(a == b); }

private:
    Size m_paperSize;
    PaperOrientation m_orientation = PaperOrientation::Portrait;
    Rect m_imageablePageBounds;
    double m_leftMargin = 72;
    double m_rightMargin = 72;
    double m_topMargin = 90;
    double m_bottomMargin = 90;
    double m_scalingFactor = 1;
    PrintingPaginationMode m_horizontalPagination = PrintingPaginationMode::Clip;
    PrintingPaginationMode m_verticalPagination = PrintingPaginationMode::Automatic;
    bool m_horizontallyCentered = true;
    bool m_verticallyCentered = true;
    QVariantMap m_printSettings;
};

} // namespace Platform
