#include "QueryEditorsUI/VKTRulePopUpButton.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "QueryEditorsUI/VKTRuleMenus_p.h"

#include <QPaintEvent>
#include <QPainter>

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
    if (m_selectedIndex == selectedIndex && m_criteria == criteria)
        return;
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
    if (const Platform::AttributedString *attributed = item->attributedTitle())
        return attributed->string();
    return item->title();
}

void VKTRulePopUpButton::paintEvent(QPaintEvent *event)
{
    if (m_bordered) {
        Platform::PopUpButton::paintEvent(event);
        return;
    }
    // A label: the whole width, one point up, never dimmed.
    QPainter painter(this);
    painter.setFont(Platform::systemFontForControlSize(Platform::ControlSize::Small));
    painter.setPen(VKTInterfaceColor::controlText());
    const QRectF area = QRectF(rect()).translated(0, -1);
    const QString text
        = painter.fontMetrics().elidedText(labelText(), Qt::ElideRight, int(area.width()));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
}
