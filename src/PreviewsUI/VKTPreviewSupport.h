#pragma once

#include <QString>

#include <memory>

class QProgressBar;
class QRect;
class QWidget;
class VKTBackgroundWorker;
class VKTProjectController;

/*!
    What the previews share: their worker with its small progress indicator, and the project
    controller a preview without one takes from its window.

    \note Main thread only.
*/
namespace VKTPreviewSupport {

// A worker named \a name whose start shows \a indicator, indeterminate, whose progress (every
// 0.1 s) makes it determinate once and shows the monitor's fraction, and whose finish hides it.
std::shared_ptr<VKTBackgroundWorker> makeWorker(const QString &name, QProgressBar *indicator);
// A small hidden progress indicator in \a container.
QProgressBar *makeProgressIndicator(QWidget *container);
// Centres \a indicator in \a bounds, its origin rounded up.
void centreIndicator(QProgressBar *indicator, const QRect &bounds);
// \a controller when set, else (and then kept in \a controller) the project controller of
// \a view's window, with the soft assertions "Expected window" and "Expected project
// controller" on the way; null when there is none.
std::shared_ptr<VKTProjectController>
projectController(std::weak_ptr<VKTProjectController> &controller, QWidget *view);

} // namespace VKTPreviewSupport
