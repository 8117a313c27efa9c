/*
 * Compares text blocks, table cells and tables with some tolerance and renders them as one line of
 * text. The two-argument vkt_isEqual picks the cell, table or plain comparison by the receiver's
 * dynamic type; cells and tables return to the three-argument form through sameKindAndBlock, with
 * widths ignored, and a cell then compares its table as well. Since zero dimensions and absent
 * receiver colours match anything, the relation is neither symmetric nor transitive and cannot
 * back a hash or a sort. vkt_debugDescription chooses by type in the same way and joins the
 * sections that have something to show.
 */
#include "Common/NSTextBlock+VKTAdditions.h"

#include "Common/KitLogging.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Text/TextTableBlock.h"

#include <QColor>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;
using Platform::TextBlock;
using Platform::TextTable;
using Platform::TextTableBlock;

namespace VKTAdditions {

namespace {

// Largest difference that still counts as equal, for dimensions and edge widths alike: 10 matches
// 11 but not 11.2.
constexpr double Tolerance = 1.1;

constexpr std::array<TextBlock::Layer, 3> Layers
    = { TextBlock::Padding, TextBlock::Border, TextBlock::Margin };
// Left, right, top, bottom: the order edges are compared and described in.
constexpr std::array<TextBlock::RectEdge, 4> Edges
    = { TextBlock::MinXEdge, TextBlock::MaxXEdge, TextBlock::MinYEdge, TextBlock::MaxYEdge };

bool dimensionsNear(double a, double b)
{
    // The zero test is exact and works from either side: 0 matches 500, while 10 and 12 differ.
    return a == 0.0 || b == 0.0 || std::fabs(a - b) <= Tolerance;
}

bool colorsMatch(const QColor &own, const QColor &other)
{
    // One-sided: an invalid own colour matches whatever the other has, but a valid own colour does
    // not match an invalid other.
    return !own.isValid() || own == other;
}

void logInfo(const char *function, int line, const QString &message)
{
    Platform::log(lcKit(), Platform::LogLevel::Info, __FILE__, function, line, message);
}

// The start both the table and the cell comparisons share: identity, kind and the block's own
// values. Answers \a other as a \a Kind when the comparison goes on; otherwise null, with the
// verdict in \a equal.
template<typename Kind>
const Kind *sameKindAndBlock(const Kind &own, const TextBlock *other, bool &equal)
{
    // The verdict is settled here. Each later null return leaves it false, which is the answer for
    // a null pointer, another kind or differing block values.
    equal = &own == other;
    if (equal)
        return nullptr;
    // A null pointer casts to null, so it ends as unequal without a log line, as does an object of
    // another kind.
    const auto *same = dynamic_cast<const Kind *>(other);
    // The third argument selects the overload that compares block values only. The two-argument
    // one would dispatch on the type again and come back here without end.
    if (same && !vkt_isEqual(static_cast<const TextBlock &>(own), other, true)) {
        logInfo(Q_FUNC_INFO, __LINE__, u"text blocks not equal."_s);
        return nullptr;
    }
    return same;
}

bool tablesEqual(const TextTable &table, const TextBlock *other)
{
    bool equal = false;
    const TextTable *otherTable = sameKindAndBlock(table, other, equal);
    // Null means the shared start has already decided, either way; only a non-null result leaves
    // the table's own values to compare.
    if (!otherTable)
        return equal;
    return table.numberOfColumns() == otherTable->numberOfColumns()
        && table.hidesEmptyCells() == otherTable->hidesEmptyCells();
}

bool cellsEqual(const TextTableBlock &cell, const TextBlock *other)
{
    bool equal = false;
    const TextTableBlock *otherCell = sameKindAndBlock(cell, other, equal);
    if (!otherCell)
        return equal;
    // Pointer equality covers cells that share a table and cells that both have none. When only
    // this cell has a table, tablesEqual receives null and answers false; when only the other has
    // one, the second operand is false at once.
    const bool sameTable = cell.table() == otherCell->table()
        || (cell.table() && tablesEqual(*cell.table(), otherCell->table().get()));
    if (!sameTable) {
        logInfo(Q_FUNC_INFO, __LINE__, u"tables not equal."_s);
        return false;
    }
    return cell.startingRow() == otherCell->startingRow() && cell.rowSpan() == otherCell->rowSpan()
        && cell.startingColumn() == otherCell->startingColumn()
        && cell.columnSpan() == otherCell->columnSpan();
}

QString number(double value)
{
    return QString::number(value, 'f', 2);
}

QString unit(TextBlock::ValueType type)
{
    return type == TextBlock::Percentage ? u"%"_s : QString();
}

QString hexOrNull(const QColor &color)
{
    // Relies on vkt_hexadecimalValue returning a null string, not merely an empty one, for an
    // invalid colour.
    const QString hex = vkt_hexadecimalValue(color);
    return hex.isNull() ? u"(null)"_s : hex;
}

QString dimensionSection(const TextBlock &block, const QString &name, TextBlock::Dimension main,
                         TextBlock::Dimension minimum, TextBlock::Dimension maximum)
{
    const double value = block.valueForDimension(main);
    // An unset main dimension drops the whole section, its limits included. Written as a negation
    // so that NaN is dropped too.
    if (!(value > 0))
        return {};
    QString text = u' ' + name + u' ' + number(value) + unit(block.valueTypeForDimension(main));
    const double low = block.valueForDimension(minimum);
    const double high = block.valueForDimension(maximum);
    const TextBlock::ValueType lowType = block.valueTypeForDimension(minimum);
    const TextBlock::ValueType highType = block.valueTypeForDimension(maximum);
    // The range needs both limits positive and of one type, as in " width 50.00% (10.00% -
    // 90.00%)"; a single limit is not shown.
    if (low > 0 && high > 0 && lowType == highType)
        text += u" ("_s + number(low) + unit(lowType) + u" - "_s + number(high) + unit(highType)
            + u')';
    return text;
}

QString edgeSection(const TextBlock &block, const QString &name, TextBlock::Layer layer,
                    bool withColors)
{
    std::array<double, 4> widths {};
    std::array<TextBlock::ValueType, 4> types {};
    std::array<QColor, 4> colors;
    for (std::size_t i = 0; i < Edges.size(); ++i) {
        widths[i] = block.widthForLayer(layer, Edges[i]);
        types[i] = block.widthValueTypeForLayer(layer, Edges[i]);
        colors[i] = block.borderColorForEdge(Edges[i]);
    }
    // Widths are compared exactly here, without the tolerance: 1 and 1.001 are listed edge by edge
    // although both print as 1.00.
    bool uniform = true;
    for (std::size_t i = 1; i < Edges.size(); ++i)
        uniform = uniform && widths[i] == widths[0] && types[i] == types[0];
    if (withColors) {
        // Starting from the first colour's validity means that a border without colours is not
        // uniform. With zero widths it still prints, as "; border L 0.00 (null) R 0.00 (null)" and
        // so on, whereas zero padding or margin is left out.
        bool sameColors = colors[0].isValid();
        for (std::size_t i = 1; i < Edges.size(); ++i)
            sameColors = sameColors && colors[i] == colors[0];
        uniform = uniform && sameColors;
    }
    const auto color
        = [&](std::size_t i) { return withColors ? u' ' + hexOrNull(colors[i]) : QString(); };
    if (uniform) {
        if (!(widths[0] > 0))
            return {};
        return u"; "_s + name + u' ' + number(widths[0]) + unit(types[0]) + color(0);
    }
    // Indexed together with Edges, so the letters must keep the same order as that array.
    static constexpr std::array<char16_t, 4> Letters = { u'L', u'R', u'T', u'B' };
    QString text = u"; "_s + name;
    for (std::size_t i = 0; i < Edges.size(); ++i)
        text += u' ' + QChar(Letters[i]) + u' ' + number(widths[i]) + unit(types[i]) + color(i);
    return text;
}

QString blockDescription(const TextBlock &block)
{
    QString text = block.debugDescription();
    text += dimensionSection(block, u"width"_s, TextBlock::Width, TextBlock::MinimumWidth,
                             TextBlock::MaximumWidth);
    text += dimensionSection(block, u"height"_s, TextBlock::Height, TextBlock::MinimumHeight,
                             TextBlock::MaximumHeight);
    text += edgeSection(block, u"padding"_s, TextBlock::Padding, false);
    text += edgeSection(block, u"border"_s, TextBlock::Border, true);
    text += edgeSection(block, u"margin"_s, TextBlock::Margin, false);
    // Indexed by the enum's integer value, so the order must follow it; a value outside 0 to 3 is
    // printed as a number instead of reading past the array.
    static const std::array<QString, 4> Alignments
        = { u"top"_s, u"middle"_s, u"bottom"_s, u"baseline"_s };
    const int alignment = int(block.verticalAlignment());
    text += u"; v-align "_s
        + (alignment >= 0 && alignment < 4 ? Alignments[alignment] : QString::number(alignment));
    if (block.backgroundColor().isValid())
        text += u"; background color "_s + hexOrNull(block.backgroundColor());
    return text;
}

QString tableDescription(const TextTable &table)
{
    // The flags appear only when set, giving for example " (3 columns, hides empty cells)" after
    // the block's own text.
    return blockDescription(table) + u" ("_s + QString::number(table.numberOfColumns())
        + u" columns"_s + (table.collapsesBorders() ? u", collapses borders"_s : QString())
        + (table.hidesEmptyCells() ? u", hides empty cells"_s : QString()) + u')';
}

} // namespace

bool vkt_isEqual(const TextBlock &block, const TextBlock *other, bool ignoreWidth)
{
    if (&block == other)
        return true;
    if (!other)
        return false;
    const auto near = [&](TextBlock::Dimension dimension) {
        return dimensionsNear(block.valueForDimension(dimension),
                              other->valueForDimension(dimension));
    };
    // Skips only the comparison of the width values; their types are still compared below.
    if (!ignoreWidth
        && !(near(TextBlock::Width) && near(TextBlock::MinimumWidth)
             && near(TextBlock::MaximumWidth)))
        return false;
    if (!(near(TextBlock::Height) && near(TextBlock::MinimumHeight)
          && near(TextBlock::MaximumHeight)))
        return false;
    // Types must agree even where a value is zero or its width was ignored, so an unset percentage
    // width does not match an unset width of another type.
    for (const TextBlock::Dimension dimension :
         { TextBlock::Width, TextBlock::MinimumWidth, TextBlock::MaximumWidth, TextBlock::Height,
           TextBlock::MinimumHeight, TextBlock::MaximumHeight }) {
        if (block.valueTypeForDimension(dimension) != other->valueTypeForDimension(dimension))
            return false;
    }
    for (const TextBlock::Layer layer : Layers) {
        for (const TextBlock::RectEdge edge : Edges) {
            // Unlike a dimension, a zero edge width is a real value: 0 against 2 is unequal. The
            // negated comparison makes NaN count as a difference.
            if (!(std::fabs(block.widthForLayer(layer, edge) - other->widthForLayer(layer, edge))
                  <= Tolerance))
                return false;
            if (block.widthValueTypeForLayer(layer, edge)
                != other->widthValueTypeForLayer(layer, edge))
                return false;
        }
    }
    if (block.verticalAlignment() != other->verticalAlignment())
        return false;
    if (!colorsMatch(block.backgroundColor(), other->backgroundColor()))
        return false;
    for (const TextBlock::RectEdge edge : Edges) {
        if (!colorsMatch(block.borderColorForEdge(edge), other->borderColorForEdge(edge)))
            return false;
    }
    return true;
}

bool vkt_isEqual(const TextBlock &block, const TextBlock *other)
{
    // Only the receiver's kind is looked at here; sameKindAndBlock checks the other's. A plain
    // receiver accepts a cell or table as other and compares just the block values.
    if (const auto *cell = dynamic_cast<const TextTableBlock *>(&block))
        return cellsEqual(*cell, other);
    if (const auto *table = dynamic_cast<const TextTable *>(&block))
        return tablesEqual(*table, other);
    return vkt_isEqual(block, other, true);
}

QString vkt_debugDescription(const TextBlock &block)
{
    if (const auto *cell = dynamic_cast<const TextTableBlock *>(&block)) {
        // Spans below 2 are left out, so a cell without span text covers one row or column in the
        // usual case.
        const QString rowSpan
            = cell->rowSpan() >= 2 ? u", rowSpan "_s + QString::number(cell->rowSpan()) : QString();
        const QString columnSpan = cell->columnSpan() >= 2
            ? u", columnSpan "_s + QString::number(cell->columnSpan())
            : QString();
        return blockDescription(*cell) + u" (startingRow "_s + QString::number(cell->startingRow())
            + rowSpan + u", startingColumn "_s + QString::number(cell->startingColumn())
            + columnSpan + u") in "_s
            + (cell->table() ? tableDescription(*cell->table()) : u"(null)"_s);
    }
    if (const auto *table = dynamic_cast<const TextTable *>(&block))
        return tableDescription(*table);
    return blockDescription(block);
}

QString vkt_hexadecimalValue(const QColor &color)
{
    if (!color.isValid())
        return {};
    // QColor keeps 16 bits per component, rounded: 0.5 is stored as 32768, a little above the
    // half. The smallest value that rounds to the stored one stands in for the component, so
    // that 0.5 gives 7f and every 8-bit colour gives its own byte back.
    const QRgba64 rgb = color.toRgb().rgba64();
    // The factor just below 256 keeps the result within a byte: 65535 gives about 255.998,
    // truncated to ff, where a full 256 could leave no such margin.
    const auto component = [](quint16 value) {
        const double lowest = std::max(0.0, (double(value) - 0.5) / 65535.0);
        return int(lowest * 255.99999);
    };
    return QString::asprintf("#%02x%02x%02x", component(rgb.red()), component(rgb.green()),
                             component(rgb.blue()));
}

} // namespace VKTAdditions
