#pragma once

#include "Platform/AppKit/PopUpButton.h"
#include "QueryEditorsUI/VKTRuleCriterion.h"

/*!
    \brief The pop-up of one level of a rule row's chosen path: its menu lists the level's
    criteria, its face shows the chosen criterion's display title (the face item, not the
    selected menu item), and its tag is the level.

    Bordered, it is an enabled pop-up whose face draws the styled title when there is one (a
    code's number and colour); borderless (a criterion shown as a label), it paints only
    its selected menu item's styled or plain title, in the control text colour, never dimmed
    although it is disabled.

    The menu follows the criteria it is given lazily: setCriteria() stores the list and the
    chosen position, and the menu is brought in step with them when it is about to show (or by
    synchronizeMenu()), so that a pass over rows with menus of thousands of criteria touches
    none of them.

    \note Main thread only.
*/
class VKTRulePopUpButton : public Platform::PopUpButton
{
    Q_OBJECT

public:
    explicit VKTRulePopUpButton(QWidget *parent = nullptr);
    ~VKTRulePopUpButton() override;

    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }
    bool isBordered() const { return m_bordered; }
    void setBordered(bool bordered);

    // The criteria of the menu and the position of the chosen one; the menu follows on its next
    // showing (also for the same list, whose criteria may have changed in place).
    void setCriteria(const VKTRuleCriterionList &criteria, qsizetype selectedIndex);
    VKTRuleCriterionList criteria() const { return m_criteria; }
    qsizetype selectedCriterionIndex() const { return m_selectedIndex; }
    bool menuNeedsSynchronizing() const { return m_menuStale; }
    // Brings the menu in step with the criteria now, when it is not already.
    void synchronizeMenu();

    // The text a borderless pop-up paints: the selected menu item's styled title's string, else
    // its title (the criteria's, not the display variants).
    QString labelText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // A bordered face with a styled title draws that title's runs (fonts and colours).
    void paintBordered(QPaintEvent *event);

    qint64 m_tag = 0;
    bool m_bordered = true;
    VKTRuleCriterionList m_criteria;
    qsizetype m_selectedIndex = -1;
    bool m_menuStale = false;
};
