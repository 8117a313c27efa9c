#pragma once

#include "ShellUI/VKTProjectLibraryTableRowView.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

/*!
    \brief The cell of one project row: the project's name on the first line (textField) and
    its detail text (the counts, or "Empty Project") on the second (secondaryTextField).

    The cell is the table delegate's painter for the row's content, drawn over the row view.

    \note Main thread only.
*/
class VKTProjectLibraryTableCellView
{
public:
    QString textField() const { return m_text; }
    void setTextField(const QString &text) { m_text = text; }
    QString secondaryTextField() const { return m_secondaryText; }
    void setSecondaryTextField(const QString &text) { m_secondaryText = text; }
    VKTProjectLibraryTableRowView::BackgroundStyle backgroundStyle() const { return m_style; }
    void setBackgroundStyle(VKTProjectLibraryTableRowView::BackgroundStyle style)
    {
        m_style = style;
    }

    // The colours of the two lines on the background style.
    QColor textColor() const;
    QColor secondaryTextColor() const;

    void draw(QPainter &painter, const QRectF &rect, const QFont &font) const;

private:
    QString m_text;
    QString m_secondaryText;
    VKTProjectLibraryTableRowView::BackgroundStyle m_style
        = VKTProjectLibraryTableRowView::BackgroundStyle::Normal;
};
