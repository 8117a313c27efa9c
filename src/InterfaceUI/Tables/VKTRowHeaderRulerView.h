#pragma once

#include "Platform/AppKit/View.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QColor>
#include <QFont>
#include <QPointer>

namespace Platform {
class TableView;
}

class VKTRowHeaderRulerView;

// Supplies a row header ruler's texts; both are asked without further checks.
class VKTRowHeaderRulerViewDelegate
{
public:
    virtual ~VKTRowHeaderRulerViewDelegate();
    virtual QString rowHeaderRulerViewHeaderForRow(VKTRowHeaderRulerView *ruler, qint64 row) = 0;
    virtual QString rowHeaderRulerViewToolTipForRow(VKTRowHeaderRulerView *ruler, qint64 row) = 0;
};

/*!
    \brief A vertical ruler beside a table (its vertical ruler view) with one header per row,
    aligned with the rows as they scroll: the text from the delegate truncated at its tail, a
    fading bottom separator and a solid right border per row. A click selects the row and makes
    the table first responder (a click on no row beeps); moving the pointer over a row shows its
    tool tip. The ruler redraws when its table's selection changes.

    Row rectangles are converted from the table at drawing time, so the headers follow the rows
    wherever the ruler is placed. Flipped coordinates. The table is held weakly; the delegate is
    not owned and must outlive the ruler's use of it.
*/
class VKTRowHeaderRulerView : public Platform::View
{
    Q_OBJECT

public:
    explicit VKTRowHeaderRulerView(QWidget *parent = nullptr);
    ~VKTRowHeaderRulerView() override;

    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws);
    Platform::TableView *tableView() const;
    void setTableView(Platform::TableView *tableView);
    VKTRowHeaderRulerViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTRowHeaderRulerViewDelegate *delegate) { m_delegate = delegate; }

    // In the ruler's coordinates.
    Platform::Rect rectForRow(qint64 row) const;
    qint64 rowForPoint(const Platform::Point &point) const;

    QSize sizeHint() const override { return QSize(40, 100); }

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    qint64 rowCount() const;

    QFont m_font;
    QColor m_textColor;
    QColor m_backgroundColor;
    QPointer<Platform::TableView> m_tableView;
    QMetaObject::Connection m_scrollConnection;
    VKTRowHeaderRulerViewDelegate *m_delegate = nullptr;
    Platform::NotificationCenter::ObserverToken m_selectionToken = 0;
    bool m_drawsBackground = true;
};
