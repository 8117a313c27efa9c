#include "Externals/WZFoundation/Windows/WZWindow.h"

#include "Platform/Foundation/Assertions.h"

#include <QCoreApplication>
#include <QEvent>

WZWindow::WZWindow(QWidget *parent)
    : Platform::Window(parent)
{ }

WZWindow::~WZWindow() = default;

void WZWindow::performBeforeDisplayUsingBlock(Block block)
{
    TAVREL_PARAMETER_ASSERT(block);
    m_delayedBlocks.append(std::move(block));
}

void WZWindow::performDelayedBlocks()
{
    if (m_delayedBlocks.isEmpty())
        return;
    // The count is read again after each block: blocks queued meanwhile run in this pass. A
    // copy is called, as a block may queue another and so grow the list under it.
    for (qsizetype i = 0; i < m_delayedBlocks.size(); ++i) {
        const Block block = m_delayedBlocks.at(i);
        block();
    }
    m_delayedBlocks.clear();
}

void WZWindow::displayIfNeeded()
{
    performDelayedBlocks();
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
}

bool WZWindow::event(QEvent *event)
{
    if (event->type() == QEvent::UpdateRequest)
        performDelayedBlocks();
    return Platform::Window::event(event);
}
