#include "PreviewsUI/VKTEntityImagePreviewArea.h"

#include "ActionsUI/VKTBackgroundWorker.h"
#include "Externals/WZFoundation/Views/WZMagnificationView.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Views/VKTDisableableScrollView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "PreviewsUI/VKTPreviewContent.h"
#include "PreviewsUI/VKTPreviewImageView.h"
#include "PreviewsUI/VKTPreviewSupport.h"
#include "ProjectController/VKTProjectController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProgressBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Lays the parts over the container and fits the image after every change of its size.
class ImagePreviewFrameFilter : public QObject
{
public:
    explicit ImagePreviewFrameFilter(VKTEntityImagePreviewArea *area)
        : QObject(area)
        , m_area(area)
    { }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            const QRect bounds = static_cast<QWidget *>(watched)->rect();
            if (QWidget *scroll = m_area->scrollView())
                scroll->setGeometry(bounds);
            if (QWidget *placeholder = m_area->placeholderView())
                placeholder->setGeometry(bounds);
            VKTPreviewSupport::centreIndicator(m_area->progressIndicator(), bounds);
            m_area->updateDocumentFrame();
        }
        return false;
    }

private:
    VKTEntityImagePreviewArea *m_area;
};

} // namespace

const Platform::ObjectClass &VKTEntityImagePreviewArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTEntityImagePreviewArea>(u"VKTEntityImagePreviewArea"_s)
              .build();
    return info;
}

VKTEntityImagePreviewArea::VKTEntityImagePreviewArea(
    const std::shared_ptr<VKTProjectController> &projectController, bool scrollable,
    bool allowsManualZooming, const QColor &backgroundColor, QObject *parent)
    : VKTArea({}, parent)
    , m_projectController(projectController)
    , m_scrollable(scrollable)
    , m_allowsManualZooming(allowsManualZooming)
    , m_backgroundColor(backgroundColor)
{ }

VKTEntityImagePreviewArea::~VKTEntityImagePreviewArea()
{
    Platform::NotificationCenter::defaultCenter().removeObserver(m_contextObserver);
    if (m_worker)
        m_worker->cancel();
}

VKTPreviewImageView *VKTEntityImagePreviewArea::imageView() const
{
    return m_imageView;
}

WZMagnificationView *VKTEntityImagePreviewArea::magnificationView() const
{
    return m_magnificationView;
}

VKTDisableableScrollView *VKTEntityImagePreviewArea::scrollView() const
{
    return m_scrollView;
}

VKTPlaceholderView *VKTEntityImagePreviewArea::placeholderView() const
{
    return m_placeholderView;
}

QProgressBar *VKTEntityImagePreviewArea::progressIndicator() const
{
    return m_progressIndicator;
}

void VKTEntityImagePreviewArea::setEntity(Platform::ManagedObject *entity)
{
    if (m_entity.get() == entity)
        return;
    m_entity = entity;
    if (m_installed)
        checkUpdate();
}

void VKTEntityImagePreviewArea::loadView()
{
    auto *container = new WZView(Platform::Rect(0, 0, 200, 200));
    container->resize(200, 200);
    if (m_backgroundColor.isValid())
        container->setBackgroundColor(m_backgroundColor);
    m_container = container;

    auto *scroll = new VKTDisableableScrollView(container);
    scroll->setFrameShape(QFrame::NoFrame);
    const Qt::ScrollBarPolicy bars = m_scrollable ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    scroll->setHorizontalScrollBarPolicy(bars);
    scroll->setVerticalScrollBarPolicy(bars);
    scroll->setScrollingEnabled(m_scrollable);
    if (m_backgroundColor.isValid() && m_backgroundColor.alpha() > 0) {
        QPalette palette = scroll->viewport()->palette();
        palette.setColor(QPalette::Window, m_backgroundColor);
        scroll->viewport()->setPalette(palette);
        scroll->viewport()->setAutoFillBackground(true);
    }
    m_scrollView = scroll;

    auto *magnification = new WZMagnificationView;
    magnification->setUserInteractionEnabled(m_allowsManualZooming);
    magnification->setMinMagnification(MinimumMagnification);
    magnification->setMaxMagnification(MaximumMagnification);
    auto *image = new VKTPreviewImageView;
    magnification->addSubview(image);
    image->hide();
    m_imageView = image;
    m_magnificationView = magnification;
    scroll->setDocumentView(magnification);

    auto *placeholder = new VKTPlaceholderView(Platform::Rect(0, 0, 200, 200), container);
    placeholder->setString(
        QCoreApplication::translate("VKTEntityImagePreviewArea", "No Preview Available"));
    m_placeholderView = placeholder;
    m_progressIndicator = VKTPreviewSupport::makeProgressIndicator(container);

    auto *frames = new ImagePreviewFrameFilter(this);
    container->installEventFilter(frames);
    m_frameObserver = frames;

    m_worker = VKTPreviewSupport::makeWorker(u"Entity Image Preview Area"_s, m_progressIndicator);
    m_worker->setProjectController(m_projectController.lock());
    setView(container);
}

void VKTEntityImagePreviewArea::viewDidInstall()
{
    VKTArea::viewDidInstall();
    m_installed = true;
    const QPointer<VKTEntityImagePreviewArea> self(this);
    m_contextObserver = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, nullptr,
        [self](const Platform::Notification &notification) {
            if (!self)
                return;
            Platform::ManagedObject *entity = self->m_entity.get();
            if (entity && notification.object == entity->managedObjectContext())
                self->checkUpdate();
        },
        u"VKTEntityImagePreviewArea"_s);
    Platform::RunLoop::main().perform([self] {
        if (self && self->m_installed)
            self->checkUpdate();
    });
}

void VKTEntityImagePreviewArea::viewWillUninstall()
{
    m_installed = false;
    Platform::NotificationCenter::defaultCenter().removeObserver(
        std::exchange(m_contextObserver, 0));
    if (m_worker)
        m_worker->cancel();
    VKTArea::viewWillUninstall();
}

void VKTEntityImagePreviewArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    if (m_container && m_frameObserver)
        m_container->removeEventFilter(m_frameObserver);
}

void VKTEntityImagePreviewArea::checkUpdate()
{
    const QVariant key = VKTPreviewContent::imageContentCacheKey(m_entity.get());
    if (VKTPreviewContent::keysEqual(key, m_observedCacheKey))
        return;
    m_observedCacheKey = key;
    loadImageContent();
}

void VKTEntityImagePreviewArea::loadImageContent()
{
    if (!isViewLoaded())
        return;
    ++m_loads;
    m_imageView->setImage(QPixmap());
    m_imageView->hide();
    m_placeholderView->hide();

    const std::shared_ptr<VKTProjectController> controller
        = VKTPreviewSupport::projectController(m_projectController, view());
    if (!controller)
        return;
    if (m_worker->projectController() != controller)
        m_worker->setProjectController(controller);

    Platform::ManagedObject *entity = m_entity.get();
    if (!entity) {
        m_worker->cancel();
        m_placeholderView->show();
        return;
    }
    const Platform::ObjectID id = entity->objectID();
    // Made off the main thread as an image; the pixmap is made on the main thread.
    auto image = std::make_shared<QImage>();
    const QPointer<VKTEntityImagePreviewArea> self(this);
    m_worker->performBlock(
        [id, image](Platform::ManagedObjectContext &projectChild,
                    Platform::ManagedObjectContext &) {
            if (Platform::ManagedObject *object = projectChild.existingObjectWithID(id))
                *image = VKTPreviewContent::imageContent(object);
        },
        [self, image](const std::shared_ptr<Platform::ManagedObjectContext> &,
                      const std::shared_ptr<Platform::ManagedObjectContext> &) {
            if (self)
                self->showImage(*image);
        });
}

void VKTEntityImagePreviewArea::showImage(const QImage &image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        m_placeholderView->show();
        return;
    }
    m_imageView->setImage(QPixmap::fromImage(image));
    const Platform::Size size(image.width(), image.height());
    m_magnificationView->setContentSize(size);
    m_magnificationView->setSizeForFit(size);
    m_magnificationView->zoomFitInSize();
    // The fit is taken once: later sizes of the area are fitted by updateDocumentFrame().
    const double fitted = std::clamp(m_magnificationView->magnificationFactor(),
                                     MinimumMagnification, MaximumMagnification);
    m_magnificationView->setFitToSize(false);
    m_magnificationView->setMinMagnification(fitted);
    m_magnificationView->setMagnificationFactor(fitted);
    m_imageView->show();
    updateDocumentFrame();
}

std::optional<double> VKTEntityImagePreviewArea::fittingMagnification(const QSize &image,
                                                                      const QSize &area)
{
    if (image.width() <= 0 || image.height() <= 0 || area.width() <= 0 || area.height() <= 0)
        return std::nullopt;
    const double fit
        = std::min(double(area.width()) / image.width(), double(area.height()) / image.height());
    return std::clamp(fit, MinimumMagnification, MaximumMagnification);
}

void VKTEntityImagePreviewArea::updateDocumentFrame()
{
    if (!m_imageView || !m_magnificationView || !m_container)
        return;
    const QPixmap shown = m_imageView->image();
    const std::optional<double> fit
        = fittingMagnification(shown.isNull() ? QSize() : shown.size(), m_container->size());
    if (!fit)
        return;
    m_magnificationView->setMinMagnification(*fit);
    m_magnificationView->updateContentFrame();
    if (*fit > m_magnificationView->magnificationFactor())
        m_magnificationView->setMagnificationFactor(*fit);
}
