/*
 * Walks an HTML body depth first and derives from it the canonical text and the tables that tie
 * text positions to places in the DOM. A stack of frames replaces recursion: each listed element
 * gets its separator from the element before, then its own text or a descent into its children.
 * The text and the running position must advance together, since the element ranges and the
 * undeletable indexes record that position. A document that breaks a rule on ids, stray text or
 * length ends the walk with a logged warning and an empty object.
 */
#include "Positions/VKTLookupTablePageData.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"
#include "Platform/Foundation/Log.h"
#include "Positions/DOMElement+VKTIdentifier.h"
#include "Positions/PositionsLogging.h"
#include "Positions/VKTColgroupAndFormattingWhitespaceRejectNodeFilter.h"
#include "Positions/VKTHTMLElement.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QUrl>

#include <limits>

using namespace Qt::StringLiterals;
#include <vector>

namespace {

using Platform::DOM::Element;
using Platform::DOM::Node;

// How an element takes part in the canonical text.
enum class PageDataKind { Skipped, Implicit, Cell, Row, Section, ListItem, Block, Inline };

PageDataKind pageDataKindOfName(QStringView name)
{
    // Asked several times for every element of every renewal: compared by length first, with
    // no hashing.
    const auto is = [&](QLatin1StringView candidate) { return name == candidate; };
    switch (name.size()) {
    case 1:
        return is("p"_L1) ? PageDataKind::Block : PageDataKind::Inline;
    case 2:
        if (is("br"_L1) || is("hr"_L1))
            return PageDataKind::Implicit;
        if (is("td"_L1) || is("th"_L1))
            return PageDataKind::Cell;
        if (is("tr"_L1))
            return PageDataKind::Row;
        if (is("li"_L1))
            return PageDataKind::ListItem;
        // With the length fixed at two, the first and last characters settle h1 to h6; h0 or h7
        // stays inline.
        if (is("ol"_L1) || is("ul"_L1)
            || (name.front() == u'h' && name.back() >= u'1' && name.back() <= u'6'))
            return PageDataKind::Block;
        return PageDataKind::Inline;
    case 3:
        if (is("col"_L1))
            return PageDataKind::Skipped;
        if (is("img"_L1))
            return PageDataKind::Implicit;
        if (is("div"_L1) || is("pre"_L1))
            return PageDataKind::Block;
        return PageDataKind::Inline;
    case 5:
        if (is("style"_L1))
            return PageDataKind::Skipped;
        if (is("thead"_L1) || is("tbody"_L1) || is("tfoot"_L1))
            return PageDataKind::Section;
        if (is("table"_L1))
            return PageDataKind::Block;
        return PageDataKind::Inline;
    case 6:
        return is("script"_L1) ? PageDataKind::Skipped : PageDataKind::Inline;
    case 8:
        return is("colgroup"_L1) || is("template"_L1) ? PageDataKind::Skipped
                                                      : PageDataKind::Inline;
    case 10:
        return is("blockquote"_L1) ? PageDataKind::Block : PageDataKind::Inline;
    // Unlisted names count as inline: a section element, for instance, does not get a line of its
    // own.
    default:
        return PageDataKind::Inline;
    }
}

PageDataKind pageDataKind(const Element &element)
{
    // An element that is not HTML is inline whatever its name, so an SVG style element is not
    // skipped as its HTML namesake is.
    if (!element.isHTML())
        return PageDataKind::Inline;
    return pageDataKindOfName(element.localName());
}

// Whether the element sits on lines of its own.
bool pageDataIsBlock(const Element &element)
{
    switch (pageDataKind(element)) {
    case PageDataKind::Block:
    case PageDataKind::Cell:
    case PageDataKind::Row:
    case PageDataKind::Section:
    case PageDataKind::ListItem:
        return true;
    // Of the elements with implicit text only hr takes a line; br and img stay within the line
    // they are in.
    case PageDataKind::Implicit:
        return element.localName() == "hr"_L1;
    default:
        return false;
    }
}

// Tells whether the walk gives the node an entry in the tables. The looks at siblings and children
// use the same test, so that a separator refers to an element that the tables know.
bool pageDataIsListed(const Node *node)
{
    return node->isElement() && pageDataKind(*node->asElement()) != PageDataKind::Skipped;
}

const Element *pageDataPreviousListedSibling(const Node *node)
{
    for (const Node *sibling = node->previousSibling(); sibling;
         sibling = sibling->previousSibling())
        if (pageDataIsListed(sibling))
            return sibling->asElement();
    return nullptr;
}

const Element *pageDataLastListedChild(const Node *node)
{
    for (const Node *child = node->lastChild(); child; child = child->previousSibling())
        if (pageDataIsListed(child))
            return child->asElement();
    return nullptr;
}

bool pageDataIsList(const Element &element)
{
    return element.isHTML() && (element.localName() == "ol"_L1 || element.localName() == "ul"_L1);
}

// The first listed child alone decides, because only a first item can take over the separator that
// its list leaves out.
bool pageDataFirstListedChildIsListItem(const Element &element)
{
    for (const Node *child = element.firstChild(); child; child = child->nextSibling())
        if (pageDataIsListed(child))
            return pageDataKind(*child->asElement()) == PageDataKind::ListItem;
    return false;
}

// The entries of the three range lists, some 200,000 small arrays for a long text, are made by
// copying a model of their length and replacing its numbers: a copy takes storage of its final
// size at once, where appending value by value grows it in steps. The element ranges have a
// model per tag name, whose copies share the name's storage.
class PageDataModels
{
public:
    QJsonArray numbers(qint64 a, qint64 b, qint64 c, qint64 d) const
    {
        return filled(m_four, { a, b, c, d });
    }
    QJsonArray numbers(qint64 a, qint64 b, qint64 c, qint64 d, qint64 e, qint64 f) const
    {
        return filled(m_six, { a, b, c, d, e, f });
    }
    // [ID, parent ID, code-unit index, code-unit length, tag name, flags]
    QJsonArray elementRange(const Element &element, qint64 elementID, qint64 parentID,
                            qint64 codeUnitIndex, qint64 length, quint8 flags)
    {
        // One local name can go with two node names, A for an HTML link and a for an SVG one, so
        // the two groups need models of their own.
        QHash<QString, QJsonArray> &models = element.isHTML() ? m_ofHTMLName : m_ofOtherName;
        auto model = models.constFind(element.localName());
        if (model == models.cend())
            model = models.insert(element.localName(),
                                  QJsonArray { 0.0, 0.0, 0.0, 0.0, element.nodeName(), 0.0 });
        // Only the slots 0 to 3 are replaced here; slot 4 keeps the model's tag name, and the
        // flags in slot 5 are set separately.
        QJsonArray entry = filled(*model, { elementID, parentID, codeUnitIndex, length });
        entry.replace(5, double(flags));
        return entry;
    }

private:
    static QJsonArray filled(const QJsonArray &model, std::initializer_list<qint64> numbers)
    {
        // The copy shares the model's storage until the first replace() detaches it, so the model
        // itself keeps its zeros.
        QJsonArray array = model;
        qsizetype index = 0;
        // JSON numbers are doubles, exact up to 2^53; the walk holds ids and text positions within
        // 32 bits, far below that.
        for (const qint64 number : numbers)
            array.replace(index++, double(number));
        return array;
    }

    const QJsonArray m_four { 0.0, 0.0, 0.0, 0.0 };
    const QJsonArray m_six { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 };
    QHash<QString, QJsonArray> m_ofHTMLName;
    QHash<QString, QJsonArray> m_ofOtherName;
};

QJsonObject refusePageData(const QString &reason)
{
    // The reason goes to the log alone; the caller sees nothing but an empty object and has to
    // test for it.
    TAVREL_LOG(lcPositions, Warning).noquote() << "No lookup-table data:" << reason;
    return {};
}

QString pageDataElementName(const Element &element)
{
    const QString id = element.id();
    // An id that is empty but not null is still printed, which tells it apart from a missing one
    // in the log.
    return id.isNull() ? QStringLiteral("<%1>").arg(element.nodeName())
                       : QStringLiteral("<%1 id=\"%2\">").arg(element.nodeName(), id);
}

// An element whose children are being walked.
struct PageDataFrame
{
    const Element *element = nullptr;
    qint64 elementID = 0;
    const Node *nextChild = nullptr;
    // Counts all child nodes, whitespace text and skipped elements included, because the tables
    // address a child by its index among all nodes of its parent.
    qint64 nextIndex = 0;
    // The element listed last among the children so far, and its child index.
    const Element *lastListed = nullptr;
    qint64 lastListedIndex = 0;
    // For a list after other content: the element before the list, where its parent keeps it,
    // which the list's first item is separated from.
    const Element *listPrevious = nullptr;
    qint64 listPreviousParentID = 0;
    qint64 listPreviousIndex = 0;
};

} // namespace

QJsonObject VKTLookupTablePageData::pageDataForDocument(const Platform::DOM::Document &document)
{
    const Element *body = document.body();
    // In the DOM standard a document's body can also be a frameset; the second test admits a body
    // element alone.
    if (!body || !body->hasHTMLName(u"body"))
        return refusePageData(QStringLiteral("the document has no body"));

    // The sum is kept in 64 bits and compared with this 32-bit limit after each element, so it can
    // pass the limit without overflowing.
    constexpr qint64 maximumCodeUnitIndex = std::numeric_limits<qint32>::max();
    QString text;
    qint64 position = 0;
    qint64 maximumID = VKTElementID_BODY;
    QStringList imageNames;
    QSet<QString> seenImageNames;
    // The body's number is taken from the start, so an element that repeats it is refused, and the
    // next available number lies above it.
    QSet<qint64> seenIDs { qint64(VKTElementID_BODY) };
    QJsonArray undeletable;
    QJsonArray elementRanges;
    QJsonArray rangesByCodeUnit;
    QJsonArray rangesByElementID;
    PageDataModels models;

    std::vector<PageDataFrame> stack;
    // The body is only the root of the walk: it gets no entry in the element ranges, but its
    // children name it as their parent.
    stack.push_back({ body, qint64(VKTElementID_BODY), body->firstChild(), 0, nullptr, 0 });
    while (!stack.empty()) {
        // The reference holds only until the push_back() that ends the pass, which may move the
        // vector's storage; whatever is needed from the frame must be read before that.
        PageDataFrame &frame = stack.back();
        const Node *node = frame.nextChild;
        if (!node) {
            stack.pop_back();
            continue;
        }
        const qint64 index = frame.nextIndex;
        // The frame moves on before the node is handled, so that a continue below, or the return
        // from a descent, resumes at the next sibling.
        frame.nextChild = node->nextSibling();
        ++frame.nextIndex;

        if (node->isText()) {
            // Among the children of a walked element only formatting whitespace is accepted as
            // text. A p that holds words beside a b element is refused; a p with words alone is
            // not walked, so its text does not come through here.
            if (!VKTColgroupAndFormattingWhitespaceRejectNodeFilter::nodeIsFormattingWhitespace(
                    *node))
                return refusePageData(QStringLiteral("text beside elements in %1")
                                          .arg(pageDataElementName(*frame.element)));
            continue;
        }
        if (!pageDataIsListed(node))
            continue;
        const Element &element = *node->asElement();
        const PageDataKind kind = pageDataKind(element);
        const VKTElementID identifier = VKTIdentifier::vkt_identifier(&element);
        if (identifier == VKTElementID_NotFound)
            return refusePageData(
                QStringLiteral("%1 has no numeric id").arg(pageDataElementName(element)));
        const qint64 elementID = identifier;
        // The tables find elements by their number: a repeated number would send the positions
        // of one element to another, and the code-unit runs keep numbers as signed 32-bit values.
        if (elementID > std::numeric_limits<qint32>::max())
            return refusePageData(QStringLiteral("%1 has a number above %2")
                                      .arg(pageDataElementName(element))
                                      .arg(std::numeric_limits<qint32>::max()));
        if (seenIDs.contains(elementID))
            return refusePageData(QStringLiteral("%1 repeats the number of an earlier element")
                                      .arg(pageDataElementName(element)));
        seenIDs.insert(elementID);
        maximumID = std::max(maximumID, elementID);

        // The separator from the element before.
        const Element *previous = frame.lastListed;
        // Parent and index name the place of the element before. They are replaced below when that
        // element lies under another parent.
        qint64 previousParentID = frame.elementID;
        qint64 previousIndex = frame.lastListedIndex;
        quint8 flags = 0;
        bool separatorIsUndeletable = false;
        const Element *listPrevious = nullptr;
        qint64 listPreviousParentID = 0;
        qint64 listPreviousIndex = 0;
        switch (kind) {
        case PageDataKind::Cell:
            // The tab stands between cells and not before the first one: a row of three cells gets
            // two tabs.
            if (previous) {
                flags |= VKTHTMLElementFlagSeparatedByTab;
                separatorIsUndeletable = true;
            }
            break;
        case PageDataKind::Row:
            // A row that is first in its section has no sibling before it but can follow rows of
            // another section: with one row in thead and one in tbody, the tbody row finds the
            // thead row. Sections without children are stepped over, and an element of another
            // kind ends the search, which leaves the row without a separator.
            if (!previous && pageDataKind(*frame.element) == PageDataKind::Section) {
                // The last row of the nearest earlier section that has rows.
                for (const Element *section = pageDataPreviousListedSibling(frame.element);
                     section && pageDataKind(*section) == PageDataKind::Section;
                     section = pageDataPreviousListedSibling(section)) {
                    if (const Element *row = pageDataLastListedChild(section)) {
                        previous = row;
                        // The section precedes the row in document order, so its number has
                        // already passed the checks above.
                        previousParentID = VKTIdentifier::vkt_identifier(section);
                        previousIndex = row->index();
                        break;
                    }
                }
            }
            if (previous) {
                flags |= VKTHTMLElementFlagStartsOnNewLine;
                separatorIsUndeletable = true;
            }
            break;
        // A section writes no separator itself; its first row does so through the search above,
        // and the break is not written twice.
        case PageDataKind::Section:
            break;
        case PageDataKind::ListItem:
            // The first item writes the break that its list left out, measured from the element
            // before the list. A p followed by an ol with two items thus gives one break before
            // each item.
            if (!previous && frame.listPrevious) {
                previous = frame.listPrevious;
                previousParentID = frame.listPreviousParentID;
                previousIndex = frame.listPreviousIndex;
            }
            if (previous)
                flags |= VKTHTMLElementFlagStartsOnNewLine;
            break;
        default:
            // One block on either side is enough for a break: a span after a p gets one, while a
            // span after a span gets none.
            if (previous && (pageDataIsBlock(element) || pageDataIsBlock(*previous))) {
                // A list does not start the new line itself: its first item does, separated from
                // the element before the list.
                if (pageDataIsList(element) && pageDataFirstListedChildIsListItem(element)) {
                    listPrevious = previous;
                    listPreviousParentID = previousParentID;
                    listPreviousIndex = previousIndex;
                } else {
                    flags |= VKTHTMLElementFlagStartsOnNewLine;
                }
            }
            break;
        }
        if (flags != 0) {
            if (separatorIsUndeletable)
                undeletable.append(double(position));
            // Each end of the run is an element, a text child index and an offset; an index of -1
            // makes the offset count child nodes. With children 0 and 2 of element 5 listed and
            // whitespace between them, the entry is 5, -1, 1, 5, -1, 2: from behind child 0 to
            // before child 2.
            rangesByCodeUnit.append(models.numbers(previousParentID, -1, previousIndex + 1,
                                                   frame.elementID, -1, index));
            // No other flag can be set yet, so whatever is not a tab is a new line; flags added
            // earlier would break this choice.
            text += (flags & VKTHTMLElementFlagSeparatedByTab) ? u'\t' : u'\n';
            ++position;
        }
        frame.lastListed = &element;
        frame.lastListedIndex = index;
        const qint64 parentID = frame.elementID;

        // Taken after the separator, so the element starts behind its own tab or line break. For a
        // list whose first item writes the break, this is the index of that break.
        const qint64 codeUnitIndex = position;
        qint64 length = 0;
        bool descend = false;
        if (kind == PageDataKind::Implicit) {
            flags |= VKTHTMLElementFlagHasImplicitText;
            // Each of these elements stands for exactly one code unit, a line feed for br and the
            // object replacement character for img and hr, so that a position can refer to it.
            text += element.localName() == "br"_L1 ? u'\n' : QChar(0xFFFC);
            length = 1;
            // With no text inside to point into, the run encloses the element from outside, from
            // its own index in the parent to the next.
            rangesByCodeUnit.append(models.numbers(parentID, -1, index, parentID, -1, index + 1));
            rangesByElementID.append(models.numbers(elementID, parentID, -1, index));
            if (element.localName() == "img"_L1) {
                // Only the file name of the address is kept: a/x.png and b/x.png give one entry
                // x.png, in the place of the first.
                const QString name = QUrl(element.attribute(QStringLiteral("src"))).fileName();
                if (!name.isEmpty() && !seenImageNames.contains(name)) {
                    seenImageNames.insert(name);
                    imageNames.append(name);
                }
            }
        } else {
            // One listed child is enough to turn the element into a parent to be walked, so the
            // loop stops there.
            for (const Node *child = element.firstChild(); child && !descend;
                 child = child->nextSibling())
                descend = pageDataIsListed(child);
            if (descend) {
                // Such an element is recorded with length 0, because its text is added later by
                // its descendants.
                flags |= VKTHTMLElementFlagHasElementChildren;
                rangesByElementID.append(models.numbers(elementID, parentID, -1, index));
            } else {
                qint64 textIndex = 0;
                qint64 firstTextIndex = -1;
                // The index advances past comments and blank text as well, so that it still names
                // the node's place among all children.
                for (const Node *child = element.firstChild(); child;
                     child = child->nextSibling(), ++textIndex) {
                    if (!child->isText() || child->asText()->dataLength() == 0
                        || VKTColgroupAndFormattingWhitespaceRejectNodeFilter::
                            nodeIsFormattingWhitespace(*child))
                        continue;
                    const QString &data = child->asText()->data();
                    if (firstTextIndex < 0)
                        firstTextIndex = textIndex;
                    // For element 7 with a comment followed by the text abc, the run is 7, 1, 0,
                    // 7, 1, 3: text child 1 from offset 0 to 3.
                    rangesByCodeUnit.append(
                        models.numbers(elementID, textIndex, 0, elementID, textIndex, data.size()));
                    text += data;
                    // The size counts UTF-16 code units, so a character outside the basic plane
                    // adds 2.
                    length += data.size();
                }
                // An element with text is located at the start of its first text child with
                // content. One that is empty or holds only whitespace has no such child and is
                // located by its index in the parent.
                if (firstTextIndex >= 0) {
                    flags |= VKTHTMLElementFlagHasTextNodeChild;
                    rangesByElementID.append(
                        models.numbers(elementID, elementID, firstTextIndex, 0));
                } else {
                    rangesByElementID.append(models.numbers(elementID, parentID, -1, index));
                }
            }
        }
        position += length;
        if (position > maximumCodeUnitIndex)
            return refusePageData(
                QStringLiteral("the text is longer than %1 code units").arg(maximumCodeUnitIndex));
        // The entry is written before the descent, so a parent precedes its children and the list
        // is in document order.
        elementRanges.append(
            models.elementRange(element, elementID, parentID, codeUnitIndex, length, flags));
        if (descend)
            stack.push_back({ &element, elementID, element.firstChild(), 0, nullptr, 0,
                              listPrevious, listPreviousParentID, listPreviousIndex });
    }

    QJsonObject data;
    data.insert(QStringLiteral("canonicalString"), text);
    // The highest number can be 2147483647; the sum is made in 64 bits and stored as a double, so
    // adding 1 does not overflow.
    data.insert(QStringLiteral("nextAvailableNumericElementID"), double(maximumID + 1));
    data.insert(QStringLiteral("imageNames"), QJsonArray::fromStringList(imageNames));
    data.insert(QStringLiteral("undeletableCodeUnitIndexes"), undeletable);
    data.insert(QStringLiteral("encodedElementRanges"), elementRanges);
    data.insert(QStringLiteral("encodedDOMRangesByCodeUnitRLE"), rangesByCodeUnit);
    data.insert(QStringLiteral("encodedDOMRangesByElementID"), rangesByElementID);
    return data;
}
