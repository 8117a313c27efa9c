/*
 * Turns a document into laid-out text and paints it line by line for printing. setDocument cuts
 * the canonical text into runs by means of the page data, gives each text run its cascade style,
 * and shapes each paragraph from the elements it stands in; if the page data does not match, plain
 * words are set instead. The laid-out text keeps the positions of the canonical text, so the same
 * offsets serve the runs, lineRects and caretRect. layOut sets the width, and the heights, line
 * rectangles and drawing that follow depend on it.
 */
#include "EditorsUI/Printing/VKTPrintedText.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"
#include "Positions/VKTEncodedDOMRange+DOM.h"
#include "Positions/VKTLookupTablePageData.h"
#include "TextView/VKTNativeStyleCascade.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QJsonArray>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;
using Platform::DOM::Element;
using Platform::DOM::Node;

namespace {

const QString DefaultFamily = u"Times"_s;
// Lists and quotations step in by this much a level, as the page does (40 pixels).
constexpr double IndentWidth = 40;

QFont defaultFont()
{
    QFont font(DefaultFamily);
    font.setPixelSize(VKTPrintedText::DefaultPixelSize);
    return font;
}

// The digit test keeps out hr, which also has two characters and starts with h.
bool isHeading(const Element &element)
{
    const QString &name = element.localName();
    return element.isHTML() && name.size() == 2 && name.front() == u'h' && name.back() >= u'1'
        && name.back() <= u'6';
}

bool isList(const Element &element)
{
    return element.isHTML() && (element.localName() == "ul"_L1 || element.localName() == "ol"_L1);
}

bool hasName(const Element &element, QLatin1StringView name)
{
    return element.isHTML() && element.localName() == name;
}

// The page's own sizes of headings, as factors of the text around them, and their spacing
// above and below in their own size.
struct HeadingStyle
{
    double size;
    double spacing;
};

// Expects an element that isHeading accepts, as the last character of the name picks the row: h2
// gives index 1, so a size of 1.5 and a spacing of 0.83.
HeadingStyle headingStyle(const Element &heading)
{
    static constexpr HeadingStyle styles[] = { { 2.0, 0.67 }, { 1.5, 0.83 },  { 1.17, 1.0 },
                                               { 1.0, 1.33 }, { 0.83, 1.67 }, { 0.67, 2.33 } };
    const int level = std::clamp(heading.localName().back().unicode() - u'1', 0, 5);
    return styles[level];
}

// Looks at the element's own style attribute only, not at style sheets or at the elements around
// it.
bool declaresFontSize(const Element &element)
{
    return element.attribute(u"style"_s).contains(u"font-size"_s, Qt::CaseInsensitive);
}

// The elements from the body's child down to \a node (itself included when it is one).
QList<const Element *> ancestorsOf(const Node *node)
{
    QList<const Element *> chain;
    for (const Node *parent = node; parent; parent = parent->parentNode()) {
        const Element *element = parent->asElement();
        if (!element)
            continue;
        if (hasName(*element, "body"_L1))
            break;
        chain.prepend(element);
    }
    return chain;
}

// The factor a heading puts on the size of \a text: none where a size is set on the way down.
double headingFactor(const QList<const Element *> &chain)
{
    double factor = 1;
    for (const Element *element : chain) {
        if (declaresFontSize(*element))
            factor = 1;
        else if (isHeading(*element))
            factor = headingStyle(*element).size;
    }
    return factor;
}

// The spacing an element keeps above and below it, in view units.
double blockSpacing(const Element &element, const QList<const Element *> &chain)
{
    if (isHeading(element)) {
        const HeadingStyle style = headingStyle(element);
        // The spacing counts in the heading's own size: for an h1 it is 2.0 times 0.67, so 1.34
        // times the default pixel size.
        return style.size * style.spacing * VKTPrintedText::DefaultPixelSize;
    }
    if (hasName(element, "p"_L1) || hasName(element, "pre"_L1) || hasName(element, "blockquote"_L1))
        return VKTPrintedText::DefaultPixelSize;
    // A list inside a list item takes no spacing of its own.
    if (isList(element)) {
        // The chain holds the list itself as well, which must not count as its own surroundings.
        const bool nested = std::any_of(chain.begin(), chain.end(), [&](const Element *around) {
            return around != &element && hasName(*around, "li"_L1) && around->contains(&element);
        });
        return nested ? 0 : VKTPrintedText::DefaultPixelSize;
    }
    return 0;
}

// The character format of one text's style as the cascade gives it.
QTextCharFormat charFormatForStyle(const QJsonObject &style, const QList<const Element *> &chain)
{
    QTextCharFormat format;
    const QJsonObject font = style.value(u"font"_s).toObject();
    QString family = font.value(u"family"_s).toString(DefaultFamily);
    const bool monospaced = std::any_of(chain.begin(), chain.end(), [](const Element *element) {
        return hasName(*element, "pre"_L1) || hasName(*element, "code"_L1)
            || hasName(*element, "tt"_L1);
    });
    // Any other family the cascade gives wins over the monospaced one.
    if (monospaced && family == DefaultFamily)
        family = u"monospace"_s;
    format.setFontFamilies({ family });
    const double size = font.value(u"pointSize"_s).toDouble(VKTPrintedText::DefaultPixelSize)
        * headingFactor(chain);
    // Font sizes are whole pixels here and at least 1. A cascade size of 12 in an h3 makes 14.04
    // and is set as 14; a size that is not finite becomes 12.
    format.setProperty(QTextFormat::FontPixelSize,
                       std::max(1, int(std::lround(std::isfinite(size) ? size : 12))));
    format.setFontWeight(std::clamp(font.value(u"weight"_s).toInt(400), 100, 900));
    format.setFontItalic(font.value(u"style"_s).toInt() == 1);
    format.setFontUnderline(style.value(u"underline"_s).toBool());
    const QJsonObject color = style.value(u"foregroundColor"_s).toObject();
    if (!color.isEmpty()) {
        const auto component = [&](const char *key, double fallback) {
            return std::clamp(color.value(QLatin1StringView(key)).toDouble(fallback), 0.0, 1.0);
        };
        format.setForeground(
            QColor::fromRgbF(float(component("red", 0)), float(component("green", 0)),
                             float(component("blue", 0)), float(component("alpha", 1))));
    }
    return format;
}

// Left and right are absolute, so a right-to-left paragraph does not swap them. A missing or
// unknown value gives no alignment, and the paragraph then keeps the one it has.
std::optional<Qt::Alignment> alignmentForStyle(const QJsonObject &style)
{
    switch (style.value(u"paragraphStyle"_s).toObject().value(u"alignment"_s).toInt(4)) {
    case 0:
        return Qt::AlignLeft | Qt::AlignAbsolute;
    case 1:
        return Qt::AlignRight | Qt::AlignAbsolute;
    case 2:
        return Qt::AlignHCenter;
    case 3:
        return Qt::AlignJustify;
    default:
        return std::nullopt;
    }
}

// The container an encoded location names; element 0 is the body, as the page data counts it.
const Node *containerNode(const Platform::DOM::Document &document, qint64 elementID,
                          qint64 textNodeIndex)
{
    if (const Node *node = VKTEncodedDOMRangeDecodeContainer(&document, elementID, textNodeIndex))
        return node;
    const Element *body = document.body();
    if (elementID != 0 || !body)
        return nullptr;
    return textNodeIndex == VKTNoTextNode ? body : body->childAt(textNodeIndex);
}

// The words of a document as a page shows them, for markup the canonical text cannot
// describe: white space collapsed, a line of its own for every block and line break, nothing
// of scripts and styles.
QString renderedPlainText(const Platform::DOM::Document &document)
{
    const Element *body = document.body();
    QString text;
    // Adds no second break, so blocks nested directly in one another open one line together, and
    // no break stands before the first word. A br does not go through here and can leave an empty
    // line.
    const auto newLine = [&] {
        if (!text.isEmpty() && !text.endsWith(u'\n'))
            text += u'\n';
    };
    for (const Node *node = body ? body->firstChild() : nullptr; node;) {
        if (const Element *element = node->asElement()) {
            if (hasName(*element, "script"_L1) || hasName(*element, "style"_L1)
                || hasName(*element, "template"_L1)) {
                // Steps over the whole subtree: the walk goes on with whatever follows the
                // element's last descendant.
                node = node->lastInclusiveDescendant()->nextInTree(body);
                continue;
            }
            if (hasName(*element, "br"_L1)) {
                text += u'\n';
            } else if (!hasName(*element, "span"_L1) && !hasName(*element, "b"_L1)
                       && !hasName(*element, "i"_L1) && !hasName(*element, "u"_L1)
                       && !hasName(*element, "a"_L1) && !hasName(*element, "em"_L1)
                       && !hasName(*element, "strong"_L1) && !hasName(*element, "font"_L1)) {
                newLine();
            }
        } else if (node->isText()) {
            static const QRegularExpression whiteSpace(u"\\s+"_s);
            QString data = node->asText()->data();
            data.replace(whiteSpace, u" "_s);
            // White space at the start of a line, or after a space, shows nothing.
            if ((text.isEmpty() || text.endsWith(u'\n') || text.endsWith(u' '))
                && data.startsWith(u' '))
                data.remove(0, 1);
            text += data;
        }
        node = node->nextInTree(body);
    }
    return text.trimmed();
}

// One stretch of the canonical text.
struct Run
{
    qint64 start = 0;
    qint64 length = 0;
    // The text node of a text run; the element after a separator; the element of an implicit
    // text.
    const Node *node = nullptr;
    bool isText = false;
    QJsonObject style;
};

// What a paragraph of the laid-out text stands in.
struct BlockInfo
{
    QTextBlock block;
    const Node *anchor = nullptr;
    QList<const Element *> chain;
    std::optional<Qt::Alignment> alignment;
};

} // namespace

VKTPrintedText::VKTPrintedText()
    : m_text(std::make_unique<QTextDocument>())
{
    m_text->setDocumentMargin(0);
    m_text->setDefaultFont(defaultFont());
    m_text->setIndentWidth(IndentWidth);
}

VKTPrintedText::~VKTPrintedText() = default;

void VKTPrintedText::setPlainText(const QString &text)
{
    // Code units of the text are positions of the laid-out text: a line break becomes a
    // paragraph break of the same length.
    m_text->setPlainText(text);
}

// Returns false when the page data is empty or its text differs from the given one, and the text
// is then set without styles. A null canonical string means there is nothing to compare with; an
// empty one is compared like any other.
bool VKTPrintedText::setDocument(const Platform::DOM::Document &document,
                                 const QString &canonicalString)
{
    const QJsonObject data = VKTLookupTablePageData::pageDataForDocument(document);
    const QString text = data.value(u"canonicalString"_s).toString();
    if (data.isEmpty() || (!canonicalString.isNull() && text != canonicalString)) {
        setPlainText(canonicalString.isNull() ? renderedPlainText(document) : canonicalString);
        return false;
    }

    // The runs of the text, in order: a text node's data, or one code unit of a separator or
    // an implicit text.
    QList<Run> runs;
    qint64 position = 0;
    for (const QJsonValue &value : data.value(u"encodedDOMRangesByCodeUnitRLE"_s).toArray()) {
        const QJsonArray entry = value.toArray();
        // A malformed entry ends the reading. The runs then normally fall short of the text, and
        // the length check below leaves the whole text in the default style.
        if (entry.size() != 6)
            break;
        const VKTEncodedDOMRange range = VKTEncodedDOMRangeMake(
            qint64(entry.at(0).toDouble()), qint64(entry.at(1).toDouble()),
            qint64(entry.at(2).toDouble()), qint64(entry.at(3).toDouble()),
            qint64(entry.at(4).toDouble()), qint64(entry.at(5).toDouble()));
        Run run;
        run.start = position;
        if (range.startTextNodeIndex != VKTNoTextNode) {
            run.isText = true;
            run.length = range.endOffset - range.startOffset;
            run.node = containerNode(document, range.startElementID, range.startTextNodeIndex);
            const QJsonArray styles
                = VKTNativeStyleCascade::styleInfoForEncodedDOMRange(document, range)
                      .value(u"styleInfos"_s)
                      .toArray();
            if (!styles.isEmpty())
                run.style = styles.first().toObject();
        } else {
            // An implicit text spans its element; a separator ends before the element it
            // separates (with at most a formatting text between that and the one before).
            run.length = 1;
            const Node *start = containerNode(document, range.startElementID, VKTNoTextNode);
            // A range over exactly one child may be an implicit text. From offset 2 to 3 in one
            // element, child 2 is looked at: if it is a br, img or hr, the run belongs to it,
            // otherwise to child 3, the one after the range.
            const Node *implicit = start && range.startElementID == range.endElementID
                    && range.endOffset == range.startOffset + 1
                ? start->childAt(range.startOffset)
                : nullptr;
            const Element *element = implicit ? implicit->asElement() : nullptr;
            if (element
                && (hasName(*element, "br"_L1) || hasName(*element, "img"_L1)
                    || hasName(*element, "hr"_L1))) {
                run.node = element;
            } else if (const Node *end
                       = containerNode(document, range.endElementID, VKTNoTextNode)) {
                run.node = end->childAt(range.endOffset);
            }
        }
        // A negative length must not move the position back, or later runs would overlap earlier
        // ones.
        position += std::max<qint64>(run.length, 0);
        runs.append(run);
    }
    setPlainText(text);
    if (position != text.size())
        return true; // The runs do not cover the text: it prints in the default style.

    // Characters.
    QTextCursor cursor(m_text.get());
    // Groups the edits to formats and lists into one change. No return may come between this and
    // endEditBlock.
    cursor.beginEditBlock();
    for (const Run &run : std::as_const(runs)) {
        if (!run.isText || !run.node || run.length <= 0)
            continue;
        cursor.setPosition(int(run.start));
        cursor.setPosition(int(run.start + run.length), QTextCursor::KeepAnchor);
        cursor.setCharFormat(charFormatForStyle(run.style, ancestorsOf(run.node)));
    }

    // Paragraphs: each stands in the elements of its first text, or, when it has none, of the
    // element whose line it starts.
    QList<BlockInfo> blocks;
    qsizetype next = 0;
    for (QTextBlock block = m_text->begin(); block.isValid(); block = block.next()) {
        BlockInfo info;
        info.block = block;
        const qint64 start = block.position();
        // The block's length counts its paragraph break, so this is the position of the break. For
        // "ab\ncd" the first paragraph runs from 0 to 2 and the second from 3 to 5.
        const qint64 end = start + block.length() - 1;
        // Paragraphs come in rising order, so runs that end before this one are passed for good
        // and the search does not start over each time.
        while (next < runs.size() && runs.at(next).start + runs.at(next).length <= start)
            ++next;
        for (qsizetype i = next; i < runs.size() && runs.at(i).start < std::max(end, start + 1);
             ++i) {
            const Run &run = runs.at(i);
            if (run.isText && run.node && run.start >= start && run.start < end) {
                info.anchor = run.node;
                info.alignment = alignmentForStyle(run.style);
                break;
            }
        }
        if (!info.anchor) {
            // The separator or line break before the paragraph names where it stands.
            for (qsizetype i = std::max<qsizetype>(0, next - 1); i < runs.size(); ++i) {
                const Run &run = runs.at(i);
                if (run.start >= start)
                    break;
                if (run.start == start - 1)
                    info.anchor = run.node;
            }
            // Nothing stands before the first paragraph, so it takes the first element of the
            // body.
            if (!info.anchor && start == 0 && document.body())
                info.anchor = document.body()->firstElementChild();
        }
        if (info.anchor)
            info.chain = ancestorsOf(info.anchor);
        blocks.append(info);
    }

    // Both live across the whole walk: the map lets items of one list element share a text list,
    // and so its numbering, even when other paragraphs lie between them; the set tells an item's
    // first line from its later ones.
    QHash<const Element *, QTextList *> lists;
    QSet<const Element *> startedItems;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const BlockInfo &info = blocks.at(i);
        const QList<const Element *> &chain = info.chain;
        const QList<const Element *> previous
            = i > 0 ? blocks.at(i - 1).chain : QList<const Element *>();
        const QList<const Element *> following
            = i + 1 < blocks.size() ? blocks.at(i + 1).chain : QList<const Element *>();
        QTextBlockFormat format = info.block.blockFormat();
        double top = 0;
        double bottom = 0;
        int quotations = 0;
        int listDepth = 0;
        const Element *list = nullptr;
        const Element *item = nullptr;
        for (const Element *element : chain) {
            // An element the previous paragraph also stands in did not begin here, so its upper
            // spacing belongs to an earlier paragraph. The same test against the following
            // paragraph finds the elements that end here. Of several, the largest spacing counts,
            // not the sum.
            if (!previous.contains(element))
                top = std::max(top, blockSpacing(*element, chain));
            if (!following.contains(element))
                bottom = std::max(bottom, blockSpacing(*element, chain));
            if (hasName(*element, "blockquote"_L1))
                ++quotations;
            if (isList(*element)) {
                ++listDepth;
                list = element;
            }
            // The chain goes inward, so the last match stays. In a ul, li, ol, li chain the depth
            // is 2, the list is the ol and the item is the inner li.
            if (hasName(*element, "li"_L1) && list && list->contains(element))
                item = element;
        }
        // Spacing between two paragraphs is the larger of the two, as on the page.
        if (i == 0)
            top = 0;
        else
            top = std::max(0.0, top - blocks.at(i - 1).block.blockFormat().bottomMargin());
        format.setTopMargin(top);
        format.setBottomMargin(bottom);
        // Each quotation around the paragraph adds one step on both sides, so two levels leave 80
        // at the left and at the right.
        format.setLeftMargin(quotations * IndentWidth);
        format.setRightMargin(quotations * IndentWidth);
        if (info.alignment)
            format.setAlignment(*info.alignment);
        cursor.setPosition(info.block.position());
        cursor.setBlockFormat(format);
        if (!item)
            continue;
        // The list's format already indents an item's first line; a later line is no member of the
        // list and needs the same depth on its own format.
        if (startedItems.contains(item)) {
            // A later line of an item: under its text, without a marker.
            format.setIndent(listDepth);
            cursor.setBlockFormat(format);
            continue;
        }
        startedItems.insert(item);
        if (QTextList *textList = lists.value(list)) {
            textList->add(cursor.block());
            continue;
        }
        QTextListFormat listFormat;
        listFormat.setIndent(listDepth);
        if (hasName(*list, "ol"_L1)) {
            listFormat.setStyle(QTextListFormat::ListDecimal);
        } else {
            static constexpr QTextListFormat::Style bullets[]
                = { QTextListFormat::ListDisc, QTextListFormat::ListCircle,
                    QTextListFormat::ListSquare };
            // An item implies a list, so the depth is at least 1 and the index cannot be negative.
            // Depth 1 gives the disc, 2 the circle, 3 and deeper the square; numbered lists around
            // it count as well.
            listFormat.setStyle(bullets[std::min(listDepth, 3) - 1]);
        }
        // Creating the list also makes the paragraph at the cursor its first item, so it must not
        // be added again.
        lists.insert(list, cursor.createList(listFormat));
    }
    cursor.endEditBlock();
    return true;
}

// Breaks the lines anew for the width and returns the resulting height; extents and rectangles
// taken before this call no longer hold for another width.
double VKTPrintedText::layOut(double width)
{
    m_text->setTextWidth(width);
    return height();
}

double VKTPrintedText::height() const
{
    return m_text->size().height();
}

// The extents go from top to bottom in the coordinates of the whole text. A line at 14 within a
// paragraph that starts at 30, with a height of 14, gives 44 to 58.
QList<VKTVerticalExtent> VKTPrintedText::lineExtents() const
{
    QList<VKTVerticalExtent> extents;
    QAbstractTextDocumentLayout *layout = m_text->documentLayout();
    for (QTextBlock block = m_text->begin(); block.isValid(); block = block.next()) {
        const double top = layout->blockBoundingRect(block).top();
        const QTextLayout *lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            extents.append({ top + line.y(), top + line.y() + line.height() });
        }
    }
    return extents;
}

// Covers the positions from start up to but not including end, with one rectangle for each line
// touched; an empty or reversed range gives none.
QList<QRectF> VKTPrintedText::lineRects(qint64 start, qint64 end) const
{
    QList<QRectF> rects;
    if (end <= start)
        return rects;
    QAbstractTextDocumentLayout *layout = m_text->documentLayout();
    for (QTextBlock block = m_text->findBlock(int(start));
         block.isValid() && block.position() < end; block = block.next()) {
        const QTextLayout *lines = block.layout();
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const qint64 lineStart = block.position() + line.textStart();
            const qint64 lineEnd = lineStart + line.textLength();
            // Cuts the range to the line. For a line over 10 to 20 and a range from 15 to 30,
            // positions 15 to 20 remain, and the next line takes up the rest.
            const qint64 from = std::max(start, lineStart);
            const qint64 to = std::min(end, lineEnd);
            if (from >= to)
                continue;
            const double x1 = line.cursorToX(int(from - block.position()));
            const double x2 = line.cursorToX(int(to - block.position()));
            // In right-to-left text the later position lies further left, hence the smaller x and
            // the absolute width.
            rects.append(QRectF(origin.x() + std::min(x1, x2), origin.y() + line.y(),
                                std::abs(x2 - x1), line.height()));
        }
    }
    return rects;
}

// A rectangle without width, as high as the line. In "ab\ncd", position 2 stands after the b and
// position 3 before the c. A position outside the text, or one without a laid-out line, gives an
// empty rectangle.
QRectF VKTPrintedText::caretRect(qint64 position) const
{
    const QTextBlock block = m_text->findBlock(int(position));
    if (!block.isValid())
        return {};
    const QTextLine line = block.layout()->lineForTextPosition(int(position - block.position()));
    if (!line.isValid())
        return {};
    const QPointF origin = m_text->documentLayout()->blockBoundingRect(block).topLeft();
    return QRectF(origin.x() + line.cursorToX(int(position - block.position())),
                  origin.y() + line.y(), 0, line.height());
}

namespace {

// The bullet or number of a list item before its first line, as the page draws it.
void drawListMarker(QPainter &painter, const QTextBlock &block, const QTextLine &line,
                    const QPointF &origin)
{
    QTextList *list = block.textList();
    // In the size of the item's first text.
    const QTextBlock::iterator first = block.begin();
    // An empty item has no fragment, so its paragraph's own character format decides.
    const QFont font
        = first.atEnd() ? block.charFormat().font() : first.fragment().charFormat().font();
    const double x = origin.x() + line.x();
    const double baseline = origin.y() + line.y() + line.ascent();
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    const QFontMetricsF metrics(font);
    const double gap = metrics.horizontalAdvance(u' ');
    const QTextListFormat::Style style = list->format().style();
    if (style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
        || style == QTextListFormat::ListSquare) {
        const double size = std::max(2.0, metrics.xHeight() * 0.7);
        // Centred at half the x-height above the baseline. With an x-height of 8 the marker is 5.6
        // high and reaches from 6.8 to 1.2 above the baseline.
        const QRectF box(x - gap - size, baseline - metrics.xHeight() / 2 - size / 2, size, size);
        if (style == QTextListFormat::ListSquare) {
            painter.drawRect(box);
        } else {
            if (style == QTextListFormat::ListCircle)
                painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(box);
        }
    } else {
        const QString marker = list->itemText(block);
        // With the text at 40, a space of 4 and a marker 10 wide, the marker starts at 26.
        painter.drawText(QPointF(x - gap - metrics.horizontalAdvance(marker), baseline), marker);
    }
    painter.restore();
}

} // namespace

// Draws the lines that reach into the clip, in the coordinates of the whole text; the caller's
// painter has to be moved so that the wanted part lands on the sheet. The painter's state is
// restored afterwards.
void VKTPrintedText::drawLines(QPainter &painter, const QRectF &clip) const
{
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    painter.setPen(Qt::black);
    QAbstractTextDocumentLayout *layout = m_text->documentLayout();
    for (QTextBlock block = m_text->begin(); block.isValid(); block = block.next()) {
        const QRectF bounds = layout->blockBoundingRect(block);
        // Paragraphs run downward, so none after this one can reach into the clip.
        if (bounds.top() >= clip.bottom())
            break;
        if (bounds.bottom() <= clip.top())
            continue;
        const QTextLayout *lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const double top = bounds.top() + line.y();
            // For a clip from 100 to 200, a line from 190 to 204 is drawn and cut at 200, while
            // one that starts at 200 is left out, as is one that ends at 100.
            if (top >= clip.bottom() || top + line.height() <= clip.top())
                continue;
            line.draw(&painter, bounds.topLeft());
            // Lines drawn one by one bypass the document layout's own painting, which would add
            // the markers. Only the first line of an item gets one, so an item continued in
            // another clip does not repeat it.
            if (i == 0 && block.textList())
                drawListMarker(painter, block, line, bounds.topLeft());
        }
    }
    painter.restore();
}
