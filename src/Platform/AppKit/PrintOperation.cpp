/*
 * Takes a print from the panel to finished pages, either by drawing a printing view page by page
 * or by handing the printer to a printing function. runOperationModalForWindow() prepares a
 * printer and passes it to a presenter, whose answer decides whether and how to print. The view
 * path ends in runOperationWithPrinter(), which the panel's preview uses as well. Around the calls
 * that paginate and draw, a scope object publishes the operation in one static pointer, where the
 * view can find it.
 */
#include "Platform/AppKit/PrintOperation.h"

#include "Platform/AppKit/WebView.h"
#include "Platform/AppKit/Window.h"

#include <QPageRanges>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

namespace Platform {

PrintingView::~PrintingView() = default;
PrintPanelPresenter::~PrintPanelPresenter() = default;

namespace {

PrintOperation *s_currentOperation = nullptr;

// An empty slot means the widget panel, which is then made anew for each run.
std::shared_ptr<PrintPanelPresenter> &presenterSlot()
{
    static std::shared_ptr<PrintPanelPresenter> presenter;
    return presenter;
}

// The operation is current while it paginates or draws; a nested one gives the outer back.
class CurrentOperationScope
{
public:
    explicit CurrentOperationScope(PrintOperation *operation)
        : m_previous(s_currentOperation)
    {
        s_currentOperation = operation;
    }
    // Scopes end in the reverse order of their start, so restoring the saved pointer is enough for
    // any depth of nesting.
    ~CurrentOperationScope() { s_currentOperation = m_previous; }
    CurrentOperationScope(const CurrentOperationScope &) = delete;
    CurrentOperationScope &operator=(const CurrentOperationScope &) = delete;

private:
    PrintOperation *m_previous;
};

class WidgetPrintPanelPresenter final : public PrintPanelPresenter
{
public:
    // Returns while the dialog is still open; the answer comes from its finished signal. The
    // connections hold the operation by reference and the dialog uses the printer, so both have to
    // outlive the dialog.
    void beginSheet(PrintOperation &operation, QPrinter &printer, Window *window,
                    std::function<void(bool)> done) override
    {
        auto *dialog = new QPrintDialog(&printer, window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
        dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
        dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
        QList<QWidget *> tabs = operation.accessoryViews();
        if (!tabs.isEmpty()) {
            // The preview prints into the panel's printer, so it follows paper and orientation.
            auto *preview = new QPrintPreviewWidget(&printer);
            preview->setWindowTitle(QObject::tr("Preview"));
            preview->setZoomMode(QPrintPreviewWidget::FitInView);
            // The preview takes the full printing path, so each redraw also updates the
            // operation's print info to the paper the panel has at that moment.
            QObject::connect(
                preview, &QPrintPreviewWidget::paintRequested, preview,
                [&operation](QPrinter *target) { operation.runOperationWithPrinter(*target); });
            // The updater is stored in the operation and could be called after the preview widget
            // is gone.
            QPointer<QPrintPreviewWidget> guard(preview);
            operation.setPreviewUpdater([guard] {
                if (guard)
                    guard->updatePreview();
            });
            tabs.append(preview);
            dialog->setOptionTabs(tabs);
        }
        QObject::connect(dialog, &QDialog::finished, dialog, [&operation, done](int result) {
            // Cleared before the answer, so an updatePreview() called from done no longer reaches
            // this panel.
            operation.setPreviewUpdater({});
            done(result == QDialog::Accepted);
        });
        // Registered before it opens, so that the operation's destructor can take the panel down
        // with it.
        operation.setPanel(dialog);
        dialog->open();
    }
};

} // namespace

std::unique_ptr<PrintOperation> PrintOperation::printOperationWithView(PrintingView *view,
                                                                       const PrintInfo &printInfo)
{
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<PrintOperation>(new PrintOperation(view, printInfo));
}

std::unique_ptr<PrintOperation>
PrintOperation::printOperationWithPrinting(Printing printing, const PrintInfo &printInfo)
{
    // With no view, paginate() and runOperationWithPrinter() return false; m_printing is what
    // selects the other path in runOperationModalForWindow().
    auto operation = std::unique_ptr<PrintOperation>(new PrintOperation(nullptr, printInfo));
    operation->m_printing = std::move(printing);
    return operation;
}

void PrintOperation::runWebPrintOperation(WebView *view, const PrintInfo &printInfo,
                                          const QString &jobTitle, Window *window,
                                          std::function<void(bool)> done)
{
    // The view may be destroyed while the panel is open; the printing function then answers false.
    const QPointer<WebView> page(view);
    // The answer callback holds this shared holder, which keeps the operation alive after this
    // function returns. Emptying the holder ends the operation even while copies of the callback
    // still exist.
    auto held = std::make_shared<std::unique_ptr<PrintOperation>>(printOperationWithPrinting(
        [page](QPrinter &printer, std::function<void(bool)> printed) {
            if (!page) {
                printed(false);
                return;
            }
            page->print(printer, std::move(printed));
        },
        printInfo));
    (*held)->setJobTitle(jobTitle);
    PrintOperation *operation = held->get();
    operation->runOperationModalForWindow(window, [held, done](bool printed) {
        // The operation goes after its answer has returned.
        QTimer::singleShot(0, [held] { held->reset(); });
        if (done)
            done(printed);
    });
}

PrintOperation::PrintOperation(PrintingView *view, const PrintInfo &printInfo)
    : m_view(view)
    , m_printInfo(printInfo)
{ }

PrintOperation::~PrintOperation()
{
    if (s_currentOperation == this)
        s_currentOperation = nullptr;
    // Its answer would reach an operation that is gone.
    delete m_panel.data();
    // Accessory views that went with the panel have null pointers here, and deleting null does
    // nothing.
    for (const QPointer<QWidget> &accessory : std::as_const(m_accessoryViews))
        delete accessory.data();
}

PrintOperation *PrintOperation::currentOperation()
{
    return s_currentOperation;
}

void PrintOperation::addAccessoryView(QWidget *view)
{
    if (view)
        m_accessoryViews.append(view);
}

QList<QWidget *> PrintOperation::accessoryViews() const
{
    QList<QWidget *> views;
    for (const QPointer<QWidget> &view : m_accessoryViews) {
        if (view)
            views.append(view.data());
    }
    return views;
}

// Uses the print info as it stands, unlike runOperationWithPrinter(), which first takes the
// printer's paper.
bool PrintOperation::paginate(Range *range)
{
    if (!m_view)
        return false;
    CurrentOperationScope scope(this);
    return m_view->knowsPageRange(range);
}

bool PrintOperation::runOperationWithPrinter(QPrinter &printer)
{
    if (!m_view)
        return false;
    // The printer's paper has to be in the print info before the view is asked for its pages,
    // because the page count depends on it. Applying it back puts the printer into full-page mode.
    m_printInfo.takePaperFromPrinter(printer);
    m_printInfo.applyPaperToPrinter(printer);
    if (!m_jobTitle.isEmpty())
        printer.setDocName(m_jobTitle);

    CurrentOperationScope scope(this);
    Range pages;
    if (!m_view->knowsPageRange(&pages) || pages.length <= 0)
        return false;
    // The pages the panel asked for, numbered from 1 as it shows them; none asked for: all.
    const QPageRanges asked
        = printer.printRange() == QPrinter::PageRange ? printer.pageRanges() : QPageRanges();
    QList<qint64> printed;
    // Asked pages count from the start of the view's range: with location 3 and length 4, asking
    // for page 2 prints page 4.
    for (qint64 page = pages.location; page < pages.location + pages.length; ++page) {
        if (asked.isEmpty() || asked.contains(int(page - pages.location + 1)))
            printed.append(page);
    }
    // Checked before the painter begins, so a range that matches no page starts no print job.
    if (printed.isEmpty())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The painter works in points on the whole sheet.
    const double toDevice = printer.resolution() / 72.0;
    for (const qint64 page : std::as_const(printed)) {
        // Beginning the painter already opened the first page; another call here would put a blank
        // sheet in front.
        if (page != printed.first())
            printer.newPage();
        // Keeps the scale from multiplying from page to page, and drops painter state the view
        // leaves behind.
        painter.save();
        painter.scale(toDevice, toDevice);
        m_view->drawPage(painter, page, m_view->rectForPage(page));
        painter.restore();
    }
    return painter.end();
}

void PrintOperation::runOperationModalForWindow(Window *window, std::function<void(bool)> done)
{
    // A member rather than a local, because the panel and a printing function still use it after
    // this call has returned.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printInfo.applyPaperToPrinter(*m_printer);
    // A printing function lays out its pages with the printer's margins.
    if (m_printing)
        m_printer->setPageLayout(m_printInfo.pageLayout());
    if (!m_jobTitle.isEmpty())
        m_printer->setDocName(m_jobTitle);
    // The local copy keeps a set presenter alive during beginSheet(), even if the slot is replaced
    // meanwhile. The default one may go when this function returns, since its dialog's connections
    // do not refer to it.
    std::shared_ptr<PrintPanelPresenter> presenter = presenterSlot();
    if (!presenter)
        presenter = std::make_shared<WidgetPrintPanelPresenter>();
    presenter->beginSheet(*this, *m_printer, window, [this, done](bool accepted) {
        if (m_printing) {
            if (!accepted) {
                if (done)
                    done(false);
                return;
            }
            // The paper the panel chose, with the operation's own margins.
            m_printInfo.takePaperFromPrinter(*m_printer);
            m_printer->setPageLayout(m_printInfo.pageLayout());
            m_printing(*m_printer, [done](bool printed) {
                if (done)
                    done(printed);
            });
            return;
        }
        // A cancelled panel skips the drawing and still answers, with false.
        const bool printed = accepted && runOperationWithPrinter(*m_printer);
        if (done)
            done(printed);
    });
}

void PrintOperation::updatePreview()
{
    if (m_previewUpdater)
        m_previewUpdater();
}

void PrintOperation::setPrintPanelPresenter(std::shared_ptr<PrintPanelPresenter> presenter)
{
    // Takes effect with the next panel; null brings back the widget panel.
    presenterSlot() = std::move(presenter);
}

} // namespace Platform
