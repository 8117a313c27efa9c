#include "QueryEditorsUI/VKTRulePopUpButton.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/Text/Font.h"
#include "QueryEditorsUI/VKTRuleMenus_p.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// Draws \a runs from the left of \a area, eliding the run that reaches its right edge; runs
// without a colour take \a color.
void ruleDrawStyledRuns(QPainter &painter, const QRectF &area,
                        const QList<VKTRuleMenus::StyledRun> &runs, const QColor &color)
{
    double x = area.left();
    for (const VKTRuleMenus::StyledRun &run : runs) {
        if (x >= area.right())
            break;
        if (run.text.isNull()) {
            const QSizeF size = run.image.deviceIndependentSize();
            if (!run.image.isNull() && x + size.width() <= area.right())
                painter.drawImage(QRectF(QPointF(x, area.center().y() - size.height() / 2.0), size),
                                  run.image);
            x += size.width();
            continue;
        }
        const QFontMetricsF metrics(run.font);
        const QString shown = metrics.elidedText(run.text, Qt::ElideRight, area.right() - x);
        painter.setFont(run.font);
        painter.setPen(run.color.isValid() ? run.color : color);
        painter.drawText(QRectF(x, area.top(), area.right() - x, area.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += metrics.horizontalAdvance(shown);
    }
}

} // namespace

VKTRulePopUpButton::VKTRulePopUpButton(QWidget *parent)
    : Platform::PopUpButton(parent)
{
    // The face shows the chosen criterion's display variants, not the selected menu item.
    setUsesItemFromMenu(false);
    setFont(Platform::systemFontForControlSize(Platform::ControlSize::Small));
    connect(itemMenu(), &QMenu::aboutToShow, this, [this] { synchronizeMenu(); });
}

VKTRulePopUpButton::~VKTRulePopUpButton() = default;

void VKTRulePopUpButton::setBordered(bool bordered)
{
    if (m_bordered == bordered)
        return;
    m_bordered = bordered;
    setFlat(!bordered);
    if (!bordered)
        synchronizeMenu();
    update();
}

void VKTRulePopUpButton::setCriteria(const VKTRuleCriterionList &criteria, qsizetype selectedIndex)
{
    // Also for the same list: its criteria may have changed in place (a renamed code keeps its
    // criterion), so the menu compares its items again on its next showing.
    m_criteria = criteria;
    m_selectedIndex = selectedIndex;
    m_menuStale = true;
    // The label paints the selected item's title: a label's menu stays in step at once (a
    // label's level has one criterion to show, the chosen one).
    if (!m_bordered)
        synchronizeMenu();
}

void VKTRulePopUpButton::synchronizeMenu()
{
    if (!m_menuStale)
        return;
    m_menuStale = false;
    VKTRuleMenus::SyncOptions options;
    options.selectedIndex = m_selectedIndex;
    VKTRuleMenus::synchronizeMenu(*itemMenu(), m_criteria, options);
    selectItemWithTag(m_selectedIndex);
    update();
}

QString VKTRulePopUpButton::labelText() const
{
    Platform::MenuItem *item = selectedItem();
    if (!item)
        return QString();
    const Platform::AttributedString *attributed = item->attributedTitle();
    if (attributed && !attributed->isEmpty())
        return attributed->string();
    return item->title();
}

void VKTRulePopUpButton::paintBordered(QPaintEvent *event)
{
    const Platform::AttributedString *styled = faceItem()->attributedTitle();
    if (!styled || styled->isEmpty()) {
        Platform::PopUpButton::paintEvent(event);
        return;
    }
    // The button without its text and image (alone, the style would centre the image), then the
    // image at the left and the styled title run by run after it.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QIcon icon = option.icon;
    const QSize iconSize = option.iconSize;
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);
    QRectF area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (!icon.isNull()) {
        const QRect iconRect(int(area.left()), int(area.center().y() - iconSize.height() / 2.0),
                             iconSize.width(), iconSize.height());
        icon.paint(&painter, iconRect, Qt::AlignCenter,
                   isEnabled() ? QIcon::Normal : QIcon::Disabled);
        area.setLeft(area.left() + iconSize.width() + 4);
    }
    area.setRight(area.right()
                  - style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this));
    ruleDrawStyledRuns(painter, area, VKTRuleMenus::styledRuns(*styled, font()),
                       palette().color(QPalette::ButtonText));
}

void VKTRulePopUpButton::paintEvent(QPaintEvent *event)
{
    if (m_bordered) {
        paintBordered(event);
        return;
    }
    // A label: the whole width, one point up, never dimmed; a styled title (a filter's sentence
    // with its bold names) with its own attributes.
    QPainter painter(this);
    const QFont small = Platform::systemFontForControlSize(Platform::ControlSize::Small);
    const QRectF area = QRectF(rect()).translated(0, -1);
    Platform::MenuItem *item = selectedItem();
    const Platform::AttributedString *styled = item ? item->attributedTitle() : nullptr;
    if (styled && !styled->isEmpty()) {
        ruleDrawStyledRuns(painter, area, VKTRuleMenus::styledRuns(*styled, small),
                           VKTInterfaceColor::controlText());
        return;
    }
    painter.setFont(small);
    painter.setPen(VKTInterfaceColor::controlText());
    const QString text
        = painter.fontMetrics().elidedText(labelText(), Qt::ElideRight, int(area.width()));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
}
