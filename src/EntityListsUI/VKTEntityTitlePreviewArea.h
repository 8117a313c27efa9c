#pragma once

#include "InterfaceUI/VKTViewController.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/Foundation/WeakRef.h"

#include <QColor>
#include <QLabel>
#include <QPointer>

class QMouseEvent;
class VKTEntity;
class VKTEntityTitlePreviewArea;
class VKTProjectController;

// Asked when the user clicks into a preview: true lets the preview take the click itself.
class VKTEntityTitlePreviewAreaDelegate
{
public:
    virtual ~VKTEntityTitlePreviewAreaDelegate();
    virtual bool entityPreviewAreaWasClickedWithEvent(VKTEntityTitlePreviewArea *area,
                                                      QMouseEvent *event)
    {
        return true;
    }
};

/*!
    \brief The preview of one entity, as the lists' preview rows show it: until the media
    previews exist, the entity's icon, number and title on the given background.

    A left click on the view asks the delegate (entityPreviewAreaWasClickedWithEvent()) as a
    media preview does before it takes the click. setEntity() rebuilds the view only for another
    entity.

    \note Main thread. The entity is held weakly (the object context owns it).
*/
class VKTEntityTitlePreviewArea : public VKTViewController
{
    Q_OBJECT
    TAVREL_OBJECT(VKTEntityTitlePreviewArea, VKTViewController)

public:
    VKTEntityTitlePreviewArea(VKTProjectController *projectController, bool scrollable,
                              bool selectable, bool allowsManualZooming, bool autoplay,
                              const QColor &backgroundColor, QObject *parent = nullptr);
    ~VKTEntityTitlePreviewArea() override;

    VKTProjectController *projectController() const { return m_projectController; }
    bool isScrollable() const { return m_scrollable; }
    bool isSelectable() const { return m_selectable; }
    bool allowsManualZooming() const { return m_allowsManualZooming; }
    bool autoplay() const { return m_autoplay; }

    VKTEntity *entity() const;
    void setEntity(VKTEntity *entity);
    // How often the shown entity was replaced (a row that keeps its entity reloads nothing).
    quint64 numberOfEntityChanges() const { return m_entityChanges; }

    VKTEntityTitlePreviewAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTEntityTitlePreviewAreaDelegate *delegate) { m_delegate = delegate; }

    QLabel *titleLabel() const { return m_titleLabel; }

protected:
    void loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateContent();
    // Follows the shown entity's changes (a rename, a new colour) in its object context.
    void observeEntity();

    // Held weakly: the project window owns it.
    VKTProjectController *m_projectController = nullptr;
    bool m_scrollable = false;
    bool m_selectable = false;
    bool m_allowsManualZooming = false;
    bool m_autoplay = false;
    QColor m_backgroundColor;
    Platform::WeakRef<VKTEntity> m_entity;
    quint64 m_entityChanges = 0;
    quint64 m_entityObserver = 0; // the notification centre's token, 0 for none
    VKTEntityTitlePreviewAreaDelegate *m_delegate = nullptr;
    QPointer<QLabel> m_iconLabel;
    QPointer<QLabel> m_titleLabel;
};
