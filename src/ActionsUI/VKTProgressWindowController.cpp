#include "ActionsUI/VKTProgressWindowController.h"

#include "Actions/VKTActionContext.h"
#include "ActionsUI/VKTPanel.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Operation.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Semaphore.h"
#include "Platform/Foundation/Timer.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include <exception>
#include <thread>
#include <utility>

using namespace std::chrono_literals;

namespace {

// The bar counts in thousandths.
constexpr int progressBarMaximum = 1000;
constexpr Platform::Clock::Duration progressPanelDelay = 400ms;
constexpr Platform::Clock::Duration progressPanelMinimumShowing = 500ms;
constexpr Platform::Clock::Duration progressViewRefreshInterval = 200ms;
constexpr Platform::Clock::Duration progressRunLoopStep = 100ms;

QString progressText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace

VKTProgressWindowController::VKTProgressWindowController()
    : m_panel(std::make_unique<VKTPanel>())
    , m_operationQueue(
          std::make_unique<Platform::OperationQueue>(QStringLiteral("VKTProgressWindowController")))
    , m_started(std::make_shared<std::atomic_bool>(false))
    , m_finished(std::make_shared<std::atomic_bool>(false))
    , m_sleep([](Platform::Clock::Duration duration) { std::this_thread::sleep_for(duration); })
{
    m_operationQueue->setMaxConcurrentOperationCount(1);

    m_panel->setWindowTitle(progressText("Progress…"));
    m_panel->setWindowFlag(Qt::Tool);
    m_panel->setWindowFlag(Qt::WindowStaysOnTopHint);
    m_panel->resize(480, 100);

    m_imageView = new QLabel(m_panel.get());
    m_imageView->setFixedSize(64, 64);
    m_imageView->setScaledContents(true);
    m_imageView->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    m_textField = new QLabel(m_panel.get());
    // Task names carry user text (project and document names): never read as markup.
    m_textField->setTextFormat(Qt::PlainText);
    m_textField->setWordWrap(true);
    m_textField->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_textField->setMinimumHeight(52);
    m_textField->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_progressIndicator = new QProgressBar(m_panel.get());
    m_progressIndicator->setRange(0, progressBarMaximum);
    m_progressIndicator->setTextVisible(false);
    m_button = new QPushButton(progressText("Cancel"), m_panel.get());
    connect(m_button, &QPushButton::clicked, this, [this] { cancel(); });

    auto *layout = new QGridLayout(m_panel.get());
    layout->setContentsMargins(24, 16, 20, 20);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(10);
    layout->addWidget(m_imageView, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(m_textField, 0, 1);
    layout->addWidget(m_progressIndicator, 1, 1);
    layout->addWidget(m_button, 2, 1, Qt::AlignRight);
}

VKTProgressWindowController::~VKTProgressWindowController() = default;

VKTProgressWindowController &VKTProgressWindowController::sharedInstance()
{
    static VKTProgressWindowController *shared = new VKTProgressWindowController;
    return *shared;
}

void VKTProgressWindowController::installAsUserInteractionHandler()
{
    VKTActionContext::setUserInteractionHandler([](const std::function<void()> &block) {
        VKTProgressWindowController *shared = nullptr;
        Platform::DispatchQueue::main().sync([&] { shared = &sharedInstance(); });
        shared->performBlockAndWaitWithoutProgress(block);
    });
}

double VKTProgressWindowController::progressValue() const
{
    return double(m_progressIndicator->value()) / progressBarMaximum;
}

void VKTProgressWindowController::performBlock(const std::function<void()> &block,
                                               Platform::Window *window,
                                               Platform::OperationQueue *queue, bool suppressDialog)
{
    TAVREL_PARAMETER_ASSERT(block);
    TAVREL_ASSERT(!m_panel->isVisible(),
                  Platform::invalidParameterMessage("![self.window isVisible]"));
    TAVREL_ASSERT(Platform::isMainThread(), QStringLiteral("Expected call from main thread"));

    m_textField->clear();
    m_progressIndicator->setRange(0, progressBarMaximum);
    m_progressIndicator->setValue(0);
    m_button->setEnabled(true);

    Platform::OperationQueue *chosen = queue ? queue : m_operationQueue.get();
    const int concurrency = chosen->maxConcurrentOperationCount();
    TAVREL_ASSERT(concurrency == 1, QStringLiteral("Operation queue needs to serialized"));
    TAVREL_ASSERT(!chosen->isSuspended(), QStringLiteral("Background queue is suspended"));

    // A run started inside another one (from a hand-over, or from an event while the run loop
    // turns) gives the outer run its monitor and flags back when it returns, also by an
    // exception; the outer operation keeps its own monitor alive meanwhile.
    struct OuterRun
    {
        VKTProgressWindowController &controller;
        std::shared_ptr<VKTProgressMonitor> monitor;
        std::shared_ptr<std::atomic_bool> started;
        std::shared_ptr<std::atomic_bool> finished;
        bool running;
        std::exception_ptr handOverFailure;
        ~OuterRun()
        {
            controller.m_monitor = std::move(monitor);
            controller.m_started = std::move(started);
            controller.m_finished = std::move(finished);
            controller.m_handOverFailure = handOverFailure;
            QMutexLocker locker(&controller.m_pendingMutex);
            controller.m_running = running;
        }
    } outerRun { *this, m_monitor, m_started, m_finished, m_running.load(), m_handOverFailure };

    const auto monitor = std::make_shared<VKTProgressMonitor>();
    // Each run has flags of its own, so an operation of an earlier run never writes this one's.
    const auto started = std::make_shared<std::atomic_bool>(false);
    const auto finished = std::make_shared<std::atomic_bool>(false);
    m_monitor = monitor;
    m_started = started;
    m_finished = finished;
    m_running = true;
    m_handOverFailure = nullptr;

    auto failure = std::make_shared<std::exception_ptr>();
    auto operation = Platform::Operation::make([block, monitor, started, finished, failure] {
        *started = true;
        try {
            monitor->performBlock(block);
        } catch (...) {
            *failure = std::current_exception();
        }
        *finished = true;
        // Wake the main thread's run-loop step.
        Platform::DispatchQueue::main().async([] {});
    });
    operation->setQueuePriority(Platform::Operation::QueuePriority::High);
    // The start is noted before the callback can begin, so its whole run counts.
    Platform::Clock::TimePoint start = Platform::Clock::currentTime();
    chosen->addOperation(operation);

    Platform::RunLoop &runLoop = Platform::RunLoop::main();
    while (!*finished) {
        if (!suppressDialog && Platform::Clock::currentTime() - start > progressPanelDelay) {
            runModalProgressDialogUsingWindowForSheet(window);
            start = Platform::Clock::currentTime();
        } else if (suppressDialog) {
            // Nothing is shown to take keys or clicks: they wait, in order, until the run is
            // over. Taken now, they would reach views (a text being typed in) whose model the
            // block is reading, and a key taken here while the one before it is still on its
            // way to its view would overtake it.
            runLoop.runOnceWithoutUserInputFor(Platform::RunLoopMode::ModalPanel,
                                               progressRunLoopStep);
        } else {
            runLoop.runOnceFor(Platform::RunLoopMode::ModalPanel, progressRunLoopStep);
        }
        while (hasPendingBlocks()) {
            runPendingBlocks(true);
            start = Platform::Clock::currentTime();
        }
    }
    // Hand-overs that came in after the callback returned still run, so nobody waits for ever.
    runPendingBlocks(true);
    // Inside an outer run the list stays open: the outer run takes what comes later.
    if (!outerRun.running) {
        {
            QMutexLocker locker(&m_pendingMutex);
            m_running = false;
        }
        runPendingBlocks(false);
    }
    const std::exception_ptr handOverFailure = std::exchange(m_handOverFailure, nullptr);
    if (*failure)
        std::rethrow_exception(*failure);
    if (handOverFailure)
        std::rethrow_exception(handOverFailure);
}

void VKTProgressWindowController::runModalProgressDialogUsingWindowForSheet(
    Platform::Window *window)
{
    Platform::RunLoop &runLoop = Platform::RunLoop::main();
    while (!*m_finished) {
        if (window)
            window->beginSheet(m_panel.get());
        else
            m_panel->orderFront();
        const Platform::RunLoop::ModalSession session = runLoop.beginModalSession(m_panel.get());
        const Platform::Clock::TimePoint shownAt = Platform::Clock::currentTime();

        updateView();
        auto timer = Platform::Timer::make(
            progressViewRefreshInterval, true,
            Platform::Timer::weakly(this, [this, window](Platform::Timer &) {
                updateView();
                if (window && m_panel->isVisible())
                    m_panel->raise();
            }));
        runLoop.addTimer(timer, Platform::RunLoopMode::ModalPanel);

        while (!*m_finished && !hasPendingBlocks()
               && runLoop.runModalSession(session) == Platform::ModalResponseContinue)
            runLoop.runOnceFor(Platform::RunLoopMode::ModalPanel, progressRunLoopStep);

        timer->invalidate();
        const Platform::Clock::Duration shown = Platform::Clock::currentTime() - shownAt;
        if (shown < progressPanelMinimumShowing)
            m_sleep(progressPanelMinimumShowing - shown);

        runLoop.endModalSession(session);
        if (window)
            window->endSheet(m_panel.get(),
                             m_monitor->isCancelled() ? Platform::ModalResponseCancel
                                                      : Platform::ModalResponseOK);
        m_panel->orderOut();

        runPendingBlocks(false);
    }
}

void VKTProgressWindowController::updateView()
{
    if (!m_monitor)
        return;
    QString text = m_monitor->taskName();
    if (!*m_started)
        text = progressText("Waiting…");
    const int value = std::max(int(m_monitor->progressPercent() * progressBarMaximum + 0.5),
                               m_progressIndicator->value());
    const bool cancelled = m_monitor->isCancelled();
    if (m_textField->text() != text)
        m_textField->setText(text);
    if (m_progressIndicator->value() != value)
        m_progressIndicator->setValue(value);
    // An indeterminate bar is a range of 0 to 0.
    if (cancelled != (m_progressIndicator->maximum() == 0))
        m_progressIndicator->setRange(0, cancelled ? 0 : progressBarMaximum);
    m_button->setEnabled(!cancelled);
}

void VKTProgressWindowController::cancel()
{
    if (m_monitor)
        m_monitor->cancel();
}

void VKTProgressWindowController::performBlockWithoutProgress(std::function<void()> block)
{
    TAVREL_PARAMETER_ASSERT(block);
    QMutexLocker locker(&m_pendingMutex);
    m_blocksWithoutProgress.append(std::move(block));
}

void VKTProgressWindowController::performBlockAndWaitWithoutProgress(
    const std::function<void()> &block)
{
    TAVREL_PARAMETER_ASSERT(block);
    TAVREL_ASSERT(!Platform::isMainThread(),
                  QStringLiteral("Method should not be called on main thread"));
    auto semaphore = std::make_shared<Platform::Semaphore>(0);
    // An exception of the block is carried back to this thread.
    auto failure = std::make_shared<std::exception_ptr>();
    bool handedOver = false;
    {
        // The end of a run clears the flag under the same lock before it drains the list, so a
        // block appended here always runs.
        QMutexLocker locker(&m_pendingMutex);
        if (m_running) {
            m_blocksWithoutProgress.append([block, semaphore, failure] {
                try {
                    block();
                } catch (...) {
                    *failure = std::current_exception();
                }
                semaphore->signal();
            });
            handedOver = true;
        }
    }
    TAVREL_SOFT_ASSERT_MSG(handedOver, QStringLiteral("No run in progress to hand the block to"),
                           return );
    // Wake the main thread's run-loop step.
    Platform::DispatchQueue::main().async([] {});
    semaphore->wait();
    if (*failure)
        std::rethrow_exception(*failure);
}

bool VKTProgressWindowController::hasPendingBlocks() const
{
    QMutexLocker locker(&m_pendingMutex);
    return !m_blocksWithoutProgress.isEmpty();
}

std::function<void()> VKTProgressWindowController::takePendingBlock()
{
    QMutexLocker locker(&m_pendingMutex);
    if (m_blocksWithoutProgress.isEmpty())
        return {};
    return m_blocksWithoutProgress.takeFirst();
}

void VKTProgressWindowController::runPendingBlocks(bool throughMonitor)
{
    while (std::function<void()> block = takePendingBlock()) {
        // An exception must not leave the run while its callback still runs in the background:
        // the first is kept and rethrown once the run has ended.
        try {
            if (throughMonitor && m_monitor)
                m_monitor->performBlock(block);
            else
                block();
        } catch (...) {
            if (!m_handOverFailure)
                m_handOverFailure = std::current_exception();
        }
    }
}
