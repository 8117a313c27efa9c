/*
 * Keeps one node of the area tree: its links to parent and host, its limits and flags, and its
 * lifetime once it has left the tree. The setters here compare first and then store inside
 * changeValueForKey(), so observers hear of real changes only. Questions about visibility and
 * position are answered by walking the parent links up to the root, while activity is asked of the
 * host. Leaving a tree and being deleted are separate steps: releaseWhenOrphaned() looks again
 * once the event loop runs, and setRetained() can hold the deletion back.
 */
#include "Areas/VKTArea.h"

#include "Areas/VKTAreaHost.h"
#include "Areas/VKTCompoundArea.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Foundation/Size.h"

#include <QEvent>
#include <QTimer>

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTArea>(u"VKTArea"_s)
              .property(u"parentArea"_s, &VKTArea::parentArea, &VKTArea::setParentArea)
              .property(u"areaHost"_s, &VKTArea::areaHost, &VKTArea::setAreaHost)
              .property(u"areaIdentifier"_s, &VKTArea::areaIdentifier, &VKTArea::setAreaIdentifier)
              .property(u"title"_s, &VKTArea::title, &VKTArea::setTitle)
              .property(u"titleImage"_s, &VKTArea::titleImage, &VKTArea::setTitleImage)
              .property(u"titleToolTip"_s, &VKTArea::titleToolTip, &VKTArea::setTitleToolTip)
              .property(u"minSize"_s, &VKTArea::minSize, &VKTArea::setMinSize)
              .property(u"maxSize"_s, &VKTArea::maxSize, &VKTArea::setMaxSize)
              .property(u"priorityIndex"_s, &VKTArea::priorityIndex, &VKTArea::setPriorityIndex)
              .property(u"collapsible"_s, &VKTArea::isCollapsible, &VKTArea::setCollapsible)
              .property(u"closeable"_s, &VKTArea::isCloseable, &VKTArea::setCloseable)
              .property(u"activatable"_s, &VKTArea::isActivatable, &VKTArea::setActivatable)
              .property(u"detached"_s, &VKTArea::isDetached, &VKTArea::setDetached)
              .readOnly(u"active"_s, &VKTArea::isActive)
              .affecting(u"active"_s, { u"areaHost.activeArea"_s })
              .build();
    return info;
}

VKTArea::VKTArea(const QString &nibName, QObject *parent)
    : VKTViewController(nibName, parent)
{ }

VKTArea::~VKTArea()
{
    // An area deleted while still in a tree leaves it first: its parent or host would otherwise
    // keep a dangling child, and a maximised or hover view would stay behind in the host.
    m_destroying = true;
    // The parent is tried first, as only a root is the host's own area. m_destroying is already
    // set, so a call of releaseWhenOrphaned() during the removal does nothing and no second delete
    // is queued.
    if (VKTCompoundArea *parent = m_parentArea)
        parent->removeArea(this);
    else if (VKTAreaHost *host = m_areaHost; host && host->area() == this)
        host->setArea(nullptr);
    // A host must not keep an area that is gone as its active area.
    if (m_areaHost && m_areaHost->activeArea() == this)
        m_areaHost->makeAreaActive(nullptr);
    // m_areaHost is tested afresh at each step because the removal above may have cleared it
    // through setAreaHost().
    if (m_areaHost)
        m_areaHost->areaWillLeave(this);
}

namespace {

// Stores \a value into \a member between the change announcements of \a key, only when it
// differs.
template<class T> void setAreaValue(VKTArea *area, const QString &key, T &member, const T &value)
{
    // For strings a null and an empty value compare equal, so setting an empty title on an area
    // without one changes nothing and it stays null. QSizeF compares with a small tolerance, so a
    // tiny rounding difference is no change either.
    if (member == value)
        return;
    area->changeValueForKey(key, [&] { member = value; });
}

} // namespace

VKTCompoundArea *VKTArea::parentArea() const
{
    return m_parentArea;
}

void VKTArea::setParentArea(VKTCompoundArea *parent)
{
    if (m_parentArea == parent)
        return;
    changeValueForKey(u"parentArea"_s, [&] { m_parentArea = parent; });
}

VKTAreaHost *VKTArea::areaHost() const
{
    return m_areaHost;
}

void VKTArea::setAreaHost(VKTAreaHost *host)
{
    if (m_areaHost == host)
        return;
    // No host keeps an area of another tree as its active area.
    if (m_areaHost && m_areaHost->activeArea() == this)
        m_areaHost->makeAreaActive(nullptr);
    // The old host is told while m_areaHost still points to it; after the assignment below it
    // could no longer be reached from here.
    if (m_areaHost)
        m_areaHost->areaWillLeave(this);
    changeValueForKey(u"areaHost"_s, [&] { m_areaHost = host; });
}

void VKTArea::setAreaIdentifier(const QString &identifier)
{
    setAreaValue(this, u"areaIdentifier"_s, m_areaIdentifier, identifier);
}

void VKTArea::setTitle(const QString &title)
{
    setAreaValue(this, u"title"_s, m_title, title);
}

void VKTArea::setTitleImage(const QIcon &image)
{
    // QIcon has no equality operator, so the cache keys stand in for it: two icons built
    // separately from the same picture count as different.
    if (m_titleImage.cacheKey() == image.cacheKey())
        return;
    changeValueForKey(u"titleImage"_s, [&] { m_titleImage = image; });
}

void VKTArea::setTitleToolTip(const QString &toolTip)
{
    setAreaValue(this, u"titleToolTip"_s, m_titleToolTip, toolTip);
}

void VKTArea::setMinSize(const QSizeF &size)
{
    setAreaValue(this, u"minSize"_s, m_minSize, size);
}

void VKTArea::setMaxSize(const QSizeF &size)
{
    setAreaValue(this, u"maxSize"_s, m_maxSize, size);
}

void VKTArea::setPriorityIndex(quint64 priority)
{
    setAreaValue(this, u"priorityIndex"_s, m_priorityIndex, priority);
}

void VKTArea::setCollapsible(bool collapsible)
{
    setAreaValue(this, u"collapsible"_s, m_collapsible, collapsible);
}

void VKTArea::setCloseable(bool closeable)
{
    setAreaValue(this, u"closeable"_s, m_closeable, closeable);
}

void VKTArea::setActivatable(bool activatable)
{
    setAreaValue(this, u"activatable"_s, m_activatable, activatable);
}

void VKTArea::setDetached(bool detached)
{
    setAreaValue(this, u"detached"_s, m_detached, detached);
}

bool VKTArea::isActive() const
{
    return m_areaHost && m_areaHost->activeArea() == this;
}

void VKTArea::makeActive()
{
    // m_activatable is not looked at here; only the press handling in eventFilter() depends on it,
    // so this call reaches the host for a non-activatable area too.
    if (m_areaHost)
        m_areaHost->makeAreaActive(this);
}

void VKTArea::removeFromParentArea()
{
    if (VKTCompoundArea *parent = m_parentArea)
        parent->removeArea(this);
}

bool VKTArea::hasParentArea(const VKTArea *area) const
{
    TAVREL_ASSERT(area, Platform::invalidParameterMessage("parentArea"));
    for (const VKTArea *ancestor = parentArea(); ancestor; ancestor = ancestor->parentArea()) {
        if (ancestor == area)
            return true;
    }
    return false;
}

bool VKTArea::isVisible() const
{
    // Only the tree is asked, not the widgets: an area without a parent counts as visible even
    // when its view was never loaded.
    for (const VKTArea *area = this; VKTCompoundArea *parent = area->parentArea(); area = parent) {
        if (!parent->visibleAreas().contains(const_cast<VKTArea *>(area)))
            return false;
    }
    return true;
}

void VKTArea::makeAreaVisible()
{
    for (VKTArea *area = this; VKTCompoundArea *parent = area->parentArea(); area = parent)
        parent->showArea(area);
}

std::optional<VKTIndexPath> VKTArea::indexPathForArea() const
{
    if (!parentArea())
        return std::nullopt;
    QList<qint64> indexes;
    // The walk goes upwards, so each position is put in front: the second child of a compound that
    // is itself the root's third child gives 2, 1.
    for (const VKTArea *area = this; VKTCompoundArea *parent = area->parentArea(); area = parent)
        indexes.prepend(parent->areas().indexOf(const_cast<VKTArea *>(area)));
    return VKTIndexPath(indexes);
}

QString VKTArea::description() const
{
    QStringList parts;
    if (!m_areaIdentifier.isNull())
        parts << u"identifier=%1"_s.arg(m_areaIdentifier);
    if (!m_title.isNull())
        parts << u"title=%1"_s.arg(m_title);
    parts << u"minSize=%1"_s.arg(Platform::Size(m_minSize).toString())
          << u"maxSize=%1"_s.arg(Platform::Size(m_maxSize).toString())
          << u"priority=%1"_s.arg(m_priorityIndex) << u"collapsible=%1"_s.arg(int(m_collapsible))
          << u"closeable=%1"_s.arg(int(m_closeable)) << u"activatable=%1"_s.arg(int(m_activatable));
    parts << descriptionComponents();
    // The three texts go in with one arg() call, so a title that contains something like %2 is not
    // taken for a placeholder.
    return u"%1: %2 {%3}"_s.arg(className(), u"0x"_s + QString::number(quintptr(this), 16),
                                parts.join(u", "_s));
}

QStringList VKTArea::descriptionComponents() const
{
    return {};
}

std::optional<QVariantMap> VKTArea::stateDataForRestoration() const
{
    return QVariantMap();
}

void VKTArea::restoreStateWithData(const QVariantMap &) { }

void VKTArea::markRestorableStateInvalid()
{
    VKTRestorable::markRestorableStateInvalid(static_cast<Platform::Object *>(this));
}

void VKTArea::releaseWhenOrphaned()
{
    if (m_destroying)
        return;
    // The tests run when the timer fires, not now, which gives the caller time to put the area
    // into another tree. The QPointer covers an area deleted in between, also by an earlier timer
    // when this was called twice.
    QPointer<VKTArea> area(this);
    QTimer::singleShot(0, [area] {
        if (!area || area->parent() || area->parentArea() || area->areaHost())
            return;
        if (area->m_retained)
            area->m_releasedWhileRetained = true;
        else
            delete area.data();
    });
}

void VKTArea::setRetained(bool retained)
{
    if (m_retained == retained)
        return;
    m_retained = retained;
    if (!retained && m_releasedWhileRetained) {
        m_releasedWhileRetained = false;
        // Goes through the delayed test again instead of deleting at once, so an area that found a
        // new tree while retained survives.
        releaseWhenOrphaned();
    }
}

void VKTArea::setView(Platform::View *view)
{
    // The old view is unhooked before the base class replaces it; the isViewLoaded() test keeps
    // view() from loading one just for that.
    if (isViewLoaded())
        VKTViewController::view()->removeEventFilter(this);
    VKTViewController::setView(view);
    if (view)
        view->installEventFilter(this);
}

bool VKTArea::eventFilter(QObject *watched, QEvent *event)
{
    // Only presses that reach the view itself: a child view that took the press keeps it.
    if (event->type() == QEvent::MouseButtonPress && isViewLoaded()
        && watched == VKTViewController::view() && m_activatable) {
        makeActive();
        event->accept();
        return true;
    }
    return VKTViewController::eventFilter(watched, event);
}
