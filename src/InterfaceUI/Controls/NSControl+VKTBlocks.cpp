/*
 * Gives a validated control one block for its click and one for its validation, both kept in a
 * child object of the control's widget. Either setter creates that child on first use and makes it
 * the control's target; a click then runs through the child's action handler to
 * vkt_performBlock(), and validation through the child to validateUserInterfaceItem(). The getters
 * only look the child up and answer an empty block when there is none.
 */
#include "InterfaceUI/Controls/NSControl+VKTBlocks.h"

#include "Externals/WZFoundation/Views/WZValidatedControl.h"
#include "InterfaceUI/NSMenuItem+VKTBlocks.h"
#include "Platform/AppKit/Responder.h"
#include "Platform/Foundation/Assertions.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace VKTBlocks {

namespace {

// ControlBlockTarget declares no Q_OBJECT, so the type given to findChild() cannot tell it from
// other QObject children; this name does, and must stay unique among the widget's direct children.
const QString controlBlockTargetName = u"VKTBlocks.controlBlockTarget"_s;

QWidget *controlBlockWidget(const WZValidatedControl &control)
{
    // The const is cast away so that the getters, which take a const control, can share this
    // lookup.
    auto *widget = dynamic_cast<QWidget *>(const_cast<WZValidatedControl *>(&control));
    TAVREL_ASSERT(widget, u"A block control must be a widget"_s);
    return widget;
}

// The target of a block control: holds its two blocks and answers its action and validation.
class ControlBlockTarget : public QObject, public Platform::Responder
{
public:
    ControlBlockTarget(WZValidatedControl *control, QWidget *widget)
        : QObject(widget)
        , m_control(control)
        , m_widget(widget)
    {
        setObjectName(controlBlockTargetName);
        addActionHandler(vkt_performBlockSelector(), [this](QObject *sender) {
            // m_widget turns null once the widget is destroyed, and m_control must not be
            // dereferenced after that.
            if (m_widget)
                vkt_performBlock(*m_control, sender);
        });
    }

    QObject *responderObject() override { return this; }

    bool validateUserInterfaceItem(Platform::UserInterfaceItem &asked) override
    {
        return m_widget ? VKTBlocks::validateUserInterfaceItem(*m_control, asked) : true;
    }

    ControlBlock block;
    ControlValidationBlock validationBlock;

private:
    // Valid while the widget is: the target is the widget's child.
    WZValidatedControl *m_control;
    QPointer<QWidget> m_widget;
};

ControlBlockTarget *controlBlockTarget(const WZValidatedControl &control)
{
    // Direct children only: a block control nested inside this widget has a target of the same
    // name.
    return controlBlockWidget(control)->findChild<ControlBlockTarget *>(controlBlockTargetName,
                                                                        Qt::FindDirectChildrenOnly);
}

ControlBlockTarget &ensureControlBlockTarget(WZValidatedControl &control)
{
    ControlBlockTarget *target = controlBlockTarget(control);
    if (!target)
        target = new ControlBlockTarget(&control, controlBlockWidget(control));
    // Set on each call, so a target or action given to the control in between is replaced.
    control.setTarget(target);
    control.setAction(vkt_performBlockSelector());
    return *target;
}

} // namespace

void setVkt_block(WZValidatedControl &control, ControlBlock block)
{
    // An empty block switches the click off but leaves the target in place.
    ensureControlBlockTarget(control).block = std::move(block);
}

ControlBlock vkt_block(const WZValidatedControl &control)
{
    const ControlBlockTarget *target = controlBlockTarget(control);
    return target ? target->block : ControlBlock();
}

void setVkt_validationBlock(WZValidatedControl &control, ControlValidationBlock validationBlock)
{
    ensureControlBlockTarget(control).validationBlock = std::move(validationBlock);
}

ControlValidationBlock vkt_validationBlock(const WZValidatedControl &control)
{
    const ControlBlockTarget *target = controlBlockTarget(control);
    return target ? target->validationBlock : ControlValidationBlock();
}

void vkt_performBlock(WZValidatedControl &control, QObject *sender)
{
    if (sender != controlBlockWidget(control))
        return;
    // A copy: the block may replace the control's blocks.
    if (const ControlBlock block = vkt_block(control))
        block(control);
}

bool validateUserInterfaceItem(WZValidatedControl &control, Platform::UserInterfaceItem &asked)
{
    // Compares identity: both references must name the same object.
    if (&asked != &control)
        return true;
    // Held as a copy, so the block may replace itself while it runs.
    if (const ControlValidationBlock validation = vkt_validationBlock(control))
        return validation(control);
    return true;
}

} // namespace VKTBlocks
