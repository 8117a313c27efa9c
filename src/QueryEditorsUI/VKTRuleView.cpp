#include "QueryEditorsUI/VKTRuleView.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTRuleView::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTRuleView>(u"VKTRuleView"_s)
                                 .readOnly(u"bordered"_s, &VKTRuleView::isBordered)
                                 .readOnly(u"indentation"_s, &VKTRuleView::indentation)
                                 .build();
    return info;
}

VKTRuleView::VKTRuleView(const Platform::Rect &frame, QWidget *parent)
    : WZActionBar(frame, parent)
{
    setBackgroundColor(VKTInterfaceColor::calibratedWhite_0_91_alpha_1_0());
}

VKTRuleView::~VKTRuleView()
{
    // Item views are handed back, not deleted, by the bar: they are the row's.
    const ItemList all = m_selectedCritionItems
        + ItemList { m_spacerItem,       m_resultCountItem, m_embedInButtonItem,
                     m_removeButtonItem, m_addButtonItem,   m_embedOutButtonItem };
    setItems({});
    for (const ItemPtr &item : all)
        deleteItemView(item);
}

void VKTRuleView::deleteItemView(const ItemPtr &item)
{
    if (!item)
        return;
    if (Platform::View *view = item->view()) {
        item->setView(nullptr);
        view->hide();
        view->deleteLater();
    }
}

void VKTRuleView::setBordered(bool bordered)
{
    changeValueForKey(u"bordered"_s, [&] { m_bordered = bordered; });
    update();
}

void VKTRuleView::setIndentation(quint64 indentation)
{
    changeValueForKey(u"indentation"_s, [&] { m_indentation = indentation; });
    setEdgeInsets(Platform::EdgeInsets { 0, 30.0 * double(indentation) + 5, 0, 2 });
    update();
}

void VKTRuleView::setSelectedCritionItems(const ItemList &items)
{
    const ItemList old = m_selectedCritionItems;
    m_selectedCritionItems = items;
    // A level whose control changed kind gets a new item: the old item's view is the row's and
    // goes with it (the bar only hands item views back).
    for (const ItemPtr &item : old) {
        if (!items.contains(item))
            deleteItemView(item);
    }
}

QColor VKTRuleView::levelColor(quint64 level) const
{
    const QColor base = backgroundColor();
    if (level % 2 == 0)
        return base;
    // 60 % of the way towards white.
    const auto towards = [](double c) { return c + (1.0 - c) * 0.6; };
    return QColor::fromRgbF(float(towards(base.redF())), float(towards(base.greenF())),
                            float(towards(base.blueF())), base.alphaF());
}

QPainterPath VKTRuleView::shapePath() const
{
    const Platform::Rect b = bounds();
    const double x = b.origin.x + edgeInsets().left - 5.5;
    QPainterPath path;
    path.moveTo(x, b.origin.y - 0.5);
    if (m_indentation > 0) {
        const double m = std::floor(b.size.height / 2) + 0.5;
        path.lineTo(x, m - 4.5);
        path.lineTo(x + 3, m);
        path.lineTo(x, m + 4.5);
    }
    path.lineTo(x, b.origin.y + b.size.height - 0.5);
    path.lineTo(b.origin.x + b.size.width + 0.5, b.origin.y + b.size.height - 0.5);
    path.lineTo(b.origin.x + b.size.width + 0.5, b.origin.y - 0.5);
    path.closeSubpath();
    return path;
}

VKTRuleView *VKTRuleView::rowOfControl(const QObject *control)
{
    for (QObject *object = const_cast<QObject *>(control); object; object = object->parent()) {
        if (auto *row = dynamic_cast<VKTRuleView *>(object))
            return row;
    }
    return nullptr;
}

void VKTRuleView::drawRect(QPainter &painter, const Platform::Rect &dirtyRect)
{
    if (style() != WZActionBarStyleRule) {
        WZActionBar::drawRect(painter, dirtyRect);
        return;
    }
    // Unflipped: y counts up from the bottom edge, so the top strip lies at B.y + B.height - 1.
    const Platform::Rect b = bounds();
    const QColor grey = VKTInterfaceColor::calibratedWhite_0_6_alpha_0_5();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (quint64 k = 0; k < m_indentation; ++k) {
        const double lineX = 30.0 * double(k) - 0.5;
        painter.setPen(QPen(grey, 1.0));
        painter.drawLine(QPointF(lineX, b.origin.y), QPointF(lineX, b.origin.y + b.size.height));
        painter.fillRect(QRectF(30.0 * double(k), 0, b.size.width, b.origin.y + b.size.height),
                         levelColor(k));
    }
    const double n = double(m_indentation);
    painter.fillRect(QRectF(30.0 * n, b.origin.y + b.size.height - 1, b.size.width, 1),
                     levelColor(m_indentation));
    const QPainterPath shape = shapePath();
    painter.fillPath(shape, levelColor(m_indentation));
    if (m_bordered) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(grey, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
    painter.restore();
}
