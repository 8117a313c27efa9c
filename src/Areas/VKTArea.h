#pragma once

#include "Interface/VKTIndexPath.h"
#include "Interface/VKTRestorable.h"
#include "InterfaceUI/VKTViewController.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <limits>

class QEvent;
class VKTAreaHost;
class VKTCompoundArea;
class WZAction;

namespace Platform {
class MenuItem;
class ToolbarItem;
} // namespace Platform

// Resize priorities handed to the priority split view: the default one, and that of the main
// work areas (editors, the main lists of the manager windows).
inline constexpr quint64 VKTPriorityDefault = 0;
inline constexpr quint64 VKTPriorityWorkArea = 100;

// Posted with the dragged area as object when a tab starts being dragged out of its tab area,
// and when that drag ends; every area host shows its drop overlay in between.
inline const QString VKTAreaWillStartDraggingNotification
    = QStringLiteral("VKTAreaWillStartDraggingNotification");
inline const QString VKTAreaDidEndDraggingNotification
    = QStringLiteral("VKTAreaDidEndDraggingNotification");

/*!
    \brief A pane of a window and a node of the window's area tree: a view controller that knows
    its parent, the host at the root of its tree, how small and large its view may become, how
    much it wants to grow, and whether it may be collapsed, closed or activated.

    The view is loaded on first use (nibName(), the class name, or an override of loadView()).
    Inner nodes are VKTCompoundArea subclasses; only they set parentArea(). The host and the
    parent are held weakly; the parent (or the host, for the root) owns the area as its QObject
    parent. An area taken out of its tree belongs to whoever took it out: unless a tree adopts
    it again, or the caller gives it a QObject parent, before the event loop's turn ends, it is
    deleted then.

    Key-value observable: "parentArea", "areaHost", "areaIdentifier", "title", "titleImage",
    "titleToolTip", "minSize", "maxSize", "priorityIndex", "collapsible", "closeable",
    "activatable", "detached", and "active", which follows "areaHost.activeArea". Setters announce
    only real changes.

    A press that reaches the area's own view (no child view took it) makes an activatable area
    active and goes no further; presses inside child views are theirs.

    \note Main thread.
*/
class VKTArea : public VKTViewController, public VKTRestorable
{
    Q_OBJECT
    TAVREL_OBJECT(VKTArea, VKTViewController)

public:
    explicit VKTArea(const QString &nibName = {}, QObject *parent = nullptr);
    ~VKTArea() override;

    VKTCompoundArea *parentArea() const;
    // Called by compound areas only.
    void setParentArea(VKTCompoundArea *parent);

    // The host at the root of the tree (weak). A host that has this area as its active area is
    // first told to have none. Compound areas hand the host down to their subtree.
    VKTAreaHost *areaHost() const;
    virtual void setAreaHost(VKTAreaHost *host);

    QString areaIdentifier() const { return m_areaIdentifier; }
    void setAreaIdentifier(const QString &identifier);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QIcon titleImage() const { return m_titleImage; }
    void setTitleImage(const QIcon &image);
    QString titleToolTip() const { return m_titleToolTip; }
    void setTitleToolTip(const QString &toolTip);
    // 0 x 0 and the largest finite size (no maximum) by default.
    QSizeF minSize() const { return m_minSize; }
    void setMinSize(const QSizeF &size);
    QSizeF maxSize() const { return m_maxSize; }
    void setMaxSize(const QSizeF &size);
    quint64 priorityIndex() const { return m_priorityIndex; }
    void setPriorityIndex(quint64 priority);
    bool isCollapsible() const { return m_collapsible; }
    void setCollapsible(bool collapsible);
    bool isCloseable() const { return m_closeable; }
    void setCloseable(bool closeable);
    bool isActivatable() const { return m_activatable; }
    void setActivatable(bool activatable);
    // True while the parent has handed the view out of its own layout (maximised, hovering).
    bool isDetached() const { return m_detached; }
    void setDetached(bool detached);

    // What the window shows and splices into its responder chain while this is its active work
    // area. Not owned.
    QList<Platform::ToolbarItem *> toolbarItems() const { return m_toolbarItems; }
    void setToolbarItems(const QList<Platform::ToolbarItem *> &items) { m_toolbarItems = items; }
    QList<Platform::MenuItem *> menuItems() const { return m_menuItems; }
    void setMenuItems(const QList<Platform::MenuItem *> &items) { m_menuItems = items; }
    QList<WZAction *> actions() const { return m_actions; }
    void setActions(const QList<WZAction *> &actions) { m_actions = actions; }

    // The host's active area is this one (false without a host).
    bool isActive() const;
    void makeActive();

    void removeFromParentArea();
    // True when \a area is the parent or an ancestor above it; an area is not its own ancestor.
    bool hasParentArea(const VKTArea *area) const;
    // False as soon as one parent on the way up does not show the child on the path.
    bool isVisible() const;
    // Asks every parent on the way up to show the child on the path.
    void makeAreaVisible();
    // The positions on the way down from the root's children; none without a parent.
    std::optional<VKTIndexPath> indexPathForArea() const;

    // "ClassName: 0x... {identifier=..., title=..., minSize={w, h}, ...}".
    QString description() const override;
    // Extra "name=value" parts of the description; none here.
    virtual QStringList descriptionComponents() const;

    // An empty dictionary that subclasses fill.
    std::optional<QVariantMap> stateDataForRestoration() const override;
    // Nothing here: subclasses restore their own keys.
    void restoreStateWithData(const QVariantMap &data) override;
    void markRestorableStateInvalid();

    // Called when the area leaves its tree: deletes it at the end of the event loop's turn when
    // by then it is in no tree and has no QObject parent.
    void releaseWhenOrphaned();
    // While retained, an area that left its tree is not deleted; letting it go deletes it (at the
    // end of the turn, when it is still in no tree and has no QObject parent) if it left its tree
    // while retained (a tab area keeps
    // itself while its tab is dragged, also when the drop took its last child away).
    bool isRetained() const { return m_retained; }
    void setRetained(bool retained);

protected:
    void setView(Platform::View *view) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<VKTCompoundArea> m_parentArea;
    QPointer<VKTAreaHost> m_areaHost;
    QString m_areaIdentifier;
    QString m_title;
    QIcon m_titleImage;
    QString m_titleToolTip;
    QSizeF m_minSize { 0, 0 };
    QSizeF m_maxSize { std::numeric_limits<double>::max(), std::numeric_limits<double>::max() };
    quint64 m_priorityIndex = VKTPriorityDefault;
    bool m_collapsible = false;
    bool m_closeable = false;
    bool m_activatable = false;
    bool m_detached = false;
    bool m_destroying = false;
    bool m_retained = false;
    bool m_releasedWhileRetained = false;
    QList<Platform::ToolbarItem *> m_toolbarItems;
    QList<Platform::MenuItem *> m_menuItems;
    QList<WZAction *> m_actions;
};
