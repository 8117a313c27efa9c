/*
 * Builds the window shared by the project name dialogs and turns the name field's keys into calls
 * on their handlers. makeWindow() creates the widgets under one window, puts a key filter on the
 * field and returns plain pointers in Parts; the caller connects the buttons and takes over the
 * window, which has no parent. Return, Enter and Escape stop at the filter, so neither the line
 * edit nor the default button reacts to them.
 */
#include "ShellUI/VKTProjectNameDialog_p.h"

#include "Common/NSString+VKTLocalization.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace VKTProjectNameDialog {

namespace {

// Hands Return, Enter and Escape of the name field to the dialog before the field sees them.
class NameFieldKeys : public QObject
{
public:
    NameFieldKeys(KeyHandlers keys, QObject *parent)
        : QObject(parent)
        , m_keys(std::move(keys))
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends ShortcutOverride ahead of KeyPress for the same key. Accepting the first keeps
        // a shortcut from taking the key; the handler runs on KeyPress alone, so one press gives
        // one call.
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool newline = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            const bool escape = key->key() == Qt::Key_Escape;
            if (newline || escape) {
                if (event->type() == QEvent::ShortcutOverride) {
                    event->accept();
                    return true;
                }
                if (newline && m_keys.doCommand)
                    m_keys.doCommand(QStringLiteral("insertNewline:"));
                else if (escape && m_keys.cancel)
                    m_keys.cancel();
                // The key is consumed even when its handler is empty or doCommand answers false.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    KeyHandlers m_keys;
};

} // namespace

QString text(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

Parts makeWindow(const QString &title, const QString &prompt, const QString &defaultTitle,
                 KeyHandlers keys)
{
    Parts parts;
    parts.window = new Platform::Window;
    parts.window->setWindowTitle(title);
    parts.window->setCanBecomeMainWindow(false);

    parts.promptLabel = new QLabel(prompt, parts.window);
    parts.nameTextField = new QLineEdit(parts.window);
    parts.nameTextField->setObjectName(QStringLiteral("nameTextField"));
    // The field owns the filter, so whatever the handlers capture must stay valid until the field
    // is destroyed.
    parts.nameTextField->installEventFilter(
        new NameFieldKeys(std::move(keys), parts.nameTextField));
    parts.cancelButton = new QPushButton(text("Cancel"), parts.window);
    parts.defaultButton = new QPushButton(defaultTitle, parts.window);
    parts.defaultButton->setDefault(true);
    for (QPushButton *button : { parts.cancelButton, parts.defaultButton })
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto *buttons = new QHBoxLayout;
    // The outer layout already insets by ContentMargin, so only the difference is added: 20 - 20 =
    // 0 now, and a ButtonRightMargin of 30 would add 10.
    buttons->setContentsMargins(0, 0, ButtonRightMargin - ContentMargin, 0);
    buttons->setSpacing(ButtonGap);
    buttons->addStretch(1);
    buttons->addWidget(parts.cancelButton);
    buttons->addWidget(parts.defaultButton);

    auto *layout = new QVBoxLayout(parts.window);
    layout->setContentsMargins(ContentMargin, ContentMargin, ContentMargin, ContentMargin);
    layout->setSpacing(8);
    layout->addWidget(parts.promptLabel);
    layout->addWidget(parts.nameTextField);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // With the width fixed first, adjustSize() can only fit the height to the contents.
    parts.window->setFixedWidth(WindowWidth);
    parts.window->adjustSize();
    return parts;
}

void beep()
{
    Platform::Application::shared().beep();
}

} // namespace VKTProjectNameDialog
