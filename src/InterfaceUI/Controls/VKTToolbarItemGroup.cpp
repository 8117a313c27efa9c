/*
 * Builds a row of push buttons from parallel lists, where one index ties together a segment's
 * image, label, action and target. The constructor makes the buttons and a matching subitem for
 * each; a click then sends that segment's action, and validate() enables a segment only if the
 * receiver found for its action accepts it. Targets are watched rather than owned: a destroyed one
 * reads as null when clicking, validating or copying.
 */
#include "InterfaceUI/Controls/VKTToolbarItemGroup.h"

#include "InterfaceUI/Controls/VKTUserInterfaceItem.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Responder.h"
#include "Platform/Foundation/Assertions.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QToolButton>
#include <QUuid>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Three segments give a control 3 * 32 = 96 wide: buttons of 30 with gaps of 2. The item adds the
// margin of 8 and is 104 wide.
constexpr int toolbarGroupSegmentPitch = 32;
constexpr int toolbarGroupSegmentWidth = 30;
constexpr int toolbarGroupHeight = 27;
constexpr int toolbarGroupItemMargin = 8;

} // namespace

VKTToolbarItemGroup::VKTToolbarItemGroup(const QString &itemIdentifier, const QList<QIcon> &images,
                                         const QStringList &labels, const QStringList &actionNames,
                                         const std::optional<QList<Platform::Responder *>> &targets,
                                         QObject *parent)
    : Platform::ToolbarItemGroup(itemIdentifier, parent)
    , m_images(images)
    , m_labels(labels)
    , m_actionNames(actionNames)
    , m_hasTargets(targets.has_value())
{
    TAVREL_ASSERT(!images.isEmpty(), u"cannot create empty itemGroup"_s);
    // The loops below and copy() use one index for all the lists, so equal lengths are what keeps
    // their lookups in range.
    TAVREL_ASSERT(labels.size() == images.size() && actionNames.size() == labels.size()
                      && (!targets || targets->size() == actionNames.size()),
                  u"Arrays must have equal sizes"_s);
    if (targets) {
        for (qsizetype index = 0; index < targets->size(); ++index) {
            // Null entries are not stored; targetForIndex() answers null for a missing index
            // anyway. The target's QObject is kept beside the pointer to tell whether the target
            // is still alive.
            Platform::Responder *target = targets->at(index);
            if (target)
                m_targets.insert(index, { target, target->responderObject() });
        }
    }

    // The toolbar gives the view its parent; until then the group owns nothing but the pointer.
    auto *control = new QWidget;
    control->setObjectName(u"VKTToolbarItemGroupControl"_s);
    control->setFixedSize(toolbarGroupSegmentPitch * int(images.size()), toolbarGroupHeight);
    auto *layout = new QHBoxLayout(control);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(toolbarGroupSegmentPitch - toolbarGroupSegmentWidth);
    QFont font = QApplication::font();
    QList<Platform::ToolbarItem *> subitems;
    for (qsizetype index = 0; index < images.size(); ++index) {
        auto *button = new QToolButton(control);
        button->setIcon(images.at(index));
        button->setToolTip(labels.at(index));
        button->setFont(font);
        button->setCheckable(false); // momentary: a segment never stays selected
        button->setAutoRaise(false);
        button->setFixedSize(toolbarGroupSegmentWidth, toolbarGroupHeight);
        layout->addWidget(button);
        // The index is captured by value, as the loop variable is gone when the click comes. With
        // the group as context, the connection ends when the group is destroyed.
        connect(button, &QToolButton::clicked, this, [this, index] { controlClicked(index); });
        m_buttons.append(button);

        // A fresh UUID gives each subitem an identifier of its own, also among copies of the same
        // group.
        auto *subitem
            = new Platform::ToolbarItem(QUuid::createUuid().toString(QUuid::WithoutBraces));
        subitem->setLabel(labels.at(index));
        subitems.append(subitem);
    }
    setSubitems(subitems);
    m_control = control;
    setView(control);
    // Equal minimum and maximum keep the item at one fixed size.
    m_minSize = m_maxSize = QSizeF(control->width() + toolbarGroupItemMargin, toolbarGroupHeight);
    setAutovalidates(true);
}

// A control that has a parent is left for that parent to delete; deleting it here is only for one
// that never got any.
VKTToolbarItemGroup::~VKTToolbarItemGroup()
{
    // Not yet shown by a toolbar: nobody else owns the control.
    if (m_control && !m_control->parent())
        delete m_control.data();
}

QWidget *VKTToolbarItemGroup::control() const
{
    return m_control;
}

Platform::Responder *VKTToolbarItemGroup::targetForIndex(qsizetype index) const
{
    const auto found = m_targets.constFind(index);
    if (found == m_targets.constEnd() || !found->object)
        return nullptr;
    return found->responder;
}

bool VKTToolbarItemGroup::isEnabledForSegment(qsizetype index) const
{
    // value() yields null for an index out of range, so such a segment reads as disabled instead
    // of failing.
    const QToolButton *button = m_buttons.value(index);
    return button && button->isEnabled();
}

void VKTToolbarItemGroup::controlClicked(qsizetype index)
{
    // A segment without an action ignores the click silently, and validate() keeps it disabled.
    const QString selector = selectorForIndex(index);
    if (selector.isEmpty())
        return;
    Platform::Application::shared().sendActionFromEvent(selector, targetForIndex(index), this);
}

void VKTToolbarItemGroup::validate()
{
    Platform::Application &application = Platform::Application::shared();
    for (qsizetype index = 0; index < m_buttons.size(); ++index) {
        const QString selector = selectorForIndex(index);
        bool enabled = false;
        if (!selector.isEmpty()) {
            // The lookup gets the same selector, target and sender as a click would, so the state
            // shown reflects the receiver asked for that action. No selector, no receiver, or a
            // receiver that does not respond all leave the segment disabled.
            Platform::Responder *receiver
                = application.targetForAction(selector, targetForIndex(index), this);
            if (receiver && receiver->respondsToAction(selector)) {
                VKTUserInterfaceItem item(selector, this);
                enabled = receiver->validateUserInterfaceItem(item);
            }
        }
        // Touches the button only on a real change, sparing needless updates when validation runs
        // repeatedly.
        if (m_buttons.at(index)->isEnabled() != enabled)
            m_buttons.at(index)->setEnabled(enabled);
    }
}

// Builds a new group with its own control and buttons from the stored lists; the present enabled
// states are not carried over. A target destroyed meanwhile becomes a null entry, so the list
// keeps its length and passes the constructor's size check. A group made without a target list is
// copied without one.
VKTToolbarItemGroup *VKTToolbarItemGroup::copy(QObject *parent) const
{
    std::optional<QList<Platform::Responder *>> targets;
    if (m_hasTargets) {
        QList<Platform::Responder *> list;
        for (qsizetype index = 0; index < m_actionNames.size(); ++index)
            list.append(targetForIndex(index));
        targets = list;
    }
    return new VKTToolbarItemGroup(itemIdentifier(), m_images, m_labels, m_actionNames, targets,
                                   parent);
}
