#include "PreviewsUI/VKTPreviewSupport.h"

#include "ActionsUI/VKTBackgroundWorker.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/VKTProjectLibraryController.h"
#include "Platform/Foundation/Assertions.h"
#include "ProjectController/VKTProjectController.h"

#include <QPointer>
#include <QProgressBar>
#include <QWidget>

#include <cmath>

using namespace Qt::StringLiterals;

namespace VKTPreviewSupport {

std::shared_ptr<VKTBackgroundWorker> makeWorker(const QString &name, QProgressBar *indicator)
{
    std::shared_ptr<VKTBackgroundWorker> worker = VKTBackgroundWorker::make(name);
    const QPointer<QProgressBar> progress(indicator);
    auto determinate = std::make_shared<bool>(false);
    worker->setOnStart([progress, determinate] {
        if (!progress)
            return;
        *determinate = false;
        progress->setRange(0, 0);
        progress->show();
        progress->raise();
    });
    worker->setOnProgress([progress, determinate](VKTProgressMonitor &monitor) {
        if (!progress)
            return;
        if (!*determinate) {
            *determinate = true;
            progress->setRange(0, 1000);
        }
        const int value = int(std::lround(monitor.progressPercent() * 1000));
        if (value != progress->value())
            progress->setValue(value);
    });
    worker->setOnFinish([progress] {
        if (progress)
            progress->hide();
    });
    return worker;
}

QProgressBar *makeProgressIndicator(QWidget *container)
{
    auto *indicator = new QProgressBar(container);
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setFixedSize(16, 16);
    indicator->hide();
    return indicator;
}

void centreIndicator(QProgressBar *indicator, const QRect &bounds)
{
    if (!indicator)
        return;
    const QSize size = indicator->size();
    indicator->move(int(std::ceil(bounds.x() + bounds.width() / 2.0 - size.width() / 2.0)),
                    int(std::ceil(bounds.y() + bounds.height() / 2.0 - size.height() / 2.0)));
}

std::shared_ptr<VKTProjectController>
projectController(std::weak_ptr<VKTProjectController> &controller, QWidget *view)
{
    if (std::shared_ptr<VKTProjectController> given = controller.lock())
        return given;
    QWidget *window = view ? view->window() : nullptr;
    TAVREL_SOFT_ASSERT_MSG(window && window != view, u"Expected window"_s, );
    std::shared_ptr<VKTProjectController> found;
    if (const auto library = VKTProjectLibraryController::sharedProjectLibraryController())
        found = std::dynamic_pointer_cast<VKTProjectController>(
            library->projectControllerForWindow(window));
    TAVREL_SOFT_ASSERT_MSG(found, u"Expected project controller"_s, return nullptr);
    controller = found;
    return found;
}

} // namespace VKTPreviewSupport
