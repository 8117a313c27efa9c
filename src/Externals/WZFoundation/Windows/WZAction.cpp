/*
 * Keeps an action's active flag and its weak controller pointer, and asserts their order: a
 * controller must be set before activate(), and activate() and deactivate() must alternate,
 * starting with activate().
 */
#include "Externals/WZFoundation/Windows/WZAction.h"

#include "Externals/WZFoundation/Windows/WZWindowController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

WZAction::WZAction(QObject *parent)
    : QObject(parent)
{ }

WZAction::~WZAction() = default;

void WZAction::setWindowController(WZWindowController *controller)
{
    m_windowController = controller;
}

void WZAction::activate()
{
    TAVREL_ASSERT(!m_active, u"Action is already activate"_s);
    TAVREL_ASSERT(m_windowController != nullptr, u"Window controller required"_s);
    m_active = true;
}

void WZAction::deactivate()
{
    TAVREL_ASSERT(m_active, u"Action is not active"_s);
    m_active = false;
}

// The item is not looked at: while the action is active, the answer is the same for every item.
bool WZAction::validateUserInterfaceItem(Platform::UserInterfaceItem &)
{
    TAVREL_ASSERT(m_active, u"Action is not active"_s);
    return true;
}
