#pragma once

#include "Platform/AppKit/PrintInfo.h"
#include "Platform/Foundation/Range.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QPainter;
class QPrinter;

namespace Platform {

class WebView;
class Window;

/*!
    \brief What a print operation paginates and draws. knowsPageRange() and rectForPage() run
    first (and again whenever the print info may have changed); drawPage() then draws each page.

    The painter of drawPage() is in points on the whole sheet: its origin is the paper's upper
    left corner, whatever the margins; the view applies the print info's margins and scale
    itself. Implementers provide all three.
*/
class PrintingView
{
public:
    virtual ~PrintingView();
    // The pages, numbered from 1; false when the view cannot paginate (nothing is printed).
    virtual bool knowsPageRange(Range *range) = 0;
    // The rectangle of page \a page (1 … number of pages) in the view's own coordinates.
    virtual Rect rectForPage(qint64 page) = 0;
    virtual void drawPage(QPainter &painter, qint64 page, const Rect &pageRect) = 0;
};

/*!
    \brief Shows the print panel for an operation: the widget panel (a window-modal print dialog
    with the operation's accessory views as option tabs) by default, a scripted one in tests.
    \a done gets true when the user chose to print, with the printer set up.
*/
class PrintPanelPresenter
{
public:
    virtual ~PrintPanelPresenter();
    virtual void beginSheet(class PrintOperation &operation, QPrinter &printer, Window *window,
                            std::function<void(bool)> done)
        = 0;
};

/*!
    \brief One print of a printing view with a print info of its own (a copy: the caller's and
    the shared print info are never changed by the print).

        auto operation = Platform::PrintOperation::printOperationWithView(view, info);
        operation->setJobTitle(u"Project - Document"_s);
        operation->runOperationModalForWindow(window, [](bool printed) { ... });

    While it paginates or draws, the operation is currentOperation(), so the view reads the print
    info it prints with from there.

    A print that lays out its own pages (a web page) is made with printOperationWithPrinting():
    the panel's printer then gets the print info's paper and margins as its page layout, and on
    OK the printing function prints into it in its own time and answers once it has finished.

    runOperationWithPrinter() prints straight to a printer (a PDF file in tests, no panel); the
    panel form lets the user choose the printer, paper and orientation, and the accessory views
    (added with addAccessoryView(), each a tab of the panel titled by its window title) the rest;
    with accessory views the panel also has a "Preview" tab, drawn again by updatePreview().

    \note Main thread only. The operation does not own the view.
*/
class PrintOperation
{
public:
    static std::unique_ptr<PrintOperation> printOperationWithView(PrintingView *view,
                                                                  const PrintInfo &printInfo);
    // Prints into the printer it is given, laid out with the printer's page layout, and calls
    // the answer (true: printed) when done, maybe later.
    using Printing = std::function<void(QPrinter &printer, std::function<void(bool)> done)>;
    static std::unique_ptr<PrintOperation> printOperationWithPrinting(Printing printing,
                                                                      const PrintInfo &printInfo);
    // Prints \a view's page through the print panel as a sheet on \a window, with \a printInfo's
    // paper and margins: an operation of WebView::print() that keeps itself (and its printer)
    // until it has answered \a done (true: printed). False at once for a view gone meanwhile.
    static void runWebPrintOperation(WebView *view, const PrintInfo &printInfo,
                                     const QString &jobTitle, Window *window,
                                     std::function<void(bool)> done);
    ~PrintOperation();

    // The operation that is paginating or drawing, else null.
    static PrintOperation *currentOperation();

    PrintingView *view() const { return m_view; }
    const PrintInfo &printInfo() const { return m_printInfo; }
    PrintInfo &printInfo() { return m_printInfo; }
    void setPrintInfo(const PrintInfo &printInfo) { m_printInfo = printInfo; }
    QString jobTitle() const { return m_jobTitle; }
    void setJobTitle(const QString &title) { m_jobTitle = title; }

    // Owned by the operation from here on; the panel shows it as an option tab.
    void addAccessoryView(QWidget *view);
    QList<QWidget *> accessoryViews() const;

    // Paginates with the printer's paper and prints every page to \a printer. False when the
    // view knows no pages or the printer cannot be painted on. An operation of a printing
    // function has no pages to hand: false.
    bool runOperationWithPrinter(QPrinter &printer);
    // Asks the view for its pages as they are with the current print info (the preview).
    bool paginate(Range *range);
    // The print panel as a sheet on \a window; \a done after it closed, true when printed
    // (for a printing function: after it answered). The operation must live until then.
    void runOperationModalForWindow(Window *window, std::function<void(bool)> done);

    // Draws the panel's preview again (after an accessory view changed the print info); nothing
    // without a panel showing a preview.
    void updatePreview();
    void setPreviewUpdater(std::function<void()> updater) { m_previewUpdater = std::move(updater); }
    // The panel showing for this operation: it closes, without an answer, when the operation
    // goes first.
    void setPanel(QWidget *panel) { m_panel = panel; }

    // The panel tests script; null restores the widget panel.
    static void setPrintPanelPresenter(std::shared_ptr<PrintPanelPresenter> presenter);

private:
    PrintOperation(PrintingView *view, const PrintInfo &printInfo);

    PrintingView *m_view = nullptr;
    Printing m_printing;
    PrintInfo m_printInfo;
    QString m_jobTitle;
    QList<QPointer<QWidget>> m_accessoryViews;
    std::unique_ptr<QPrinter> m_printer;
    std::function<void()> m_previewUpdater;
    QPointer<QWidget> m_panel;
};

} // namespace Platform
