#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <memory>

namespace Platform {

/*!
    \brief A block of text that paragraph styles carry: its dimensions, the widths of its padding,
    border and margin per edge, its vertical alignment and its colours. Base of table cells
    (TextTableBlock) and tables (TextTable).

    Blocks are objects, shared by the paragraphs they enclose through std::shared_ptr: equality of
    blocks is identity (the same object), as paragraph styles compare them. Values are in points
    unless their value type is Percentage. Not thread-safe while it is being changed; reading from
    several threads is fine.
*/
class TextBlock
{
public:
    enum ValueType { Absolute = 0, Percentage = 1 };
    enum Dimension {
        Width = 0,
        MinimumWidth = 1,
        MaximumWidth = 2,
        Height = 4,
        MinimumHeight = 5,
        MaximumHeight = 6,
    };
    enum Layer { Padding = -1, Border = 0, Margin = 1 };
    enum RectEdge { MinXEdge = 0, MinYEdge = 1, MaxXEdge = 2, MaxYEdge = 3 };
    enum VerticalAlignment {
        TopAlignment = 0,
        MiddleAlignment = 1,
        BottomAlignment = 2,
        BaselineAlignment = 3,
    };

    TextBlock() = default;
    virtual ~TextBlock();
    TextBlock(const TextBlock &) = default;
    TextBlock &operator=(const TextBlock &) = default;

    // Dimensions not listed in Dimension answer 0 and Absolute and ignore being set.
    double valueForDimension(Dimension dimension) const;
    ValueType valueTypeForDimension(Dimension dimension) const;
    void setValue(double value, ValueType type, Dimension dimension);
    // The width dimension.
    double contentWidth() const { return valueForDimension(Width); }
    ValueType contentWidthValueType() const { return valueTypeForDimension(Width); }
    void setContentWidth(double value, ValueType type) { setValue(value, type, Width); }

    // Unknown layers or edges answer 0 and Absolute and ignore being set.
    double widthForLayer(Layer layer, RectEdge edge) const;
    ValueType widthValueTypeForLayer(Layer layer, RectEdge edge) const;
    void setWidth(double width, ValueType type, Layer layer, RectEdge edge);
    // All four edges of \a layer.
    void setWidth(double width, ValueType type, Layer layer);

    VerticalAlignment verticalAlignment() const { return m_verticalAlignment; }
    void setVerticalAlignment(VerticalAlignment alignment) { m_verticalAlignment = alignment; }

    // An invalid colour means none.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }
    QColor borderColorForEdge(RectEdge edge) const;
    void setBorderColor(const QColor &color, RectEdge edge);
    // All four edges.
    void setBorderColor(const QColor &color);

    // "<ClassName: 0x…>": the class and the object's address, for diagnostics.
    QString debugDescription() const;
    // The class name used by debugDescription().
    virtual QString className() const;

private:
    static constexpr int DimensionCount = 7;
    static constexpr int LayerCount = 3;
    static constexpr int EdgeCount = 4;
    static bool isDimension(int dimension);
    static bool isEdge(int edge) { return edge >= 0 && edge < EdgeCount; }
    static bool isLayer(int layer) { return layer >= Padding && layer <= Margin; }

    std::array<double, DimensionCount> m_values {};
    std::array<ValueType, DimensionCount> m_valueTypes {};
    std::array<std::array<double, EdgeCount>, LayerCount> m_widths {};
    std::array<std::array<ValueType, EdgeCount>, LayerCount> m_widthTypes {};
    VerticalAlignment m_verticalAlignment = TopAlignment;
    QColor m_backgroundColor;
    std::array<QColor, EdgeCount> m_borderColors;
};

using TextBlockPointer = std::shared_ptr<TextBlock>;

} // namespace Platform
