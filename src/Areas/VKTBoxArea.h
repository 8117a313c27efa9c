#pragma once

#include "Areas/VKTCompoundArea.h"
#include "Platform/Foundation/EdgeInsets.h"

#include <QColor>
#include <QPointer>

class QLabel;
class WZView;

/*!
    \brief A compound area that frames its child as a titled box: an optional one-line title
    (14 points high) above, an optional one-point border, an outer margin and an inner padding,
    and an optional background colour. The child's view fills the inside; with several children
    all get the same frame.

    The title view and the border view exist only when the title was non-empty and the border
    colour set when the view was made; the title's text follows "title" afterwards. The size
    limits add the margin, the padding, 2 points for a border and 14 points for a title (by the
    current title and border colour) to the children's limits. "margin" and "padding" may change
    at any time and are key-value observable.

    \note Main thread.
*/
class VKTBoxArea : public VKTCompoundArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTBoxArea, VKTCompoundArea)

public:
    static constexpr double TitleHeight = 14.0;
    static constexpr double BorderWidth = 1.0;

    explicit VKTBoxArea(QObject *parent = nullptr);
    ~VKTBoxArea() override;

    QLabel *titleView() const;
    WZView *borderView() const;
    Platform::EdgeInsets margin() const { return m_margin; }
    void setMargin(const Platform::EdgeInsets &margin);
    Platform::EdgeInsets padding() const { return m_padding; }
    void setPadding(const Platform::EdgeInsets &padding);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color) { m_borderColor = color; }

    // The child of a box is always shown.
    void showArea(VKTArea *area) override;
    void updatedAreas();
    void updateLayout();
    void updateSizes() override;

protected:
    void loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void observeChildren();

    QPointer<QLabel> m_titleView;
    QPointer<WZView> m_borderView;
    Platform::EdgeInsets m_margin;
    Platform::EdgeInsets m_padding;
    QColor m_backgroundColor;
    QColor m_borderColor;
};
