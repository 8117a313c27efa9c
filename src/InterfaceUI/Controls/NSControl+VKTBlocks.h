#pragma once

#include <QString>

#include <functional>

class QObject;
class WZValidatedControl;

namespace Platform {
class UserInterfaceItem;
} // namespace Platform

/*!
    Controls (the kit's validated buttons and pop-up buttons) that run a block when clicked and
    validate themselves with a second block, instead of a target and an action.

    Setting either block makes the control send "vkt_performBlock:" to a target that belongs to
    it (a child object of the control's widget that holds the blocks), so that a click runs the
    action block with the control and the control's validation asks the validation block (no
    block: enabled).

        VKTBlocks::setVkt_block(*button, [](WZValidatedControl &) { showHelp(); });

    \note Main thread. The control must be a widget (the kit's controls are).
*/
namespace VKTBlocks {

using ControlBlock = std::function<void(WZValidatedControl &control)>;
using ControlValidationBlock = std::function<bool(WZValidatedControl &control)>;

void setVkt_block(WZValidatedControl &control, ControlBlock block);
ControlBlock vkt_block(const WZValidatedControl &control);
void setVkt_validationBlock(WZValidatedControl &control, ControlValidationBlock validationBlock);
ControlValidationBlock vkt_validationBlock(const WZValidatedControl &control);

// Runs the action block with \a control when \a sender is the control's widget and a block is
// set; otherwise nothing.
void vkt_performBlock(WZValidatedControl &control, QObject *sender);
// The validation block's answer when \a asked is \a control itself and a block is set;
// otherwise true.
bool validateUserInterfaceItem(WZValidatedControl &control, Platform::UserInterfaceItem &asked);

} // namespace VKTBlocks
