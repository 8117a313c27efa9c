/*
 * Places child widgets from left to right in rows of fixed height and wraps them like words in a
 * line. One static calculation turns a list of widths into frames, and the layout uses it both to
 * say how tall it must be for a width and to place its items, so the two answers agree. The view
 * on top keeps no list of its own: the order of its widgets is the order of the layout's items.
 */
#include "AgreementUI/Users/VKTAgreementUsersView.h"

#include "Platform/Foundation/Assertions.h"

// The next free left edge is x, and inRow counts the chips already placed before it. Widths 60, 50
// and 40 in a width of 120: the first two sit at x 0 and 68, since 68 + 50 = 118 fits; the third
// would start at 126, so it goes to (0, 32) and numberOfRows becomes 2. An empty list gives no
// frames but still one row.
VKTAgreementUsersFlow VKTAgreementUsersFlow::layOut(const QList<int> &widths, int width)
{
    VKTAgreementUsersFlow flow;
    int x = 0;
    int y = 0;
    int inRow = 0;
    for (qsizetype index = 0; index < widths.size(); ++index) {
        const int w = widths.at(index);
        const bool last = index + 1 == widths.size();
        if (x + w <= width) {
            flow.frames.append(QRect(x, y, w, RowHeight));
            if (!last) {
                x += w + Gap;
                ++inRow;
            }
        } else if (inRow > 0) {
            y += RowHeight + Gap;
            ++flow.numberOfRows;
            flow.frames.append(QRect(0, y, w, RowHeight));
            if (!last) {
                x = w + Gap;
                inRow = 1;
            }
        } else {
            // Wider than the row: alone at its start, overhanging; the next starts a new row.
            flow.frames.append(QRect(x, y, w, RowHeight));
            // Without this test a single chip 200 wide in a width of 100 would count an empty row
            // below it, and heightForRows() would give 56 instead of 24.
            if (!last) {
                x = 0;
                y += RowHeight + Gap;
                ++flow.numberOfRows;
            }
        }
    }
    return flow;
}

VKTAgreementUsersFlowLayout::VKTAgreementUsersFlowLayout(QWidget *parent)
    : QLayout(parent)
{
    // The sizing and placing code uses the full width and does not read the margins, so they have
    // to be zero.
    setContentsMargins(0, 0, 0, 0);
}

VKTAgreementUsersFlowLayout::~VKTAgreementUsersFlowLayout()
{
    // takeAt() returns null once the list is empty, which ends the loop. Deleting a layout item
    // does not delete its widget.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void VKTAgreementUsersFlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *VKTAgreementUsersFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

// Empty items, such as hidden widgets, get neither room nor a gap. setGeometry() has to skip the
// same items, because it pairs frames with items by counting.
QList<int> VKTAgreementUsersFlowLayout::widths() const
{
    QList<int> list;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            list.append(item->sizeHint().width());
    return list;
}

QSize VKTAgreementUsersFlowLayout::sizeHint() const
{
    int width = 0;
    const QList<int> all = widths();
    for (qsizetype index = 0; index < all.size(); ++index)
        width += all.at(index) + (index > 0 ? VKTAgreementUsersFlow::Gap : 0);
    return QSize(width, VKTAgreementUsersFlow::RowHeight);
}

// The zero width lets a parent make the view narrower than its chips, which then wrap.
QSize VKTAgreementUsersFlowLayout::minimumSize() const
{
    return QSize(0, VKTAgreementUsersFlow::RowHeight);
}

int VKTAgreementUsersFlowLayout::heightForWidth(int width) const
{
    return VKTAgreementUsersFlow::heightForRows(
        VKTAgreementUsersFlow::layOut(widths(), width).numberOfRows);
}

void VKTAgreementUsersFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const VKTAgreementUsersFlow flow = VKTAgreementUsersFlow::layOut(widths(), rect.width());
    qsizetype shown = 0;
    for (QLayoutItem *item : std::as_const(m_items)) {
        if (item->isEmpty())
            continue;
        item->setGeometry(flow.frames.at(shown++).translated(rect.topLeft()));
    }
    // Set only here, so numberOfRows() tells of the last placement and not of a width merely asked
    // about through heightForWidth().
    m_rows = flow.numberOfRows;
}

VKTAgreementUsersView::VKTAgreementUsersView(QWidget *parent)
    : QWidget(parent)
    , m_layout(new VKTAgreementUsersFlowLayout(this))
{
    setObjectName(QStringLiteral("usersView"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

VKTAgreementUsersView::~VKTAgreementUsersView() = default;

QList<QWidget *> VKTAgreementUsersView::views() const
{
    QList<QWidget *> list;
    for (int index = 0; index < m_layout->count(); ++index)
        if (QWidget *widget = m_layout->itemAt(index)->widget())
            list.append(widget);
    return list;
}

void VKTAgreementUsersView::addView(QWidget *view)
{
    m_layout->addWidget(view);
    view->show();
}

void VKTAgreementUsersView::setViews(const QList<QWidget *> &views)
{
    // Views that stay are taken out too, so that adding them again gives the order of the
    // argument. A view that leaves must be hidden, since removeWidget() leaves it a child at its
    // old place.
    for (QWidget *view : this->views()) {
        m_layout->removeWidget(view);
        if (!views.contains(view))
            view->hide();
    }
    for (QWidget *view : views)
        addView(view);
}

void VKTAgreementUsersView::removeView(QWidget *view)
{
    TAVREL_ASSERT(views().contains(view),
                  QStringLiteral("View must be one of the receiver’s subviews."));
    m_layout->removeWidget(view);
    view->hide();
}
