#pragma once

// Brings a menu in step with a list of criteria, reusing its items: the pop-ups of rule rows
// and the embed-in menus share it.

#include "QueryEditorsUI/VKTRuleCriterion.h"

#include <optional>

namespace Platform {
class Menu;
class MenuItem;
class Responder;
} // namespace Platform

namespace VKTRuleMenus {

struct SyncOptions
{
    // The position of the chosen criterion: a `showIfNecessary` criterion elsewhere is hidden.
    // -1 hides nothing (the embed-in menus).
    qsizetype selectedIndex = -1;
    // The action and target new non-separator items get (none for a pop-up's items).
    QString action;
    Platform::Responder *target = nullptr;
};

// Sets the item's titles, each only when it differs: a styled title (which is the item's title as
// well) or the plain one, dropping a styled title the item had.
void setItemTitles(Platform::MenuItem &item, const QString &title,
                   const std::optional<Platform::AttributedString> &attributedTitle);

void synchronizeMenu(Platform::Menu &menu, const VKTRuleCriterionList &criteria,
                     const SyncOptions &options);

} // namespace VKTRuleMenus
