#pragma once

// What the three project name dialogs share: their window written in code (a prompt, the name
// field, Cancel and the default button at the bottom right), the name field's keys, and the
// default button as an item that the dialog's validation enables.

#include "Platform/AppKit/UserInterfaceItem.h"

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;

namespace Platform {
class Window;
}

namespace VKTProjectNameDialog {

// Layout figures of the dialogs, in points.
inline constexpr int WindowWidth = 420;
inline constexpr int ContentMargin = 20;
// The right margin of the default button and the gap between Cancel and the default button.
inline constexpr int ButtonRightMargin = 20;
inline constexpr int ButtonGap = 12;

// A localised text of the dialogs (the English text is the key).
QString text(const char *english);

// A push button as a validated item: its action is \a selector, the button is the sender.
class ButtonItem : public Platform::UserInterfaceItem
{
public:
    ButtonItem(QPushButton *button, QString selector)
        : m_button(button)
        , m_selector(std::move(selector))
    { }
    QString action() const override { return m_selector; }
    QObject *senderObject() override { return m_button; }
    void setEnabled(bool enabled) override
    {
        if (m_button)
            m_button->setEnabled(enabled);
    }

private:
    QPointer<QPushButton> m_button;
    QString m_selector;
};

struct Parts
{
    Platform::Window *window = nullptr;
    QLabel *promptLabel = nullptr;
    QLineEdit *nameTextField = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *defaultButton = nullptr;
};

// What the name field's keys do: Return and Enter are "insertNewline:" for \a doCommand, which
// answers whether it handled the command; Escape is \a cancel (cancelOperation:).
struct KeyHandlers
{
    std::function<bool(const QString &selector)> doCommand;
    std::function<void()> cancel;
};

// Builds the window of one dialog, with \a title, the \a prompt above the field and the
// \a defaultTitle of the default button. The buttons are sized to their titles, the default
// one keeps ButtonRightMargin to the right edge and Cancel ButtonGap to its left.
Parts makeWindow(const QString &title, const QString &prompt, const QString &defaultTitle,
                 KeyHandlers keys);

// Sounds the application's beep.
void beep();

} // namespace VKTProjectNameDialog
