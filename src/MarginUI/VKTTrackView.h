#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

#include <memory>

class WZVerticalCenteredTextFieldCell;

/*!
    \brief The name strip of a bar: a rounded strip (radius 2.0) in the quotation's colour with
    the quotation's name turned on its side, running from the top of the strip downwards. The
    name is also the tool tip.

    The background follows the colour and state: selected shows the colour itself with white
    text, highlighted (and not selected) the colour lightened to level 0.5, neither the colour
    lightened to level 0.75. Without a colour the strip starts from the default blue. Setters
    change nothing when the value is the same. Not flipped. Main thread only.
*/
class VKTTrackView : public WZView
{
    Q_OBJECT
    TAVREL_OBJECT(VKTTrackView, WZView)

public:
    explicit VKTTrackView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTTrackView() override;

    QString name() const { return m_name; }
    void setName(const QString &name);
    // Invalid: none.
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    // The quotation the strip names.
    std::shared_ptr<Platform::Object> representedObject() const { return m_representedObject; }
    void setRepresentedObject(std::shared_ptr<Platform::Object> object)
    {
        m_representedObject = std::move(object);
    }

    WZVerticalCenteredTextFieldCell *textFieldCell() const { return m_cell.get(); }

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    void updateSelection();

    QString m_name;
    QColor m_color;
    bool m_selected = false;
    bool m_highlighted = false;
    std::shared_ptr<Platform::Object> m_representedObject;
    std::unique_ptr<WZVerticalCenteredTextFieldCell> m_cell;
};
