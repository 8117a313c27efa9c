#include "EntityListsUI/VKTEntityTitlePreviewArea.h"

#include "ModelKit/Model/VKTEntity.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "ProjectController/VKTProjectController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

#include <utility>

using namespace Qt::StringLiterals;

VKTEntityTitlePreviewAreaDelegate::~VKTEntityTitlePreviewAreaDelegate() = default;

const Platform::ObjectClass &VKTEntityTitlePreviewArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTEntityTitlePreviewArea>(u"VKTEntityTitlePreviewArea"_s)
              .build();
    return info;
}

VKTEntityTitlePreviewArea::VKTEntityTitlePreviewArea(VKTProjectController *projectController,
                                                     bool scrollable, bool selectable,
                                                     bool allowsManualZooming, bool autoplay,
                                                     const QColor &backgroundColor, QObject *parent)
    : VKTViewController({}, parent)
    , m_projectController(projectController)
    , m_scrollable(scrollable)
    , m_selectable(selectable)
    , m_allowsManualZooming(allowsManualZooming)
    , m_autoplay(autoplay)
    , m_backgroundColor(backgroundColor)
{ }

VKTEntityTitlePreviewArea::~VKTEntityTitlePreviewArea()
{
    Platform::NotificationCenter::defaultCenter().removeObserver(m_entityObserver);
}

VKTEntity *VKTEntityTitlePreviewArea::entity() const
{
    return m_entity.get();
}

void VKTEntityTitlePreviewArea::setEntity(VKTEntity *entity)
{
    if (m_entity.get() == entity)
        return;
    m_entity = entity;
    ++m_entityChanges;
    observeEntity();
    updateContent();
}

void VKTEntityTitlePreviewArea::observeEntity()
{
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    center.removeObserver(std::exchange(m_entityObserver, 0));
    VKTEntity *entity = m_entity.get();
    Platform::ManagedObjectContext *context = entity ? entity->managedObjectContext() : nullptr;
    if (!context)
        return;
    QPointer<VKTEntityTitlePreviewArea> weak(this);
    m_entityObserver = center.addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, context,
        [weak](const Platform::Notification &notification) {
            if (!weak)
                return;
            auto *shown = static_cast<Platform::Object *>(weak->m_entity.get());
            if (!shown)
                return;
            for (const QString &key :
                 { Platform::NSUpdatedObjectsKey, Platform::NSRefreshedObjectsKey }) {
                if (notification.userInfo.value(key).value<Platform::ObjectSet>().contains(shown)) {
                    weak->updateContent();
                    return;
                }
            }
        });
}

void VKTEntityTitlePreviewArea::loadView()
{
    auto *view = new Platform::View();
    view->setAutoFillBackground(m_backgroundColor.isValid() && m_backgroundColor.alpha() > 0);
    if (m_backgroundColor.isValid()) {
        QPalette palette = view->palette();
        palette.setColor(QPalette::Window, m_backgroundColor);
        view->setPalette(palette);
    }
    auto *layout = new QHBoxLayout(view);
    layout->setContentsMargins(8, 4, 8, 4);
    m_iconLabel = new QLabel(view);
    m_iconLabel->setFixedSize(32, 32);
    m_iconLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel = new QLabel(view);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(m_iconLabel, 0, Qt::AlignTop);
    layout->addWidget(m_titleLabel, 1);
    // Clicks on the parts are the preview's.
    m_iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->installEventFilter(this);
    setView(view);
    updateContent();
}

void VKTEntityTitlePreviewArea::updateContent()
{
    if (!m_titleLabel)
        return;
    VKTEntity *entity = m_entity.get();
    if (!entity) {
        m_iconLabel->clear();
        m_titleLabel->clear();
        return;
    }
    const QImage icon = VKTEntityView::iconImageOfEntity(entity);
    m_iconLabel->setPixmap(icon.isNull()
                               ? QPixmap()
                               : QPixmap::fromImage(icon).scaled(32, 32, Qt::KeepAspectRatio,
                                                                 Qt::SmoothTransformation));
    const QVariant number = VKTEntityView::numberOfEntity(entity);
    const QString title = VKTEntityView::titleForEntity(entity);
    m_titleLabel->setText(number.isValid() && !number.toString().isEmpty()
                              ? u"%1  %2"_s.arg(number.toString(), title)
                              : title);
}

bool VKTEntityTitlePreviewArea::eventFilter(QObject *watched, QEvent *event)
{
    // The event's type first: the child events of a view being destroyed reach this filter when
    // the view's own part is already gone, and must not touch it.
    if (event->type() == QEvent::MouseButtonPress && isViewLoaded() && watched == view()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && m_delegate) {
            // NO: the click only changed the selection; the preview leaves it.
            if (!m_delegate->entityPreviewAreaWasClickedWithEvent(this, mouse))
                return true;
        }
    }
    return VKTViewController::eventFilter(watched, event);
}
