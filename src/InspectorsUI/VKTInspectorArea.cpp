#include "InspectorsUI/VKTInspectorArea.h"

#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Inspectors/Model/VKTInspectedObject.h"
#include "Inspectors/Selection/NSResponder+VKTSelection.h"
#include "InspectorsUI/VKTInspector.h"
#include "InterfaceUI/VKTWindowNotifications.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectController/VKTProjectController.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <bit>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Tells apart the objects of a selection, which may hold 100,000 of them: an open-addressed
// table of their addresses, at most half full, made once at its final size (a hash set of that
// size costs several times more to fill).
class DistinctObjects
{
public:
    explicit DistinctObjects(size_t expected)
        : m_bits(std::max(4, int(std::bit_width(expected * 2))))
        , m_slots(size_t(1) << m_bits, 0)
    { }
    // Whether \a object was not met before.
    bool insert(const void *object)
    {
        const auto address = quint64(reinterpret_cast<quintptr>(object));
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = size_t((address * 0x9E3779B97F4A7C15ULL) >> (64 - m_bits));;
             slot = (slot + 1) & mask) {
            if (m_slots[slot] == address)
                return false;
            if (m_slots[slot] == 0) {
                m_slots[slot] = address;
                return true;
            }
        }
    }

private:
    int m_bits;
    std::vector<quint64> m_slots;
};

} // namespace

// The area's root view: it fits the scroll view and the placeholder to its size.
class VKTInspectorAreaView final : public WZView
{
public:
    explicit VKTInspectorAreaView(VKTInspectorArea *area)
        : WZView(Platform::Rect(0, 0, 260, 300))
        , m_area(area)
    {
        setFlipped(true);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        WZView::resizeEvent(event);
        if (m_area)
            m_area->fitToView();
    }

private:
    QPointer<VKTInspectorArea> m_area;
};

namespace {

// A scroll view whose changes of the visible width restack the panes.
class InspectorScrollArea final : public QScrollArea
{
public:
    InspectorScrollArea(VKTInspectorArea *area, QWidget *parent)
        : QScrollArea(parent)
        , m_area(area)
    { }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        if (m_area)
            m_area->layoutInspectorViews();
    }
    bool viewportEvent(QEvent *event) override
    {
        const bool handled = QScrollArea::viewportEvent(event);
        if (event->type() == QEvent::Resize && m_area)
            m_area->layoutInspectorViews();
        return handled;
    }

private:
    QPointer<VKTInspectorArea> m_area;
};

bool isNullElement(const VKTSelectedObject &element)
{
    return !element.holdsObject() && !element.value().isValid();
}

} // namespace

const Platform::ObjectClass &VKTInspectorArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTInspectorArea>(u"VKTInspectorArea"_s)
              .add(
                  u"inspectors"_s,
                  [](const Platform::Object &object) -> QVariant {
                      Platform::ObjectList panes;
                      for (VKTInspector *pane :
                           static_cast<const VKTInspectorArea &>(object).inspectors())
                          panes.append(pane);
                      return QVariant::fromValue(panes);
                  },
                  {}, false)
              .manual(u"inspectors"_s)
              .build();
    return info;
}

VKTInspectorArea::VKTInspectorArea(VKTProjectController *projectController, QObject *parent)
    : VKTArea({}, parent)
{
    TAVREL_PARAMETER_ASSERT(projectController);
    m_projectController = projectController->weak_from_this();
    setTitle(tr("Inspector"));
    setMinSize(QSizeF(230, 100));
    setCloseable(false);
    setActivatable(false);
    QPointer<VKTInspectorArea> weakSelf(this);
    m_updateInspectorsInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [weakSelf] {
            if (weakSelf)
                weakSelf->updateInspectors();
        },
        u"VKTInspectorArea updateInspectorsInvocation"_s);
    m_updateInspectedObjectsInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [weakSelf] {
            if (weakSelf)
                weakSelf->updateInspectedObjects();
        },
        u"VKTInspectorArea updateInspectedObjectsInvocation"_s);
}

VKTInspectorArea::~VKTInspectorArea()
{
    removeObservations();
    m_updateInspectorsInvocation->cancel();
    m_updateInspectedObjectsInvocation->cancel();
    // The panes go with the area: their views leave the column first, as a view still in a tree
    // must not outlive its controller there.
    if (m_containerView) {
        const QList<Platform::View *> subviews = m_containerView->subviews();
        for (Platform::View *subview : subviews)
            subview->removeFromSuperview();
    }
}

std::shared_ptr<VKTProjectController> VKTInspectorArea::projectController() const
{
    return m_projectController.lock();
}

QList<VKTInspector *> VKTInspectorArea::inspectors() const
{
    QList<VKTInspector *> panes;
    for (const QPointer<VKTInspector> &pane : m_inspectors) {
        if (pane)
            panes.append(pane);
    }
    return panes;
}

void VKTInspectorArea::setInspectors(const QList<VKTInspector *> &inspectors)
{
    if (inspectors == this->inspectors())
        return;
    willChangeValueForKey(u"inspectors"_s);
    m_inspectors.clear();
    for (VKTInspector *pane : inspectors) {
        pane->setParent(this);
        m_inspectors.append(pane);
    }
    didChangeValueForKey(u"inspectors"_s);
    scheduleUpdateInspectors();
}

void VKTInspectorArea::setSelection(const VKTSelectionList &selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    scheduleUpdateInspectedObjects();
}

void VKTInspectorArea::setUseActiveSelection(bool use)
{
    if (use == m_useActiveSelection)
        return;
    m_useActiveSelection = use;
    scheduleUpdateInspectedObjects();
}

void VKTInspectorArea::scheduleUpdateInspectors()
{
    if (m_installed)
        m_updateInspectorsInvocation->schedule();
}

void VKTInspectorArea::scheduleUpdateInspectedObjects()
{
    if (m_installed)
        m_updateInspectedObjectsInvocation->schedule();
}

void VKTInspectorArea::loadView()
{
    auto *view = new VKTInspectorAreaView(this);
    auto *scroll = new InspectorScrollArea(this, view);
    scroll->setFrameShape(QFrame::NoFrame);
    // Only a container: a click on its background or on a pane's control that takes no focus
    // (a formatting bar's buttons) must not take the focus from the field or text being edited.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(false);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *container = new WZView(Platform::Rect(0, 0, 260, 300));
    container->setFlipped(true);
    scroll->setWidget(container);
    auto *placeholder = new VKTPlaceholderView(Platform::Rect(0, 0, 260, 300));
    placeholder->setString(tr("No Selection"));
    view->addSubview(placeholder);
    m_scrollView = scroll;
    m_containerView = container;
    m_placeholderView = placeholder;
    setView(view);
    fitToView();
}

void VKTInspectorArea::fitToView()
{
    if (!isViewLoaded() || !m_scrollView)
        return;
    const QRect bounds(0, 0, view()->width(), view()->height());
    if (m_scrollView->geometry() != bounds)
        m_scrollView->setGeometry(bounds);
    const Platform::Rect frame(0, 0, bounds.width(), bounds.height());
    if (m_placeholderView && m_placeholderView->frame() != frame)
        m_placeholderView->setFrame(frame);
    layoutInspectorViews();
}

void VKTInspectorArea::viewDidInstall()
{
    VKTArea::viewDidInstall();
    m_installed = true;
    removeObservations();
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    QPointer<VKTInspectorArea> weakSelf(this);
    const auto *window = static_cast<const void *>(view()->platformWindow());
    m_observers.append(center.addObserver(VKTActiveSelectionDidChange, window,
                                          [weakSelf](const Platform::Notification &) {
                                              if (weakSelf)
                                                  weakSelf->scheduleUpdateInspectedObjects();
                                          }));
    // While the user works in a pane the area shows what it followed before; once the focus
    // leaves the area for a part of the window that publishes no new selection (a list whose
    // row was selected already), that part's selection is read again.
    m_focusInside = false;
    m_observers.append(center.addObserver(
        VKTWindowDidMakeFirstResponderNotification, window,
        [weakSelf](const Platform::Notification &) {
            if (!weakSelf || !weakSelf->isViewLoaded())
                return;
            Platform::Window *own = weakSelf->view()->platformWindow();
            Platform::Responder *responder = own ? own->firstResponder() : nullptr;
            // The window itself takes the focus when a pane's editing ends (before a color table
            // opens, a window closes, another area becomes active): the user went to no other
            // part, so the pane stays, and the part the focus goes to next is read.
            if (!responder || responder == own)
                return;
            const bool inside = responder->isDescendantOfResponder(weakSelf.data());
            if (weakSelf->m_focusInside && !inside)
                weakSelf->scheduleUpdateInspectedObjects();
            weakSelf->m_focusInside = inside;
        }));
    m_observers.append(center.addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, nullptr,
        [weakSelf](const Platform::Notification &notification) {
            // Contexts of background work post on their own threads; the main context posts on
            // the main thread, and the area is touched only there.
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                return;
            if (!weakSelf || weakSelf->m_updatingInspectedObjects)
                return;
            const std::shared_ptr<VKTProjectController> controller = weakSelf->projectController();
            if (!controller || controller->isClosed())
                return;
            const std::shared_ptr<VKTManagedObjectContext> context
                = controller->managedObjectContext();
            if (!context
                || notification.object
                    != static_cast<const void *>(
                        static_cast<Platform::ManagedObjectContext *>(context.get())))
                return;
            weakSelf->scheduleUpdateInspectors();
        }));
    m_updateInspectedObjectsInvocation->schedule();
    m_observers.append(center.addObserver(
        VKTInspectorDidResize, nullptr, [weakSelf](const Platform::Notification &notification) {
            if (!weakSelf)
                return;
            for (const QPointer<VKTInspector> &pane : std::as_const(weakSelf->m_inspectors)) {
                if (static_cast<const void *>(pane.data()) == notification.object) {
                    weakSelf->layoutInspectorViews();
                    return;
                }
            }
        }));
    m_updateInspectorsInvocation->schedule();
}

void VKTInspectorArea::viewWillUninstall()
{
    m_installed = false;
    removeObservations();
    m_updateInspectorsInvocation->cancel();
    m_updateInspectedObjectsInvocation->cancel();
    VKTArea::viewWillUninstall();
}

void VKTInspectorArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    if (m_containerView) {
        const QList<Platform::View *> subviews = m_containerView->subviews();
        for (Platform::View *subview : subviews)
            subview->removeFromSuperview();
    }
}

void VKTInspectorArea::removeObservations()
{
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    for (const Platform::NotificationCenter::ObserverToken token : std::as_const(m_observers))
        center.removeObserver(token);
    m_observers.clear();
}

void VKTInspectorArea::updateInspectors()
{
    if (m_updatingInspectors)
        return;
    m_updatingInspectors = true;
    const auto done = qScopeGuard([this] { m_updatingInspectors = false; });
    ++m_inspectorUpdates;
    QHash<QString, QList<VKTInspector *>> categorized;
    categorized.reserve(50);
    for (VKTInspector *pane : inspectors()) {
        QString category;
        try {
            category = pane->inspectorCategory();
        } catch (const Platform::InternalInconsistency &) {
            // A pane without its own category ("Abstract"): counted as an empty one.
        }
        // A soft check: a hard one would leave the run loop's turn with an exception.
        TAVREL_SOFT_ASSERT_MSG(!category.isEmpty(), u"Missing category for inspector"_s, continue);
        categorized[category].append(pane);
    }
    m_categorizedInspectors = categorized;
    updateInspectedObjects();
}

VKTSelectionList VKTInspectorArea::sourceObjects()
{
    if (m_useActiveSelection && isViewLoaded()) {
        if (Platform::Window *window = view()->platformWindow()) {
            if (Platform::Responder *responder = window->firstResponder()) {
                if (responder->isDescendantOfResponder(this)) {
                    // The user works in one of the panes: the walk from there would climb past
                    // the area to what the window answers (the active editor's selection), and
                    // the object being edited would leave the column.
                    const bool followed = m_followedResponderObject
                        && VKTSelection::windowInResponderChain(m_followedResponder) == window;
                    responder = followed ? m_followedResponder : window;
                } else {
                    m_followedResponder = responder;
                    m_followedResponderObject = responder->responderObject();
                }
                return VKTSelection::activeSelection(responder).value_or(VKTSelectionList());
            }
        }
    }
    return m_selection;
}

void VKTInspectorArea::updateInspectedObjects()
{
    if (m_updatingInspectedObjects)
        return;
    m_updatingInspectedObjects = true;
    const auto done = qScopeGuard([this] { m_updatingInspectedObjects = false; });
    ++m_inspectedObjectsUpdates;

    // The objects, once each, in source order: a node stands for its entity; objects that are
    // gone, deleted or out of their context are left out. Past 30 only the count matters, so
    // the list stops there; the kind of object is asked once per class (selections are mostly
    // of one class, and there may be 100,000 of them).
    const VKTSelectionList source = sourceObjects();
    VKTSelectionList objects;
    DistinctObjects seen(size_t(source.size()));
    qsizetype count = 0;
    const Platform::ObjectClass *lastClass = nullptr;
    bool lastIsNode = false;
    bool lastIsManaged = false;
    for (const VKTSelectedObject &element : source) {
        if (!element.holdsObject()) {
            if (isNullElement(element) || objects.contains(element))
                continue;
            ++count;
            if (count <= MaximumInspectedObjects)
                objects.append(element);
            continue;
        }
        Platform::Object *object = element.object();
        if (!object)
            continue;
        const Platform::ObjectClass *objectClass = &object->objectClass();
        if (objectClass != lastClass) {
            lastClass = objectClass;
            lastIsNode = dynamic_cast<VKTNode *>(object) != nullptr;
            lastIsManaged = dynamic_cast<Platform::ManagedObject *>(object) != nullptr;
        }
        const Platform::ManagedObject *managed
            = lastIsManaged ? static_cast<Platform::ManagedObject *>(object) : nullptr;
        bool replaced = false;
        if (lastIsNode) {
            object = static_cast<VKTNode *>(object)->representedEntity();
            if (!object)
                continue;
            managed = dynamic_cast<Platform::ManagedObject *>(object);
            replaced = true;
        }
        // Once 31 live objects are found only the count is shown, and that counts every
        // distinct object selected: past there no object's state need be read.
        if (managed && count <= MaximumInspectedObjects
            && (managed->isDeleted() || !managed->managedObjectContext()))
            continue;
        if (!seen.insert(object))
            continue;
        ++count;
        if (count <= MaximumInspectedObjects)
            objects.append(replaced ? VKTSelectedObject(object) : element);
    }

    std::optional<QSet<QString>> common;
    QList<QSet<QString>> categoriesOfObjects;
    VKTSelectionList inspected;
    if (count <= MaximumInspectedObjects) {
        common = QSet<QString>();
        categoriesOfObjects.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            const QSet<QString> categories
                = VKTInspectedObject::inspectorCategories(objects.at(i).object())
                      .value_or(QSet<QString>());
            categoriesOfObjects.append(categories);
            if (i == 0)
                *common = categories;
            else
                common->intersect(categories);
        }
        QSet<QString> withPanes;
        for (auto it = m_categorizedInspectors.cbegin(); it != m_categorizedInspectors.cend(); ++it)
            withPanes.insert(it.key());
        common->intersect(withPanes);
        inspected = objects;
    }

    for (auto it = m_categorizedInspectors.cbegin(); it != m_categorizedInspectors.cend(); ++it) {
        const QString &category = it.key();
        if (common && common->contains(category)) {
            VKTSelectionList collected;
            for (qsizetype i = 0; i < inspected.size(); ++i) {
                if (categoriesOfObjects.at(i).contains(category))
                    collected.append(inspected.at(i));
            }
            for (VKTInspector *pane : it.value()) {
                VKTSelectionList mapped;
                for (const VKTSelectedObject &object : std::as_const(collected)) {
                    const VKTSelectedObject shown
                        = pane->inspectedObjectForProposedInspectedObject(object);
                    if (!isNullElement(shown))
                        mapped.append(shown);
                }
                if (!pane->hasInspectedObjects() && mapped.isEmpty())
                    continue;
                if (mapped != pane->inspectedObjects())
                    pane->setInspectedObjects(mapped);
            }
        } else {
            for (VKTInspector *pane : it.value()) {
                if (pane->hasInspectedObjects())
                    pane->setInspectedObjects({});
            }
        }
    }

    bool subviewsChanged = false;
    if (m_containerView) {
        QList<Platform::View *> views;
        for (VKTInspector *pane : inspectors()) {
            if (pane->isViewLoaded()) {
                Platform::View *paneView = pane->view();
                if (paneView->isHidden() != !pane->hasInspectedObjects())
                    paneView->setHidden(!pane->hasInspectedObjects());
                views.append(paneView);
            } else if (pane->hasInspectedObjects()) {
                views.append(pane->view());
            }
        }
        if (views != m_containerView->subviews()) {
            const QList<Platform::View *> old = m_containerView->subviews();
            for (Platform::View *subview : old)
                subview->removeFromSuperview();
            for (Platform::View *paneView : std::as_const(views))
                m_containerView->addSubview(paneView);
            subviewsChanged = true;
        }
    }
    layoutInspectorViews();
    m_commonCategories = common;
    m_inspectedObjects = inspected;

    if (m_placeholderView) {
        if (count <= MaximumInspectedObjects) {
            m_placeholderView->setString(tr("No Selection"));
            if (m_placeholderView->isHidden() != (count != 0))
                m_placeholderView->setHidden(count != 0);
        } else {
            m_placeholderView->setString(tr("%1 Selected Objects").arg(count));
            if (m_placeholderView->isHidden())
                m_placeholderView->setHidden(false);
        }
    }
    if (subviewsChanged && isViewLoaded()) {
        if (Platform::Window *window = view()->platformWindow())
            window->recalculateKeyViewLoop();
    }
}

QList<VKTInspector *> VKTInspectorArea::visibleInspectors() const
{
    QList<VKTInspector *> panes;
    for (VKTInspector *pane : inspectors()) {
        if (pane->isViewLoaded() && pane->hasInspectedObjects() && m_containerView
            && pane->view()->parentWidget() == m_containerView)
            panes.append(pane);
    }
    return panes;
}

void VKTInspectorArea::layoutInspectorViews()
{
    if (!m_containerView || !m_scrollView)
        return;
    const double width
        = m_scrollView->isVisible() ? m_scrollView->viewport()->width() : m_scrollView->width();
    double y = 0;
    const QList<Platform::View *> subviews = m_containerView->subviews();
    for (Platform::View *subview : subviews) {
        if (subview->isHidden())
            continue;
        const double height = subview->frame().size.height;
        const Platform::Rect frame(0, y, width, height);
        if (subview->frame() != frame)
            subview->setFrame(frame);
        // A width change may have laid the pane out again at another height.
        y += subview->frame().size.height;
    }
    const Platform::Rect containerFrame(0, 0, width, y);
    if (m_containerView->frame() != containerFrame)
        m_containerView->setFrame(containerFrame);
}
