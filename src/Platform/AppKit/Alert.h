#pragma once

#include "Platform/Foundation/RunLoop.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace Platform {

class Alert;
class Window;

enum class AlertStyle : int { Warning = 0, Informational = 1, Critical = 2 };

/*!
    \brief Shows alerts: the widget presenter by default, a scripted one in tests.

    runModal() answers the response synchronously. beginSheet() shows the alert as a sheet on
    \a window and calls \a done with the response once the sheet has gone; it may call it at
    once (a script) or later.
*/
class AlertPresenter
{
public:
    virtual ~AlertPresenter();
    virtual ModalResponse runModal(Alert &alert) = 0;
    virtual void beginSheet(Alert &alert, Window *window, std::function<void(ModalResponse)> done)
        = 0;
};

/*!
    \brief An alert: a message, informative text, a style, buttons, an optional accessory view
    and an optional suppression check box.

    Buttons keep the order they were added in; the response of the button at index i is
    ModalResponseFirstButton + i (1000, 1001, ...). The first button is the default button
    (Return); a button titled "Cancel" answers Escape; when none is, Escape goes to no button.

        Platform::Alert alert;
        alert.setMessageText(tr("Delete the code?"));
        alert.addButton(tr("Delete"));
        alert.addButton(tr("Cancel"));
        if (alert.runModal() == Platform::ModalResponseFirstButton) ...

    The sheet form's handler runs from a zero-second timer (default and modal-panel modes) after
    the presenter reported the sheet gone.

    \note Main thread only. The accessory view is not owned: the widget presenter shows it in its
    dialog and hands it back (without a parent, hidden) when the alert ends, so its values can
    be read afterwards. An alert that goes while its sheet is up is not touched again; the
    handler still gets the response.
*/
class Alert
{
public:
    Alert();
    ~Alert();

    QString messageText() const { return m_messageText; }
    void setMessageText(const QString &text) { m_messageText = text; }
    QString informativeText() const { return m_informativeText; }
    void setInformativeText(const QString &text) { m_informativeText = text; }
    AlertStyle alertStyle() const { return m_alertStyle; }
    void setAlertStyle(AlertStyle style) { m_alertStyle = style; }

    // Adds a button and returns its index.
    int addButton(const QString &title);
    QStringList buttonTitles() const { return m_buttons; }
    static ModalResponse responseForButton(int index) { return ModalResponseFirstButton + index; }
    // The key equivalent of button \a index: "\r" for the first, "\x1b" for "Cancel", else
    // empty (or the one set).
    QString keyEquivalent(int index) const;
    void setKeyEquivalent(int index, const QString &key);
    // The index of the button Return or Escape press, or -1.
    int defaultButtonIndex() const;
    int cancelButtonIndex() const;

    QWidget *accessoryView() const { return m_accessoryView; }
    void setAccessoryView(QWidget *view) { m_accessoryView = view; }

    bool showsSuppressionButton() const { return m_showsSuppressionButton; }
    void setShowsSuppressionButton(bool shows) { m_showsSuppressionButton = shows; }
    QString suppressionButtonTitle() const;
    void setSuppressionButtonTitle(const QString &title) { m_suppressionTitle = title; }
    // The check box's state after the alert ended (presenters set it).
    bool isSuppressionButtonChecked() const { return m_suppressionChecked; }
    void setSuppressionButtonChecked(bool checked) { m_suppressionChecked = checked; }

    ModalResponse runModal();
    void beginSheetModalForWindow(Window *window, std::function<void(ModalResponse)> handler);

    // Not owned; null restores the widget presenter.
    static void setPresenter(AlertPresenter *presenter);
    static AlertPresenter &presenter();

    // Expires when the alert goes: presenters that outlive a call check it before touching the
    // alert again.
    std::weak_ptr<void> lifetime() const { return m_lifetime; }

private:
    std::shared_ptr<void> m_lifetime = std::make_shared<int>(0);
    QString m_messageText;
    QString m_informativeText;
    AlertStyle m_alertStyle = AlertStyle::Warning;
    QStringList m_buttons;
    QHash<int, QString> m_keyEquivalents;
    QPointer<QWidget> m_accessoryView;
    bool m_showsSuppressionButton = false;
    QString m_suppressionTitle;
    bool m_suppressionChecked = false;
};

} // namespace Platform
