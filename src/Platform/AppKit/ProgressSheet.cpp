/*
 * Keeps the state of a progress sheet and mirrors it into a window through a replaceable
 * presenter. Each setter stores its value and calls changed(), which has the presenter show the
 * whole state again while the sheet is up. Cancel travels the other way, from the window's button
 * or action to ProgressSheet::cancel(), which tells the owner but leaves the sheet open until
 * end(). The presenter that began a sheet is remembered, so updates and the end go to that same
 * one.
 */
#include "Platform/AppKit/ProgressSheet.h"

#include "Platform/AppKit/SheetCompletion.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MainThread.h"

#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <limits>

namespace Platform {

ProgressSheetPresenter::~ProgressSheetPresenter() = default;

namespace {

// The sheet window: the label in bold over the message, the bar beside the Cancel button,
// 400 wide, with the margins of the platform's progress sheet.
class ProgressSheetWindow : public Window
{
public:
    explicit ProgressSheetWindow(ProgressSheet &sheet)
        : m_sheet(&sheet)
    {
        setCanBecomeMainWindow(false);
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(20, 16, 20, 20);
        grid->setHorizontalSpacing(20);
        grid->setVerticalSpacing(12);
        m_label = new QLabel;
        QFont bold = m_label->font();
        bold.setBold(true);
        m_label->setFont(bold);
        // Plain text shows a label such as "<b>" literally instead of reading it as markup.
        m_label->setTextFormat(Qt::PlainText);
        m_message = new QLabel;
        m_message->setTextFormat(Qt::PlainText);
        m_message->setWordWrap(true);
        m_bar = new QProgressBar;
        m_bar->setTextVisible(false);
        m_cancel = new QPushButton(QPushButton::tr("Cancel"));
        m_cancel->setAutoDefault(false);
        grid->addWidget(m_label, 0, 0, 1, 2);
        grid->addWidget(m_message, 1, 0, 1, 2);
        grid->addWidget(m_bar, 2, 0);
        grid->addWidget(m_cancel, 2, 1);
        setMinimumWidth(400);
        QObject::connect(m_cancel, &QPushButton::clicked, this, [this] {
            if (m_sheet)
                m_sheet->cancel();
        });
        addActionHandler(QStringLiteral("cancelOperation:"), [this](QObject *) {
            if (m_sheet)
                m_sheet->cancel();
        });
    }

    // Reads everything from the sheet each time, so one call serves the first display and every
    // later change.
    void present(const ProgressSheet &sheet)
    {
        setWindowTitle(sheet.title());
        m_label->setText(sheet.label());
        m_message->setText(sheet.message());
        m_message->setVisible(!sheet.message().isEmpty());
        if (sheet.isIndeterminate()) {
            // An empty range from 0 to 0 makes QProgressBar show its busy indicator.
            m_bar->setRange(0, 0);
        } else {
            // QProgressBar counts in int: scale large totals down to a fixed resolution.
            constexpr int Steps = 10000;
            const quint64 total = sheet.completeProgress();
            // Progress past the total is held at a full bar.
            const quint64 done = std::min(sheet.progress(), total);
            m_bar->setRange(0, Steps);
            // 3,000,000,000 of 4,000,000,000 gives 7500 of 10000 steps. Dividing as double first
            // avoids integer overflow and truncation to 0; the total must not be zero here.
            m_bar->setValue(int(double(done) / double(total) * Steps));
        }
        m_cancel->setEnabled(!sheet.isCancelled());
    }

private:
    // The window is deleted later than the sheet ends, so it can outlive the sheet; a late click
    // then finds null.
    QPointer<ProgressSheet> m_sheet;
    QLabel *m_label;
    QLabel *m_message;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
};

class WidgetProgressSheetPresenter : public ProgressSheetPresenter
{
public:
    void beginSheet(ProgressSheet &sheet, Window *window,
                    std::function<void(ModalResponse)> done) override
    {
        auto *sheetWindow = new ProgressSheetWindow(sheet);
        // endSheet() still needs the window after it closes and disposes of it itself.
        sheetWindow->setAttribute(Qt::WA_DeleteOnClose, false);
        sheetWindow->present(sheet);
        // Recorded before the window is shown, so an update arriving during beginSheet() already
        // finds it.
        m_shown.insert(&sheet, { sheetWindow, QPointer<Window>(window), std::move(done) });
        window->beginSheet(sheetWindow);
    }

    void update(ProgressSheet &sheet) override
    {
        const auto found = m_shown.constFind(&sheet);
        if (found != m_shown.constEnd() && found->sheetWindow)
            found->sheetWindow->present(sheet);
    }

    void endSheet(ProgressSheet &sheet, ModalResponse response) override
    {
        // Taken out before anything is called, so a nested update or end for this sheet finds no
        // entry. For an unknown sheet this gives an empty entry, and every step below is skipped.
        Shown shown = m_shown.take(&sheet);
        if (shown.window && shown.sheetWindow)
            shown.window->endSheet(shown.sheetWindow, response);
        // Not deleted at once, because the end may come from a click on this window's own Cancel
        // button.
        if (shown.sheetWindow)
            shown.sheetWindow->deleteLater();
        // Answers even when either window has already been destroyed.
        if (shown.done)
            shown.done(response);
    }

private:
    struct Shown
    {
        QPointer<ProgressSheetWindow> sheetWindow;
        QPointer<Window> window;
        std::function<void(ModalResponse)> done;
    };
    QHash<ProgressSheet *, Shown> m_shown;
};

ProgressSheetPresenter *g_presenter = nullptr;

} // namespace

ProgressSheet::ProgressSheet(QObject *parent)
    : QObject(parent)
{ }

ProgressSheet::~ProgressSheet()
{
    // Destroying a sheet that is still up ends it; after an earlier end() this does nothing.
    end(m_cancelled ? ModalResponseCancel : ModalResponseStop);
}

void ProgressSheet::setTitle(const QString &title)
{
    m_title = title;
    changed();
}

void ProgressSheet::setLabel(const QString &label)
{
    m_label = label;
    changed();
}

void ProgressSheet::setMessage(const QString &message)
{
    m_message = message;
    changed();
}

void ProgressSheet::setProgress(quint64 progress)
{
    m_progress = progress;
    changed();
}

void ProgressSheet::setCompleteProgress(quint64 completeProgress)
{
    m_completeProgress = completeProgress;
    changed();
}

void ProgressSheet::cancel()
{
    TAVREL_ASSERT_MAIN_THREAD();
    if (m_cancelled)
        return;
    // Set before the handler runs, so a nested cancel() returns at once and an end() from the
    // handler reports a cancel.
    m_cancelled = true;
    changed();
    // Copied first: the handler may end and delete the sheet.
    QPointer<ProgressSheet> self(this);
    const std::function<void()> handler = m_cancelHandler;
    if (handler)
        handler();
    // The signal follows the handler, and only if the handler left the sheet alive.
    if (self)
        Q_EMIT cancelled();
}

void ProgressSheet::beginSheetModalForWindow(Window *window,
                                             std::function<void(ModalResponse)> handler)
{
    TAVREL_ASSERT_MAIN_THREAD();
    TAVREL_PARAMETER_ASSERT(window != nullptr);
    TAVREL_PARAMETER_ASSERT(!m_shown);
    // Set before the presenter is called, so an end() made during beginSheet() is not ignored.
    m_shown = true;
    // setPresenter() may change the presenter while the sheet is up; the one that holds this
    // sheet's entry has to end it.
    m_shownBy = &presenter();
    m_shownBy->beginSheet(*this, window, deferredSheetHandler(std::move(handler)));
}

void ProgressSheet::end(ModalResponse response)
{
    if (!m_shown)
        return;
    // The state is reset before the presenter is called, so an end() or a setter called from there
    // does not reach the presenter again.
    m_shown = false;
    ProgressSheetPresenter *shownBy = m_shownBy;
    m_shownBy = nullptr;
    // A cancel overrides the caller's response: end(ModalResponseStop) after cancel() reports
    // ModalResponseCancel.
    shownBy->endSheet(*this, m_cancelled ? ModalResponseCancel : response);
}

void ProgressSheet::setPresenter(ProgressSheetPresenter *presenter)
{
    g_presenter = presenter;
}

ProgressSheetPresenter &ProgressSheet::presenter()
{
    return injectedOrDefault<ProgressSheetPresenter, WidgetProgressSheetPresenter>(g_presenter);
}

void ProgressSheet::changed()
{
    // Before the sheet is shown, setters only store their values; beginning it then presents them
    // together.
    if (m_shown && m_shownBy)
        m_shownBy->update(*this);
}

} // namespace Platform
