/*
 * Reads the properties of table cells, rows, selects and inputs straight from an element's
 * attributes and children, keeping no state between calls, so each answer reflects the tree as it
 * stands. Numeric attributes go through one lenient parser, whose -1 for "no number" each caller
 * turns into its own default. Column spans are limited per cell first and then across the whole
 * row, while a select's index is a position in the list that its option walk yields. Only the
 * raw-text setter at the end changes the tree.
 */
#include "Platform/DOM/HTMLElements.h"

#include "Platform/DOM/DOMException.h"
#include "Platform/DOM/Node.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Platform::DOM::HTMLElements {

namespace {

// HTML's rules for parsing non-negative integers: leading white space, an optional "+",
// digits; anything after them is ignored. -1 when there are no digits.
qint64 nonNegativeInteger(const QString &text)
{
    // " +12px" gives 12, while "-3" gives -1 because the minus sign is not a digit.
    qsizetype i = 0;
    while (i < text.size()
           && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\f'
               || text[i] == u'\r'))
        ++i;
    if (i < text.size() && text[i] == u'+')
        ++i;
    qint64 value = -1;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        value = (value < 0 ? 0 : value) * 10 + (text[i].unicode() - u'0');
        // Clamping after every digit keeps the next step at or below 10,000,000,009, so a digit
        // string of any length cannot overflow.
        if (value > 1'000'000'000)
            value = 1'000'000'000;
        ++i;
    }
    return value;
}

bool isSingleDisplaySizeOne(const Element &select)
{
    if (select.hasAttribute(QStringLiteral("multiple")))
        return false;
    const qint64 size = nonNegativeInteger(select.attribute(QStringLiteral("size")));
    // A missing or unreadable size arrives as -1 and, like 0, counts as a display size of 1.
    return size <= 1;
}

} // namespace

unsigned colSpan(const Element &cell)
{
    const qint64 value = nonNegativeInteger(cell.attribute(QStringLiteral("colspan")));
    if (value <= 0)
        return 1;
    return unsigned(std::min<qint64>(value, 1000));
}

// With 600, 600, 3 the limit is 1000: the first may take 998 and keeps 600, the second is cut to
// 399, and the last gets the 1 column left.
QList<unsigned> cappedColumnSpans(QList<unsigned> spans)
{
    const qsizetype count = spans.size();
    // A row of 1500 cells raises the limit to 1500, which leaves exactly one column for each.
    const quint64 limit = std::max<quint64>(quint64(count), maximumSpannedColumns);
    quint64 used = 0;
    for (qsizetype i = 0; i < count; ++i) {
        // Every span after this one keeps at least its own column.
        const quint64 allowed = limit - used - quint64(count - i - 1);
        // The columns reserved for later spans keep the allowance at 1 or more, so the unsigned
        // subtraction never wraps and the clamp's bounds stay in order.
        spans[i] = unsigned(std::clamp<quint64>(spans[i], 1, allowed));
        used += spans[i];
    }
    return spans;
}

QList<unsigned> cellColumnSpans(const Element &row)
{
    QList<unsigned> spans;
    for (const Element *cell = row.firstElementChild(); cell; cell = cell->nextElementSibling()) {
        // Other children are skipped, so an index into the result counts cells, not child
        // elements.
        if (cell->hasHTMLName(u"td") || cell->hasHTMLName(u"th"))
            spans.append(colSpan(*cell));
    }
    return cappedColumnSpans(std::move(spans));
}

QList<Element *> tBodies(const Element &table)
{
    QList<Element *> bodies;
    for (Element *child = table.firstElementChild(); child; child = child->nextElementSibling()) {
        if (child->hasHTMLName(u"tbody"))
            bodies.append(child);
    }
    return bodies;
}

QList<Element *> options(const Element &select)
{
    QList<Element *> found;
    for (Element *child = select.firstElementChild(); child; child = child->nextElementSibling()) {
        if (child->hasHTMLName(u"option")) {
            found.append(child);
        } else if (child->hasHTMLName(u"optgroup")) {
            // Just one level is searched: an option inside a group nested in another group is not
            // listed.
            for (Element *option = child->firstElementChild(); option;
                 option = option->nextElementSibling()) {
                if (option->hasHTMLName(u"option"))
                    found.append(option);
            }
        }
    }
    return found;
}

int selectedIndex(const Element &select)
{
    const QList<Element *> all = options(select);
    const bool multiple = select.hasAttribute(QStringLiteral("multiple"));
    int selected = -1;
    for (int i = 0; i < all.size(); ++i) {
        if (all[i]->hasAttribute(QStringLiteral("selected"))) {
            // Without "multiple" the loop runs on, so a later selected option overwrites an
            // earlier one.
            selected = i;
            if (multiple)
                break;
        }
    }
    // An explicitly selected option wins even when it is disabled; only the fallback below looks
    // at that.
    if (selected >= 0 || !isSingleDisplaySizeOne(select))
        return selected;
    for (int i = 0; i < all.size(); ++i) {
        // The parent is either the select itself or an option group, and only a group's "disabled"
        // rules out its options here.
        const Element *parent = all[i]->parentElement();
        const bool groupDisabled = parent && parent->hasHTMLName(u"optgroup")
            && parent->hasAttribute(QStringLiteral("disabled"));
        if (!all[i]->hasAttribute(QStringLiteral("disabled")) && !groupDisabled)
            return i;
    }
    return -1;
}

QString inputType(const Element &input)
{
    static const QSet<QString> known = {
        u"hidden"_s,   u"text"_s,  u"search"_s, u"tel"_s,      u"url"_s,   u"email"_s,
        u"password"_s, u"date"_s,  u"month"_s,  u"week"_s,     u"time"_s,  u"datetime-local"_s,
        u"number"_s,   u"range"_s, u"color"_s,  u"checkbox"_s, u"radio"_s, u"file"_s,
        u"submit"_s,   u"image"_s, u"reset"_s,  u"button"_s,
    };
    // An enumerated attribute: the keyword in any case, with no white space around it.
    const QString type = input.attribute(QStringLiteral("type")).toLower();
    return known.contains(type) ? type : QStringLiteral("text");
}

QString inputValue(const Element &input)
{
    // Presence decides, not content: a check box with an empty "value" yields that empty text, not
    // "on".
    if (input.hasAttribute(QStringLiteral("value")))
        return input.attribute(QStringLiteral("value"));
    const QString type = inputType(input);
    if (type == u"checkbox" || type == u"radio")
        return QStringLiteral("on");
    return QStringLiteral("");
}

bool isChecked(const Element &input)
{
    return input.hasAttribute(QStringLiteral("checked"));
}

bool isRawTextElement(const Element &element)
{
    // The namespace is tested first, so an SVG style or script element does not count.
    if (!element.isHTML())
        return false;
    const QString &name = element.localName();
    return name == u"style" || name == u"script" || name == u"xmp" || name == u"iframe"
        || name == u"noembed" || name == u"noframes" || name == u"noscript" || name == u"plaintext";
}

void setRawTextInnerHTML(Element &element, const QString &text)
{
    // The check comes before any change, so a rejected element keeps its children.
    if (!isRawTextElement(element))
        throw DOMException(DOMException::NotSupportedError,
                           QStringLiteral("Only raw-text elements take their text as markup."));
    element.setTextContent(text);
}

} // namespace Platform::DOM::HTMLElements
