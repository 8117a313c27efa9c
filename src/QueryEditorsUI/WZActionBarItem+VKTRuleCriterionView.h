#pragma once

#include <memory>

class WZActionBarItem;

namespace Platform {
class ControlPrototype;
}

// The criterion view an action bar item shows a copy of: set on the item of a rule row that
// holds a copy of a criterion's control, so that a later layout pass recognises the copy. Stored
// as an associated value the item holds.
namespace VKTRuleCriterionView {

std::shared_ptr<Platform::ControlPrototype> originalView(const WZActionBarItem &item);
void setOriginalView(WZActionBarItem &item,
                     const std::shared_ptr<Platform::ControlPrototype> &originalView);

} // namespace VKTRuleCriterionView
