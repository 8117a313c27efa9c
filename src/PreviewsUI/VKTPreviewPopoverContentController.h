#pragma once

#include "InterfaceUI/VKTViewController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/WeakRef.h"

#include <QPointer>
#include <QSizeF>

#include <memory>

class QLabel;
class QPushButton;
class VKTEntity;
class VKTEntityPreviewArea;
class VKTPopoverController;
class VKTProjectController;
class WZContainerView;
class WZSeparator;

/*!
    \brief The content of the popover that previews a quotation or memo named in the coding
    margin: the entity's title (colour, icon and number, shortened in the middle), the entity
    preview (scrollable, selectable, zoomable, autoplay, on white) in a box that suits the
    content, and "Go to Quotation" or "Open Memo", which closes the popover and opens the
    entity.

    The popover closes as soon as objects of the project's main context are updated or deleted
    (inserted objects alone leave it open).

    | entity | preview box |
    |---|---|
    | a memo, a quotation with text | 250 × max(min(t + 28, 600), 16), t the text's height 250 wide
   in the small font, leading included (measured up to 600) | | a quotation of an image or map area
   (no media) | the area scaled into 250 × 600, at least 250 × 112; a geographic one 280 × 280 | | a
   quotation of a sound | 250 × 40 | | a quotation of a video | 250 × 135 | | anything else | 0 × 0:
   the layout alone decides |

    \note Main thread.
*/
class VKTPreviewPopoverContentController : public VKTViewController
{
    Q_OBJECT
    TAVREL_OBJECT(VKTPreviewPopoverContentController, VKTViewController)

public:
    static constexpr double PreviewWidth = 250;
    static constexpr double TitleHeight = 20;

    // A popover controller that owns its preview. Hard assertion "entity != nil".
    [[nodiscard]] static std::unique_ptr<VKTPopoverController>
    createPopoverControllerForEntity(VKTEntity *entity, VKTProjectController *projectController);

    VKTPreviewPopoverContentController(VKTEntity *entity, VKTProjectController *projectController,
                                       QObject *parent = nullptr);
    ~VKTPreviewPopoverContentController() override;

    // Null once the entity is gone.
    VKTEntity *entity() const;
    QLabel *titleLabel() const;
    QPushButton *openButton() const;
    VKTEntityPreviewArea *previewArea() const;
    WZContainerView *containerView() const;

    // The preview box of the table of the class.
    static QSizeF contentSizeForEntity(VKTEntity *entity);
    // Closes the popover, then opens the entity when it still exists.
    void openEntity();

protected:
    void loadView() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;

private:
    void layOut();
    void closeWindow();

    Platform::WeakRef<VKTEntity> m_entity;
    std::weak_ptr<VKTProjectController> m_projectController;
    QSizeF m_contentSize;
    QPointer<QLabel> m_titleLabel;
    QPointer<WZSeparator> m_topSeparator;
    std::unique_ptr<VKTEntityPreviewArea> m_previewArea;
    QPointer<WZContainerView> m_containerView;
    QPointer<WZSeparator> m_bottomSeparator;
    QPointer<QPushButton> m_openButton;
    Platform::NotificationCenter::ObserverToken m_contextObserver = 0;
};
