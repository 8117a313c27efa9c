#include "QueryEditorsUI/VKTRuleMenus_p.h"

#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/Text/Font.h"
#include "Presentation/VKTEntity+VKTView.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QPixmap>

namespace {

const char *const ruleMenuImageKeyProperty = "vktRuleMenuImageKey";

void removeRuleMenuItem(Platform::Menu &menu, Platform::MenuItem *item)
{
    menu.removeAction(item);
    if (item->parent() == &menu)
        item->deleteLater();
}

Platform::MenuItem *newRuleMenuItem(Platform::Menu &menu, const VKTRuleCriterion &criterion,
                                    const VKTRuleMenus::SyncOptions &options)
{
    auto *item = new Platform::MenuItem(&menu);
    VKTRuleMenus::setItemTitles(*item, criterion.title(), criterion.attributedTitle());
    if (!criterion.image().isNull())
        item->setIcon(QIcon(QPixmap::fromImage(criterion.image())));
    item->setProperty(ruleMenuImageKeyProperty, criterion.image().cacheKey());
    if (!options.action.isEmpty()) {
        item->setSelector(options.action);
        item->setTarget(options.target);
    }
    return item;
}

void updateRuleMenuItem(Platform::MenuItem &item, const VKTRuleCriterion &criterion)
{
    VKTRuleMenus::setItemTitles(item, criterion.title(), criterion.attributedTitle());
    const qint64 key = criterion.image().cacheKey();
    if (item.property(ruleMenuImageKeyProperty).toLongLong() != key) {
        item.setIcon(criterion.image().isNull() ? QIcon()
                                                : QIcon(QPixmap::fromImage(criterion.image())));
        item.setProperty(ruleMenuImageKeyProperty, key);
    }
}

} // namespace

namespace VKTRuleMenus {

void setItemTitles(Platform::MenuItem &item, const QString &title,
                   const std::optional<Platform::AttributedString> &attributedTitle)
{
    const Platform::AttributedString *shown = item.attributedTitle();
    if (attributedTitle) {
        // A styled title is the item's title too.
        if (!shown || *shown != *attributedTitle)
            item.setAttributedTitle(*attributedTitle);
        return;
    }
    if (shown && !shown->isEmpty())
        item.setAttributedTitle(Platform::AttributedString());
    if (item.title() != title)
        item.setTitle(title);
}

void synchronizeMenu(Platform::Menu &menu, const VKTRuleCriterionList &criteria,
                     const SyncOptions &options)
{
    const QList<Platform::MenuItem *> snapshot = menu.items();
    for (qsizetype k = 0; k < criteria.size(); ++k) {
        const VKTRuleCriterion &c = *criteria.at(k);
        Platform::MenuItem *existing = k < snapshot.size() ? snapshot.at(k) : nullptr;
        Platform::MenuItem *item = nullptr;
        if (c.isSeparator()) {
            if (!existing) {
                item = Platform::MenuItem::separatorItem(&menu);
                menu.addItem(item);
            } else if (existing->isSeparator()) {
                // Left in place with what it had.
                continue;
            } else {
                removeRuleMenuItem(menu, existing);
                item = Platform::MenuItem::separatorItem(&menu);
                menu.insertItem(item, int(k));
            }
        } else if (!existing) {
            item = newRuleMenuItem(menu, c, options);
            menu.addItem(item);
        } else if (existing->isSeparator()) {
            removeRuleMenuItem(menu, existing);
            item = newRuleMenuItem(menu, c, options);
            menu.insertItem(item, int(k));
        } else {
            item = existing;
            updateRuleMenuItem(*item, c);
        }
        const bool hidden
            = options.selectedIndex >= 0 && c.showIfNecessary() && k != options.selectedIndex;
        if (item->isVisible() == hidden)
            item->setVisible(!hidden);
        item->setTag(k);
        item->setRepresentedObject(QVariant::fromValue(criteria.at(k)));
    }
    QList<Platform::MenuItem *> items = menu.items();
    while (items.size() > criteria.size())
        removeRuleMenuItem(menu, items.takeLast());
}

QList<StyledRun> styledRuns(const Platform::AttributedString &title, const QFont &base)
{
    QList<StyledRun> runs;
    title.enumerateAttributes(
        title.range(), 0,
        [&](const Platform::TextAttributes &attributes, Platform::Range range, bool &) {
            StyledRun run;
            const QVariant attachment = attributes.value(Platform::AttachmentAttributeName);
            if (attachment.isValid()) {
                run.image = VKTEntityView::imageOfAttachment(attachment);
                runs.append(run);
                return;
            }
            run.text = title.string().mid(range.location, range.length);
            run.font = base;
            const QVariant font = attributes.value(Platform::FontAttributeName);
            if (font.canConvert<Platform::Font>()) {
                run.font = font.value<Platform::Font>().toQFont();
                if (base.pointSizeF() > 0)
                    run.font.setPointSizeF(base.pointSizeF());
            }
            const QVariant color = attributes.value(Platform::ForegroundColorAttributeName);
            if (color.canConvert<QColor>())
                run.color = color.value<QColor>();
            runs.append(run);
        });
    return runs;
}

double styledRunsWidth(const QList<StyledRun> &runs)
{
    double width = 0;
    for (const StyledRun &run : runs) {
        width += run.text.isNull() ? run.image.deviceIndependentSize().width()
                                   : QFontMetricsF(run.font).horizontalAdvance(run.text);
    }
    return width;
}

} // namespace VKTRuleMenus
