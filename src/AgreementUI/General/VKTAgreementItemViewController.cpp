/*
 * Runs one row of a tree: its name and icon, its selection and collapsing, and the stack of child
 * items below it. Clicks and keys go up one level, where the parent item acts on its children. A
 * click also posts the selection notice, through which items beyond the siblings are reached.
 * Children, name and selection may be set before loadView(), which ends by bringing the new views
 * up to date. Deleting has two halves: removeModelsForItemViewControllers() is asked to remove the
 * models, and removeItemViewControllers() drops controllers and views.
 */
#include "AgreementUI/General/VKTAgreementItemViewController.h"

#include "AgreementUI/General/VKTSelectableBackgroundView.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Object.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The delete: action asks for this item alone, whereas the two delete keys have the parent take
// all its selected children that may be deleted. Without a parent item none of these actions does
// anything.
VKTAgreementItemViewController::VKTAgreementItemViewController(VKTAgreementSession *session,
                                                               QObject *parent)
    : VKTAgreementViewController(session, parent)
{
    // Keys reach the focused item through the responder chain; its parent acts on them.
    const auto forward = [this](Key key) {
        if (m_parent)
            m_parent->childItemViewControllerKeyDown(this, key);
    };
    addActionHandler(u"moveLeft:"_s, [forward](QObject *) { forward(Key::CollapseLeft); });
    addActionHandler(u"moveRight:"_s, [forward](QObject *) { forward(Key::ExpandRight); });
    addActionHandler(u"deleteBackward:"_s, [forward](QObject *) { forward(Key::Delete); });
    addActionHandler(u"deleteForward:"_s, [forward](QObject *) { forward(Key::Delete); });
    addActionHandler(u"delete:"_s, [this](QObject *) { deleteItem(); });
}

VKTAgreementItemViewController::~VKTAgreementItemViewController()
{
    if (m_nameObservation)
        m_nameObservation->cancel();
}

Platform::View *VKTAgreementItemViewController::makeRootView()
{
    return new Platform::View;
}

void VKTAgreementItemViewController::loadView()
{
    Platform::View *root = makeRootView();
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_background = new VKTSelectableBackgroundView(root);
    m_background->setObjectName(u"backgroundView"_s);
    m_background->onMouseDown = [this](QMouseEvent *) { backgroundMouseDown(); };
    auto *line = new QHBoxLayout(m_background);
    line->setContentsMargins(6, 3, 6, 3);
    m_icon = new QLabel(m_background);
    m_icon->setObjectName(u"iconView"_s);
    line->addWidget(m_icon);
    m_name = new QLabel(m_background);
    m_name->setObjectName(u"nameLabel"_s);
    line->addWidget(m_name, 1);
    layout->addWidget(m_background);
    m_stack = new QWidget(root);
    m_stack->setObjectName(u"stackView"_s);
    m_stackLayout = new QVBoxLayout(m_stack);
    // Each level moves its children 12 points in, so a grandchild's row starts 24 points to the
    // right of this one.
    m_stackLayout->setContentsMargins(12, 0, 0, 0);
    m_stackLayout->setSpacing(2);
    layout->addWidget(m_stack);
    setView(root);
    // The labels and the stack exist from here on. What was set earlier was only stored, and these
    // calls show it.
    updateNameAndIcon();
    updateAppearance();
    layOutStack();
}

VKTSelectableBackgroundView *VKTAgreementItemViewController::backgroundView() const
{
    return m_background;
}

QLabel *VKTAgreementItemViewController::nameLabel() const
{
    return m_name;
}

QWidget *VKTAgreementItemViewController::stackView() const
{
    return m_stack;
}

// Cancelling the old observation keeps a former object's new name from refreshing this row. A
// value that holds no Platform::Object, such as a plain string, is not observed; a different text
// needs another call.
void VKTAgreementItemViewController::setRepresentedObject(const QVariant &object)
{
    m_representedObject = object;
    if (m_nameObservation)
        m_nameObservation->cancel();
    m_nameObservation.reset();
    if (auto *observed = object.value<Platform::Object *>()) {
        QPointer<VKTAgreementItemViewController> weak(this);
        m_nameObservation = WZBlockObservation::observationWithObject(
            observed, u"name"_s, 0,
            [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
                if (weak)
                    weak->updateNameAndIcon();
            });
    }
    updateNameAndIcon();
}

// An object is asked for the same key that the observation watches; any other value gives its
// string form.
QString VKTAgreementItemViewController::name() const
{
    if (auto *object = m_representedObject.value<Platform::Object *>())
        return object->valueForKey(u"name"_s).toString();
    return m_representedObject.toString();
}

// loadView() makes m_icon before m_name, so this one check covers both labels.
void VKTAgreementItemViewController::updateNameAndIcon()
{
    if (!m_name)
        return;
    m_name->setText(name());
    const QIcon icon = iconImage();
    m_icon->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(16, 16));
    // A hidden label takes no room in the row, so without an icon the name starts at the left
    // inset.
    m_icon->setVisible(!icon.isNull());
}

void VKTAgreementItemViewController::updateAppearance()
{
    if (!m_name)
        return;
    QPalette palette = m_name->palette();
    palette.setColor(QPalette::WindowText,
                     m_selected ? VKTInterfaceColor::selectedText() : VKTInterfaceColor::text());
    m_name->setPalette(palette);
}

// Posts no notice: the area calls this while it handles the selection notice, and a post from here
// would lead back to it. The state is also kept without a view, for loadView() to use.
void VKTAgreementItemViewController::setSelected(bool selected)
{
    if (!isSelectable())
        return;
    m_selected = selected;
    if (m_background)
        m_background->setSelected(selected);
    updateAppearance();
}

// Switches only this item's own children and auxiliary view. A child keeps its own collapsed
// state, so expanding again shows the subtree as it was.
void VKTAgreementItemViewController::setCollapsed(bool collapsed)
{
    if (!isCollapsible() || collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    for (VKTAgreementItemViewController *child : std::as_const(m_children))
        if (child->isViewLoaded())
            updateVisibility(child->view());
    if (m_auxiliary && m_auxiliary->isViewLoaded())
        updateVisibility(m_auxiliary->view());
}

void VKTAgreementItemViewController::updateVisibility(QWidget *view)
{
    // Shown (priority 1000) while expanded, hidden (0) while collapsed.
    if (view)
        view->setVisible(!m_collapsed);
}

// Items left out of the new list lose their parent item but are not destroyed;
// removeItemViewControllers() does that. The new children become QObject children too, so they are
// destroyed with this item.
void VKTAgreementItemViewController::setItemViewControllers(
    const QList<VKTAgreementItemViewController *> &children)
{
    for (VKTAgreementItemViewController *child : std::as_const(m_children))
        if (!children.contains(child))
            child->m_parent = nullptr;
    for (VKTAgreementItemViewController *child : children) {
        child->m_parent = this;
        child->setParent(this);
    }
    m_children = children;
    layOutStack();
}

void VKTAgreementItemViewController::layOutStack()
{
    if (!m_stackLayout)
        return;
    // The same views in the same order: the layout stays, only their visibility follows.
    QList<QWidget *> wanted;
    for (VKTAgreementItemViewController *child : std::as_const(m_children))
        wanted.append(child->view());
    if (m_auxiliary)
        wanted.append(m_auxiliary->view());
    // When removeItemViewControllers() drops the middle one of three children, its view has left
    // the layout already: two views are there, the same two are wanted, and nothing is rebuilt.
    bool same = m_stackLayout->count() == wanted.size();
    for (qsizetype i = 0; same && i < wanted.size(); ++i)
        same = m_stackLayout->itemAt(int(i))->widget() == wanted.at(i);
    if (same) {
        for (QWidget *view : std::as_const(wanted))
            view->setVisible(!m_collapsed);
        return;
    }
    // The views that leave the stack stay child widgets of it: they are hidden, or they would
    // still be drawn where the stack last put them.
    QList<QPointer<QWidget>> previous;
    while (m_stackLayout->count() > 0) {
        QLayoutItem *item = m_stackLayout->takeAt(0);
        if (item->widget())
            previous.append(item->widget());
        // takeAt() hands over the layout item, which must be deleted here; the widget it stood for
        // lives on.
        delete item;
    }
    QList<QWidget *> stacked;
    for (VKTAgreementItemViewController *child : std::as_const(m_children)) {
        Platform::View *childView = child->view();
        m_stackLayout->addWidget(childView);
        updateVisibility(childView);
        stacked.append(childView);
    }
    if (m_auxiliary) {
        Platform::View *auxiliaryView = m_auxiliary->view();
        m_stackLayout->addWidget(auxiliaryView);
        auxiliaryView->setVisible(!m_collapsed);
        stacked.append(auxiliaryView);
    }
    // Views that were stacked again are skipped, since hiding them would undo the visibility set
    // just above.
    for (const QPointer<QWidget> &view : std::as_const(previous))
        if (view && !stacked.contains(view.data()))
            view->hide();
}

// The auxiliary view stands below the last child, whichever of the two setters is called first.
// Null takes the present view out and puts nothing in its place.
void VKTAgreementItemViewController::setAuxiliaryViewController(
    Platform::ViewController *controller)
{
    if (m_auxiliary == controller)
        return;
    if (m_auxiliary && m_auxiliary->isViewLoaded() && m_stackLayout
        && m_stackLayout->indexOf(m_auxiliary->view()) >= 0) {
        m_stackLayout->removeWidget(m_auxiliary->view());
        m_auxiliary->view()->hide();
    }
    m_auxiliary = controller;
    if (controller)
        controller->setParent(this);
    layOutStack();
}

// Depth first, with this item at the head: children A and B, with A holding C, give this item, A,
// C, B. The area deselects from such lists, and removal searches them for a selected item.
QList<VKTAgreementItemViewController *>
VKTAgreementItemViewController::recursiveItemViewControllers() const
{
    QList<VKTAgreementItemViewController *> list { const_cast<VKTAgreementItemViewController *>(
        this) };
    for (const VKTAgreementItemViewController *child : m_children)
        list.append(child->recursiveItemViewControllers());
    return list;
}

void VKTAgreementItemViewController::collapseSelectedChildItemViewControllers()
{
    setCollapsedOnSelectedChildItemViewControllers(true);
}

void VKTAgreementItemViewController::expandSelectedChildItemViewControllers()
{
    setCollapsedOnSelectedChildItemViewControllers(false);
}

void VKTAgreementItemViewController::setCollapsedOnSelectedChildItemViewControllers(bool collapsed)
{
    for (VKTAgreementItemViewController *child : std::as_const(m_children))
        if (child->isSelected())
            child->setCollapsed(collapsed);
}

void VKTAgreementItemViewController::removeViewForItemViewController(
    VKTAgreementItemViewController *child)
{
    if (child && child->isViewLoaded() && m_stackLayout
        && m_stackLayout->indexOf(child->view()) >= 0) {
        m_stackLayout->removeWidget(child->view());
        child->view()->hide();
    }
}

void VKTAgreementItemViewController::removeItemViewControllers(
    const QList<VKTAgreementItemViewController *> &children)
{
    QList<VKTAgreementItemViewController *> kept = m_children;
    bool selectionGone = false;
    for (VKTAgreementItemViewController *child : children) {
        if (!m_children.contains(child))
            continue;
        // The whole subtree is searched, because a selected grandchild goes along with the child.
        for (const VKTAgreementItemViewController *item : child->recursiveItemViewControllers())
            selectionGone = selectionGone || item->isSelected();
        child->m_parent = nullptr;
        removeViewForItemViewController(child);
        kept.removeAll(child);
        // The view lies in this item's stack, which would keep it: it goes with its controller.
        if (child->isViewLoaded())
            child->view()->deleteLater();
        // Deferred, since the removal may have started in the child's own delete: handler, which
        // still has to return.
        child->deleteLater();
    }
    setItemViewControllers(kept);
    // The selected item went with its model: nothing is selected now, which the window's list
    // hears as a deselection (it would otherwise keep showing what the gone item chose).
    if (selectionGone)
        Platform::NotificationCenter::defaultCenter().post(
            VKTAgreementWindowSelectedItemDidChangeNotification, this, QVariantMap());
}

void VKTAgreementItemViewController::removeModelsForItemViewControllers(
    const QList<VKTAgreementItemViewController *> &)
{
    // An item whose class removes nothing: the key is answered, nothing changes.
    Platform::Application::shared().beep();
}

void VKTAgreementItemViewController::deleteSelectedChildItemViewControllers()
{
    QList<VKTAgreementItemViewController *> chosen;
    for (VKTAgreementItemViewController *child : std::as_const(m_children))
        if (child->isSelected() && child->isDeletable())
            chosen.append(child);
    // Also with none: an item whose children stand for no model (a code item's coder rows)
    // answers the key itself.
    removeModelsForItemViewControllers(chosen);
}

void VKTAgreementItemViewController::deleteItem()
{
    if (m_parent)
        m_parent->childItemViewControllerDidClickDelete(this);
}

// A child that may not be deleted, or that is not in this item's list, is ignored without a beep.
void VKTAgreementItemViewController::childItemViewControllerDidClickDelete(
    VKTAgreementItemViewController *child)
{
    if (child && child->isDeletable() && m_children.contains(child))
        removeModelsForItemViewControllers({ child });
}

// Clears the siblings only; items deeper down or in the other column are left to the area's
// observer.
void VKTAgreementItemViewController::childItemViewControllerMouseDown(
    VKTAgreementItemViewController *child)
{
    if (!m_children.contains(child))
        return;
    for (VKTAgreementItemViewController *other : std::as_const(m_children))
        if (other != child)
            other->setSelected(false);
}

// The child that received the key is not looked at: the selection decides, so an item with focus
// but no selection is passed over.
void VKTAgreementItemViewController::childItemViewControllerKeyDown(
    VKTAgreementItemViewController *, Key key)
{
    switch (key) {
    case Key::CollapseLeft:
        collapseSelectedChildItemViewControllers();
        break;
    case Key::ExpandRight:
        expandSelectedChildItemViewControllers();
        break;
    case Key::Delete:
        deleteSelectedChildItemViewControllers();
        break;
    }
}

// An item whose view isn't loaded counts as having no focus. Both sides are compared as
// Platform::Responder pointers.
bool VKTAgreementItemViewController::isFirstResponderOfWindow() const
{
    auto *self = const_cast<VKTAgreementItemViewController *>(this);
    Platform::Window *window = isViewLoaded() ? self->view()->platformWindow() : nullptr;
    return window && window->firstResponder() == static_cast<Platform::Responder *>(self);
}

void VKTAgreementItemViewController::backgroundMouseDown()
{
    // Read before the focus moves, as makeFirstResponder() changes the answer. A click on a
    // selected item with focus clears both; a click on a selected item without focus keeps the
    // selection and takes the focus.
    const bool select = !(m_selected && isFirstResponderOfWindow());
    if (Platform::Window *window = isViewLoaded() ? view()->platformWindow() : nullptr)
        window->makeFirstResponder(select ? static_cast<Platform::Responder *>(this) : nullptr);
    setSelected(select);
    if (m_parent)
        m_parent->childItemViewControllerMouseDown(this);
    QVariantMap userInfo;
    // Tests m_selected and not select, because setSelected() leaves an unselectable item as it
    // was. The notice of such an item carries no object, just like a deselection.
    if (m_selected)
        userInfo.insert(VKTAgreementWindowSelectedItemKey, m_representedObject);
    Platform::NotificationCenter::defaultCenter().post(
        VKTAgreementWindowSelectedItemDidChangeNotification, this, userInfo);
}

bool VKTAgreementItemViewController::becomeFirstResponder()
{
    const bool became = VKTAgreementViewController::becomeFirstResponder();
    if (m_background)
        m_background->setHostFirstResponder(became);
    return became;
}

bool VKTAgreementItemViewController::resignFirstResponder()
{
    const bool resigned = VKTAgreementViewController::resignFirstResponder();
    // A refused resignation means that the item still has the focus, so the background goes on
    // being told so.
    if (m_background)
        m_background->setHostFirstResponder(!resigned);
    return resigned;
}
