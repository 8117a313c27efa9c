#include "Areas/VKTAreaHost.h"

#include "Areas/VKTArea.h"
#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

namespace {

// Puts \a replacement where \a target is: in its parent, or as the root of \a host.
void areaHostReplace(VKTAreaHost *host, VKTArea *target, VKTArea *replacement)
{
    if (VKTCompoundArea *parent = target->parentArea())
        parent->replaceArea(target, replacement);
    else
        host->setArea(replacement);
}

} // namespace

void VKTAreaHost::insertArea(VKTArea *area, VKTArea *target, VKTAreaSide side)
{
    TAVREL_PARAMETER_ASSERT(area);
    TAVREL_PARAMETER_ASSERT(target);
    // Checked before anything moves: otherwise the area would leave its parent and go nowhere.
    TAVREL_SOFT_ASSERT_MSG(side <= 4, u"Invalid side %1"_s.arg(side), return );
    // A target outside this tree would make the new split or tab area this host's root and
    // let the whole layout go.
    TAVREL_SOFT_ASSERT_MSG(target->areaHost() == this, u"Target area is not in this host's tree"_s,
                           return );
    TAVREL_SOFT_ASSERT_MSG(area != target && !target->hasParentArea(area),
                           u"Cannot insert an area at itself or inside itself"_s, return );
    area->removeFromParentArea();
    if (side == 4) {
        if (auto *tabs = qobject_cast<VKTTabArea *>(target)) {
            tabs->addArea(area);
            return;
        }
        auto *tabs = new VKTTabArea;
        areaHostReplace(this, target, tabs);
        tabs->setAreas({ target, area });
        return;
    }
    const bool vertical = side == 2 || side == 3;
    const bool before = side == 0 || side == 2;
    auto *wrapper = qobject_cast<VKTTabArea *>(area);
    const bool wrapped = !wrapper;
    if (!wrapper)
        wrapper = new VKTTabArea;
    auto *split = qobject_cast<VKTSplitArea *>(target->parentArea());
    if (!split || split->isVertical() != vertical) {
        split = new VKTSplitArea;
        split->setVertical(vertical);
        areaHostReplace(this, target, split);
        split->addArea(target);
    }
    if (before)
        split->insertAreaBeforeArea(wrapper, target);
    else
        split->insertAreaAfterArea(wrapper, target);
    if (wrapped)
        wrapper->addArea(area);
}
