#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

#include <QColor>

class WZExpandableDisclosureButton;
class WZExpandableHeaderView;
class WZExpandableNameField;

// Told each time the user toggles a header. Required.
class WZExpandableHeaderViewDelegate
{
public:
    virtual ~WZExpandableHeaderViewDelegate();
    virtual void didExpand(WZExpandableHeaderView *header, bool expanded) = 0;
};

/*!
    \brief The header row of an expandable section: a disclosure triangle and a title. A click
    anywhere on the header, or on the triangle, toggles `expanded` and tells the delegate.

    Unflipped: from the bounds B, the triangle lies at (B.x + 4, B.y + 1), 13 wide and B.height
    high (one point up), the title at (B.x + 20, B.y - 2), B.width - 28 wide and B.height high
    (two points down).

    The gradient colours are kept for callers that draw a gradient themselves; the header draws
    none.

    \note Main thread only.
*/
class WZExpandableHeaderView : public WZView
{
public:
    explicit WZExpandableHeaderView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~WZExpandableHeaderView() override;

    QColor gradientStartColor() const { return m_gradientStartColor; }
    void setGradientStartColor(const QColor &color) { m_gradientStartColor = color; }
    QColor gradientEndColor() const { return m_gradientEndColor; }
    void setGradientEndColor(const QColor &color) { m_gradientEndColor = color; }

    WZExpandableDisclosureButton *disclosureTriangle() const { return m_disclosureTriangle; }
    WZExpandableNameField *nameField() const { return m_nameField; }

    WZExpandableHeaderViewDelegate *delegate() const { return m_delegate; }
    // Not owned.
    void setDelegate(WZExpandableHeaderViewDelegate *delegate) { m_delegate = delegate; }

    bool isExpanded() const { return m_expanded; }
    // Also sets the triangle's state (on while expanded).
    void setExpanded(bool expanded);
    QString title() const;
    // Null shows as the empty string.
    void setTitle(const QString &title);

    void layoutSubviews();
    // The triangle's action, and what a click on the header does.
    void disclosureClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setupView();
    void toggle();

    QColor m_gradientStartColor;
    QColor m_gradientEndColor;
    WZExpandableDisclosureButton *m_disclosureTriangle = nullptr; // child
    WZExpandableNameField *m_nameField = nullptr; // child
    WZExpandableHeaderViewDelegate *m_delegate = nullptr;
    bool m_expanded = false;
};
