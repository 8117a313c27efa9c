#pragma once

#include "Areas/VKTArea.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ManagedObject.h"

#include <QColor>
#include <QPointer>
#include <QSize>
#include <QVariant>

#include <memory>

class QProgressBar;
class VKTBackgroundWorker;
class VKTDisableableScrollView;
class VKTPlaceholderView;
class VKTPreviewImageView;
class VKTProjectController;
class WZMagnificationView;

/*!
    \brief The image that stands for one entity, fitted to the area: an image document's
    picture, a PDF document's first page, an area quotation's cropped region, a time
    quotation's still frame or waveform. The image is made as a QImage on the project's
    background queue (worker "Entity Image Preview Area"), turned into a pixmap on the main
    thread and shown in a magnification view (0.1–8.0) inside a scroll view; "No Preview
    Available" for anything without an image.

    While the view is installed the area follows its entity and the changes of the entity's
    context: the image is made again only when the entity's image cache key changes. After a
    load and on every resize the fit (the smaller ratio of the area to the image) becomes the
    lowest magnification, and the factor is raised to it when it was below: the image can be
    enlarged up to 8 times but not made smaller than fitting. A 0 × 0 area or image fits nothing;
    the fit is clamped into 0.1–8.0 (a 1-pixel image asks for more).

    \note Main thread, except the work.
*/
class VKTEntityImagePreviewArea : public VKTArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTEntityImagePreviewArea, VKTArea)

public:
    static constexpr double MinimumMagnification = 0.1;
    static constexpr double MaximumMagnification = 8.0;

    VKTEntityImagePreviewArea(const std::shared_ptr<VKTProjectController> &projectController,
                              bool scrollable, bool allowsManualZooming,
                              const QColor &backgroundColor, QObject *parent = nullptr);
    ~VKTEntityImagePreviewArea() override;

    Platform::ManagedObject *entity() const { return m_entity.get(); }
    void setEntity(Platform::ManagedObject *entity);

    bool isScrollable() const { return m_scrollable; }
    bool allowsManualZooming() const { return m_allowsManualZooming; }

    VKTPreviewImageView *imageView() const;
    WZMagnificationView *magnificationView() const;
    VKTDisableableScrollView *scrollView() const;
    VKTPlaceholderView *placeholderView() const;
    QProgressBar *progressIndicator() const;
    QVariant observedCacheKey() const { return m_observedCacheKey; }
    int numberOfLoads() const { return m_loads; }

    void checkUpdate();
    void loadImageContent();
    // The fit after a resize (see the class).
    void updateDocumentFrame();
    // The fit of an image of \a image in an area of \a area, clamped; none when either is empty.
    static std::optional<double> fittingMagnification(const QSize &image, const QSize &area);

protected:
    void loadView() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;
    void viewWillUnload() override;

private:
    void showImage(const QImage &image);

    std::weak_ptr<VKTProjectController> m_projectController;
    bool m_scrollable = true;
    bool m_allowsManualZooming = true;
    QColor m_backgroundColor;
    Platform::WeakRef<Platform::ManagedObject> m_entity;
    QVariant m_observedCacheKey;
    int m_loads = 0;
    std::shared_ptr<VKTBackgroundWorker> m_worker;
    QPointer<QWidget> m_container;
    QPointer<VKTPreviewImageView> m_imageView;
    QPointer<WZMagnificationView> m_magnificationView;
    QPointer<VKTDisableableScrollView> m_scrollView;
    QPointer<VKTPlaceholderView> m_placeholderView;
    QPointer<QProgressBar> m_progressIndicator;
    QPointer<QObject> m_frameObserver;
    Platform::NotificationCenter::ObserverToken m_contextObserver = 0;
    bool m_installed = false;
};
