#include "ProjectControllerUI/VKTProjectWindow.h"

#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/WindowController.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace {

const QString performCloseSelector = u"performClose:"_s;

// The close command as the controller validates it: its action, and the sender's tag and
// represented object when the sender is a menu or tool bar action.
class CloseCommandItem : public Platform::UserInterfaceItem
{
public:
    explicit CloseCommandItem(QObject *sender)
        : m_sender(sender)
    { }

    QString action() const override { return performCloseSelector; }
    qint64 tag() const override
    {
        auto *action = qobject_cast<QAction *>(m_sender);
        return action ? Platform::ActionItem(action).tag() : 0;
    }
    QVariant representedObject() const override
    {
        auto *action = qobject_cast<QAction *>(m_sender);
        return action ? Platform::ActionItem(action).representedObject() : QVariant();
    }
    QObject *senderObject() override { return m_sender; }

private:
    QObject *m_sender;
};

} // namespace

VKTProjectWindow::VKTProjectWindow(QWidget *parent)
    : VKTWindow(parent)
{
    addActionHandler(performCloseSelector,
                     [this](QObject *sender) { performProjectClose(sender); });
}

VKTProjectWindow::~VKTProjectWindow() = default;

void VKTProjectWindow::performProjectClose(QObject *sender)
{
    Platform::WindowController *controller = windowController();
    if (controller && controller->respondsToAction(performCloseSelector)) {
        CloseCommandItem item(sender);
        if (controller->validateUserInterfaceItem(item)) {
            controller->performAction(performCloseSelector, sender);
            return;
        }
    }
    performClose(sender);
}
