#pragma once

#include "Platform/Foundation/RunLoop.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace Platform {

class ProgressSheet;
class Window;

/*!
    \brief Shows progress sheets: a window-modal sheet by default, a scripted one in tests.

    beginSheet() shows \a sheet on \a window and must not block; update() shows the sheet's
    current title, message and progress; endSheet() takes it away and then calls the \a done
    given to beginSheet() with \a response. The Cancel button calls ProgressSheet::cancel().
*/
class ProgressSheetPresenter
{
public:
    virtual ~ProgressSheetPresenter();
    virtual void beginSheet(ProgressSheet &sheet, Window *window,
                            std::function<void(ModalResponse)> done)
        = 0;
    virtual void update(ProgressSheet &sheet) = 0;
    virtual void endSheet(ProgressSheet &sheet, ModalResponse response) = 0;
};

/*!
    \brief A sheet with a bold label, a message, a progress bar and a Cancel button.

        auto sheet = std::make_unique<Platform::ProgressSheet>();
        sheet->setLabel(tr("Importing documents…"));
        sheet->setCancelHandler([&] { monitor.cancel(); });
        sheet->beginSheetModalForWindow(window, [](Platform::ModalResponse) { ... });
        ... sheet->setProgress(done); ...
        sheet->end();

    Progress: completeProgress() 0 shows an indeterminate bar; otherwise progress() of
    completeProgress() (progress beyond it shows as full).

    Cancel: cancel() (the button, or Escape in the sheet) reports to the caller once: it sets
    isCancelled(), disables the button and calls the cancel handler and the cancelled() signal;
    the sheet stays up until the caller ends it, since the work has to stop first. The handler
    is a plain callback on the main thread; work on another thread polls isCancelled() or is
    told by the handler.

    Ending: end() takes the sheet away and calls the completion handler afterwards from a
    zero-second timer (default and modal-panel modes), with ModalResponseCancel when the sheet
    was cancelled and the given response otherwise. A sheet that is not shown ignores end();
    a sheet that goes while shown is ended first (its handler still runs).

    \note Main thread only.
*/
class ProgressSheet : public QObject
{
    Q_OBJECT

public:
    explicit ProgressSheet(QObject *parent = nullptr);
    ~ProgressSheet() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    QString message() const { return m_message; }
    void setMessage(const QString &message);
    quint64 progress() const { return m_progress; }
    void setProgress(quint64 progress);
    quint64 completeProgress() const { return m_completeProgress; }
    void setCompleteProgress(quint64 completeProgress);
    bool isIndeterminate() const { return m_completeProgress == 0; }

    void setCancelHandler(std::function<void()> handler) { m_cancelHandler = std::move(handler); }
    bool isCancelled() const { return m_cancelled; }
    void cancel();

    bool isShown() const { return m_shown; }
    void beginSheetModalForWindow(Window *window, std::function<void(ModalResponse)> handler = {});
    void end(ModalResponse response = ModalResponseOK);

    // Not owned; null restores the widget presenter.
    static void setPresenter(ProgressSheetPresenter *presenter);
    static ProgressSheetPresenter &presenter();

Q_SIGNALS:
    void cancelled();

private:
    void changed();

    QString m_title;
    QString m_label;
    QString m_message;
    quint64 m_progress = 0;
    quint64 m_completeProgress = 0;
    std::function<void()> m_cancelHandler;
    bool m_cancelled = false;
    bool m_shown = false;
    ProgressSheetPresenter *m_shownBy = nullptr;
};

} // namespace Platform
