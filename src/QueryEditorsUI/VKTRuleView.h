#pragma once

#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "QueryEditorsUI/VKTRule.h"

/*!
    \brief One row of a rule editor: an action bar that draws itself as a nested rule row and
    holds the items of the rule's chosen path and the trailing items (spacer, result count,
    embed-in, remove and add buttons), kept for later layout passes.

    In the rule style (WZActionBarStyleRule) the row draws, for each outer nesting level k, a
    30-point band in the level colour C(k) (the background colour for even k, that colour
    lightened by 60 % for odd k) with a grey line at its left edge, a one-point strip along the
    top edge, and its own shape from x = left inset − 5.5 on, with a notch pointing right at
    half height when indented, outlined while bordered. Any other style draws as a plain bar.

    The row owns the views of its items: the controls of dropped criteria items go when the
    row lets them go, and all of them with the row.

    \note Main thread only.
*/
class VKTRuleView : public WZActionBar
{
    TAVREL_OBJECT(VKTRuleView, WZActionBar)

public:
    using ItemPtr = std::shared_ptr<WZActionBarItem>;

    explicit VKTRuleView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTRuleView() override;

    VKTRulePtr rule() const { return m_rule; }
    void setRule(const VKTRulePtr &rule) { m_rule = rule; }
    bool isBordered() const { return m_bordered; }
    void setBordered(bool bordered);
    quint64 indentation() const { return m_indentation; }
    // Also sets the edge insets to (0, 30 * indentation + 5, 0, 2).
    void setIndentation(quint64 indentation);

    ItemList selectedCritionItems() const { return m_selectedCritionItems; }
    // Deletes the views of the items that leave the list.
    void setSelectedCritionItems(const ItemList &items);

    ItemPtr spacerItem() const { return m_spacerItem; }
    void setSpacerItem(const ItemPtr &item) { m_spacerItem = item; }
    ItemPtr resultCountItem() const { return m_resultCountItem; }
    void setResultCountItem(const ItemPtr &item) { m_resultCountItem = item; }
    ItemPtr embedInButtonItem() const { return m_embedInButtonItem; }
    void setEmbedInButtonItem(const ItemPtr &item) { m_embedInButtonItem = item; }
    ItemPtr removeButtonItem() const { return m_removeButtonItem; }
    void setRemoveButtonItem(const ItemPtr &item) { m_removeButtonItem = item; }
    ItemPtr addButtonItem() const { return m_addButtonItem; }
    void setAddButtonItem(const ItemPtr &item) { m_addButtonItem = item; }
    // A slot that nothing fills.
    ItemPtr embedOutButtonItem() const { return m_embedOutButtonItem; }
    void setEmbedOutButtonItem(const ItemPtr &item) { m_embedOutButtonItem = item; }

    // The level colour C(k) of the drawing.
    QColor levelColor(quint64 level) const;
    // The row's outline in its bounds (unflipped), as it is filled and stroked.
    QPainterPath shapePath() const;

    // The row that holds \a control (the control itself or one of its ancestors), or null.
    static VKTRuleView *rowOfControl(const QObject *control);

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    void deleteItemView(const ItemPtr &item);

    VKTRulePtr m_rule;
    bool m_bordered = false;
    quint64 m_indentation = 0;
    ItemList m_selectedCritionItems;
    ItemPtr m_spacerItem;
    ItemPtr m_resultCountItem;
    ItemPtr m_embedInButtonItem;
    ItemPtr m_removeButtonItem;
    ItemPtr m_addButtonItem;
    ItemPtr m_embedOutButtonItem;
};
