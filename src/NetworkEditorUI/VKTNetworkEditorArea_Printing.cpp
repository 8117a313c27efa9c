// Printing the network: the whole canvas on one page, shrunk to fit within the printer's
// imageable area, drawn without the selection, which comes back when the print operation ends
// (printed or cancelled).

#include "NetworkEditorUI/VKTNetworkEditorArea.h"

#include "ModelKit/Model/VKTNetwork.h"
#include "NetworksUI/VKTNetworkCanvasView.h"
#include "Platform/AppKit/PrintInfo.h"
#include "Platform/AppKit/PrintOperation.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// One page: the canvas's picture at the top left of the margins, scaled down to fit both ways.
class NetworkPrintingView : public Platform::PrintingView
{
public:
    // The view does not own the canvas. The guarded pointer turns null if the canvas is destroyed
    // while the operation is still running, so each method below checks it.
    explicit NetworkPrintingView(VKTNetworkCanvasView *canvas)
        : m_canvas(canvas)
    { }

    // Returning false for a missing or empty canvas leaves the range untouched and says there are
    // no pages to report.
    bool knowsPageRange(Platform::Range *range) override
    {
        if (!m_canvas || m_canvas->boundingRect().isEmpty())
            return false;
        *range = Platform::Range(1, 1);
        return true;
    }
    // Gives the canvas's full size, unscaled. Fitting it to the paper is left to drawPage.
    Platform::Rect rectForPage(qint64) override
    {
        const QRectF area = m_canvas ? m_canvas->boundingRect() : QRectF();
        return Platform::Rect(area.x(), area.y(), area.width(), area.height());
    }
    void drawPage(QPainter &painter, qint64, const Platform::Rect &) override
    {
        const Platform::PrintOperation *operation = Platform::PrintOperation::currentOperation();
        if (!m_canvas || !operation)
            return;
        // Paper, margins and scaling are read from the running operation at drawing time, not from
        // the settings the print started with.
        const Platform::PrintInfo &info = operation->printInfo();
        const QRectF area = m_canvas->boundingRect();
        const double width = info.paperSize().width - info.leftMargin() - info.rightMargin();
        const double height = info.paperSize().height - info.topMargin() - info.bottomMargin();
        // Guards the divisions below against zero. Written as negated comparisons, the tests also
        // catch NaN, which a plain "<= 0" would let through.
        if (!(area.width() > 0) || !(area.height() > 0) || !(width > 0) || !(height > 0))
            return;
        // A canvas of 1000 by 500 on a printable 500 by 700 gives min(1, 0.5, 1.4) = 0.5; with a
        // scaling factor of 0.8 the result is 0.4. The 1.0 keeps a small network from being
        // enlarged to fill the page. The scaling factor is applied after that limit.
        const double scale = std::min({ 1.0, width / area.width(), height / area.height() })
            * info.scalingFactor();
        painter.save();
        // Moved before scaling, so the margins keep their size on paper whatever the scale is.
        painter.translate(info.leftMargin(), info.topMargin());
        painter.scale(scale, scale);
        m_canvas->drawBoundingRect(painter);
        painter.restore();
    }

private:
    QPointer<VKTNetworkCanvasView> m_canvas;
};

} // namespace

// Works on a copy of the shared settings and writes it back at the end, so a call also changes
// what later users of the shared settings see.
Platform::PrintInfo VKTNetworkEditorArea::printInfoForNetwork()
{
    Platform::PrintInfo info = Platform::PrintInfo::sharedPrintInfo();
    const Platform::Size paper = info.paperSize();
    info.setHorizontalPagination(Platform::PrintingPaginationMode::Fit);
    info.setVerticalPagination(Platform::PrintingPaginationMode::Fit);
    info.setHorizontallyCentered(false);
    info.setVerticallyCentered(false);
    Platform::Rect bounds = info.imageablePageBounds();
    // Keeps the margins from becoming negative. With paper 595 wide and bounds from -5 with width
    // 605, the right margin would be 595 + 5 - 605 = -5; after the clamp both side margins are 0.
    // The height is treated alike.
    if (bounds.size.width > paper.width) {
        bounds.origin.x = 0;
        bounds.size.width = paper.width;
    }
    if (bounds.size.height > paper.height) {
        bounds.origin.y = 0;
        bounds.size.height = paper.height;
    }
    // The margins are the border the printer cannot mark (the paper's origin is its top left).
    info.setLeftMargin(bounds.origin.x);
    info.setTopMargin(bounds.origin.y);
    // What remains beyond the imageable area: paper 595 wide, origin 18 and width 559 leave 18 on
    // the right.
    info.setRightMargin(paper.width - bounds.origin.x - bounds.size.width);
    info.setBottomMargin(paper.height - bounds.origin.y - bounds.size.height);
    // The next network print starts from these settings.
    Platform::PrintInfo::setSharedPrintInfo(info);
    return info;
}

void VKTNetworkEditorArea::printDocument(QObject *)
{
    // One print at a time: a second command while the panel shows starts none.
    if (m_printOperation || !m_networkCanvasView)
        return;
    const Platform::PrintInfo info = printInfoForNetwork();
    // The selection must be read before it is cleared, or there would be nothing to restore. UUIDs
    // are kept so that no pointers to canvas objects are held while the panel is open.
    m_selectedNodeUUIDsBeforePrinting = m_networkCanvasView->UUIDsForSelectedNodes();
    m_selectedEdgeUUIDsBeforePrinting = m_networkCanvasView->UUIDsForSelectedEdges();
    m_networkCanvasView->deselectAllNetworkObjects();
    // The operation gets only a raw pointer to this view, so the member has to keep it alive until
    // the operation has ended.
    m_printingView = std::make_unique<NetworkPrintingView>(m_networkCanvasView);
    m_printOperation = Platform::PrintOperation::printOperationWithView(m_printingView.get(), info);
    Platform::PrintOperation *operation = m_printOperation.get();
    const QString projectName
        = m_projectController ? m_projectController->displayName() : QString();
    operation->setJobTitle(
        u"%1 - %2"_s.arg(projectName, m_network ? m_network->name() : QString()));
    Platform::Window *window
        = m_projectController ? m_projectController->windowForSheet() : nullptr;
    // The editor may be destroyed before the operation ends; the completion then does nothing. The
    // raw operation pointer tells the cleanup which operation has finished.
    const QPointer<VKTNetworkEditorArea> self(this);
    operation->runOperationModalForWindow(window, [self, operation](bool printed) {
        if (self)
            self->cleanUpAfterPrintOperationDidRun(operation, printed);
    });
}

void VKTNetworkEditorArea::cleanUpAfterPrintOperationDidRun(Platform::PrintOperation *operation,
                                                            bool)
{
    // A completion that does not belong to the current operation must not restore the selection or
    // release the current objects.
    if (operation != m_printOperation.get())
        return;
    if (m_networkCanvasView) {
        for (const QUuid &uuid : std::as_const(m_selectedNodeUUIDsBeforePrinting))
            m_networkCanvasView->selectNodeForUUID(uuid);
        for (const QUuid &uuid : std::as_const(m_selectedEdgeUUIDsBeforePrinting))
            m_networkCanvasView->selectEdgeForUUID(uuid);
    }
    m_selectedNodeUUIDsBeforePrinting.clear();
    m_selectedEdgeUUIDsBeforePrinting.clear();
    // Called from the operation's own completion: it goes after that returned.
    std::shared_ptr<Platform::PrintOperation> done(m_printOperation.release());
    std::shared_ptr<Platform::PrintingView> view(m_printingView.release());
    // The lambda's body is empty because holding the two objects is its whole purpose: they live
    // until the event loop has run it. The members are already null by now, so printDocument
    // accepts a new print at once.
    QMetaObject::invokeMethod(
        this, [done, view] {}, Qt::QueuedConnection);
}
