/*
 * Keeps a shared pointer to a control on an action bar item as a QVariant, filed under the address
 * of a private constant.
 */
#include "QueryEditorsUI/WZActionBarItem+VKTRuleCriterionView.h"

#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "Platform/AppKit/ControlPrototype.h"

#include <QVariant>

using VKTRuleCriterionViewPointer = std::shared_ptr<Platform::ControlPrototype>;
Q_DECLARE_METATYPE(VKTRuleCriterionViewPointer)

namespace {
// Only the address serves as key.
const char ruleCriterionOriginalViewKey = 0;
}

namespace VKTRuleCriterionView {

std::shared_ptr<Platform::ControlPrototype> originalView(const WZActionBarItem &item)
{
    return item.associatedValue(&ruleCriterionOriginalViewKey).value<VKTRuleCriterionViewPointer>();
}

void setOriginalView(WZActionBarItem &item,
                     const std::shared_ptr<Platform::ControlPrototype> &originalView)
{
    // A null pointer is stored as an invalid QVariant, which value() turns back into null.
    item.setAssociatedValue(&ruleCriterionOriginalViewKey,
                            originalView ? QVariant::fromValue(originalView) : QVariant());
}

} // namespace VKTRuleCriterionView
