#pragma once

// Brings a menu in step with a list of criteria, reusing its items: the pop-ups of rule rows
// and the embed-in menus share it.

#include "QueryEditorsUI/VKTRuleCriterion.h"

#include <QColor>
#include <QFont>
#include <QImage>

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

// One run of a styled title as a rule pop-up shows it: its text in the run's own font (family,
// weight, style) at the size of the pop-up's font, its colour (invalid: the pop-up's), or an
// attachment's image. Entity titles carry the font sizes of the entity lists; in a pop-up they
// take the pop-up's size, so that a code's title reads like the words around it and fits the
// 17-point control.
struct StyledRun
{
    QString text;
    QFont font;
    QColor color;
    QImage image;
};

QList<StyledRun> styledRuns(const Platform::AttributedString &title, const QFont &base);
// The width of the runs: the text advances and the images' widths.
double styledRunsWidth(const QList<StyledRun> &runs);

} // namespace VKTRuleMenus
