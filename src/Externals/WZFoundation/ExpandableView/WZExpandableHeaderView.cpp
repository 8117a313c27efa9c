/*
 * Builds the clickable header row and turns clicks into expanding or collapsing. A left-button
 * release on the row and the triangle's action both end in toggle(), which flips m_expanded,
 * brings the triangle in line and then tells the delegate. Calling setExpanded() directly changes
 * the same state but skips the delegate, so an owner can push a state in without being called
 * back.
 */
#include "Externals/WZFoundation/ExpandableView/WZExpandableHeaderView.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/ExpandableView/WZExpandableDisclosureButton.h"
#include "Externals/WZFoundation/ExpandableView/WZExpandableNameField.h"

#include <QMouseEvent>

using namespace Qt::StringLiterals;
using Platform::Rect;

WZExpandableHeaderViewDelegate::~WZExpandableHeaderViewDelegate() = default;

WZExpandableHeaderView::WZExpandableHeaderView(const Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    setupView();
}

WZExpandableHeaderView::~WZExpandableHeaderView()
{
    if (isInstalled())
        viewWillUninstall();
}

void WZExpandableHeaderView::setupView()
{
    m_gradientStartColor
        = VKTInterfaceColor::calibratedRed_0_922_green_0_925_blue_0_976_alpha_1_0();
    m_gradientEndColor = VKTInterfaceColor::calibratedRed_0_741_green_0_749_blue_0_831_alpha_1_0();

    m_disclosureTriangle = new WZExpandableDisclosureButton;
    // The action captures this unguarded, relying on the button being a child that goes away with
    // the header.
    m_disclosureTriangle->setAction([this] { disclosureClicked(); });
    addSubview(m_disclosureTriangle);

    m_nameField = new WZExpandableNameField;
    m_nameField->setTextColor(
        VKTInterfaceColor::calibratedRed_0_220_green_0_224_blue_0_231_alpha_1_0());
    addSubview(m_nameField);

    layoutSubviews();
}

void WZExpandableHeaderView::setExpanded(bool expanded)
{
    m_expanded = expanded;
    // Sets the state outright instead of flipping it: a triangle click has already toggled the
    // button, a click on the row has not, and both must end at the same value.
    m_disclosureTriangle->setState(expanded ? 1 : 0);
}

QString WZExpandableHeaderView::title() const
{
    return m_nameField->stringValue();
}

void WZExpandableHeaderView::setTitle(const QString &title)
{
    m_nameField->setStringValue(title.isNull() ? u""_s : title);
}

void WZExpandableHeaderView::layoutSubviews()
{
    const Rect b = bounds();
    m_disclosureTriangle->setFrame(Rect(b.origin.x + 4, b.origin.y + 1, 13, b.size.height));
    // With bounds of 200 by 18 at the origin, the title starts at x 20 and is 172 wide, leaving 8
    // points free at the right.
    m_nameField->setFrame(
        Rect(b.origin.x + 20, b.origin.y - 2, b.size.width - 20 - 8, b.size.height));
}

void WZExpandableHeaderView::toggle()
{
    // The state changes before the delegate is told, so isExpanded() already gives the new value
    // inside didExpand().
    setExpanded(!m_expanded);
    if (m_delegate)
        m_delegate->didExpand(this, m_expanded);
}

void WZExpandableHeaderView::disclosureClicked()
{
    // The triangle toggled its own state already; the header's flag decides.
    toggle();
}

void WZExpandableHeaderView::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    layoutSubviews();
}

void WZExpandableHeaderView::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps Qt from passing it to the parent and makes this widget receive the
    // matching release, where the toggle happens.
    event->accept();
}

void WZExpandableHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        toggle();
}
