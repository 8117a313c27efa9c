#pragma once

#include "Platform/AppKit/Window.h"

#include <QList>

#include <functional>

/*!
    \brief A window that runs queued blocks just before its next display pass.

    performBeforeDisplayUsingBlock() only queues: it does not ask for a display. The queue runs
    at the start of the next display pass (displayIfNeeded(), or the pass Qt makes for a pending
    update), in the order the blocks were queued; blocks queued by a running block run in the
    same pass. The queue is empty afterwards.

    \note Main thread only.
*/
class WZWindow : public Platform::Window
{
    Q_OBJECT

public:
    using Block = std::function<void()>;

    explicit WZWindow(QWidget *parent = nullptr);
    ~WZWindow() override;

    // Hard parameter assertion "block".
    void performBeforeDisplayUsingBlock(Block block);
    void performDelayedBlocks();
    // Runs the queued blocks, then any pending display.
    void displayIfNeeded();

    qsizetype delayedBlockCount() const { return m_delayedBlocks.size(); }

protected:
    bool event(QEvent *event) override;

private:
    QList<Block> m_delayedBlocks;
};
