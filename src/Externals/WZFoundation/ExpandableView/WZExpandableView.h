#pragma once

#include "Externals/WZFoundation/ExpandableView/WZExpandableHeaderView.h"
#include "Externals/WZFoundation/ExpandableView/WZExpandableItem.h"
#include "Externals/WZFoundation/Observations/WZCancellable.h"
#include "Externals/WZFoundation/Views/WZView.h"

#include <QList>
#include <QPointer>

#include <memory>

class WZExpandableSeparatorView;
class WZExpandableView;

// Told each time the user expands or collapses a section. Required.
class WZExpandableViewDelegate
{
public:
    virtual ~WZExpandableViewDelegate();
    virtual void didExpand(WZExpandableView *view, bool expanded) = 0;
};

/*!
    \brief One collapsible section: a header 18 points high, a 1-point separator under it, the
    item's body, and a 1-point separator under the body. Flipped: laid out from the top.

    The header's title follows the item's name, the header's state the section's `expanded`
    (YES after creation); a click on the header sets `expanded` and tells the delegate. A new
    body of the item replaces the old one as subview (its hidden state untouched). Collapsing
    hides the body and its separator; preferredHeight() is 18 + 1 collapsed and 18 + body height
    + 2 expanded (18 + 2 without a body). "expanded" and "preferredHeight" are key-value
    observable; "preferredHeight" is announced with every change of "expanded", of the item's
    body and of the body's height.

    \note Main thread only.
*/
class WZExpandableView : public WZView, public WZExpandableHeaderViewDelegate
{
    TAVREL_OBJECT(WZExpandableView, WZView)

public:
    static constexpr double HeaderHeight = 18;
    static constexpr double SeparatorHeight = 1;

    explicit WZExpandableView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~WZExpandableView() override;

    bool isFlipped() const override { return true; }

    WZExpandableHeaderView *header() const { return m_header; }
    Platform::View *headerSeparator() const;
    Platform::View *bodySeparator() const;

    std::shared_ptr<WZExpandableItem> item() const { return m_item; }
    void setItem(const std::shared_ptr<WZExpandableItem> &item);
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    double preferredHeight() const;
    WZExpandableViewDelegate *delegate() const { return m_delegate; }
    // Not owned.
    void setDelegate(WZExpandableViewDelegate *delegate) { m_delegate = delegate; }

    void layoutSubviews();
    void didExpand(WZExpandableHeaderView *header, bool expanded) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Announces "preferredHeight" when the shown body's height changes.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupView();
    void announcePreferredHeight();
    void bodyChanged(Platform::View *oldBody, Platform::View *newBody);
    void cancelItemObservations();

    WZExpandableHeaderView *m_header = nullptr; // child
    WZExpandableSeparatorView *m_headerSeparator = nullptr; // child
    WZExpandableSeparatorView *m_bodySeparator = nullptr; // child
    std::shared_ptr<WZExpandableItem> m_item;
    QPointer<Platform::View> m_shownBody;
    bool m_expanded = false;
    WZExpandableViewDelegate *m_delegate = nullptr;
    QList<WZCancellablePtr> m_itemObservations;
};
