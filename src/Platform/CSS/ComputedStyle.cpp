/*
 * Looks up computed values by pairing a fixed list of property names with an array of values in
 * the same order, and hands them out singly or as name and value pairs.
 */
#include "Platform/CSS/ComputedStyle.h"

using namespace Qt::StringLiterals;

namespace Platform::CSS {

const QList<QString> &ComputedStyle::everyComputedProperty()
{
    // A name's position here is its index into m_values, so the order and the count must stay in
    // step with whatever fills that array and with propertyCount.
    static const QList<QString> names = {
        u"background-color"_s, u"color"_s,           u"direction"_s,           u"font-family"_s,
        u"font-size"_s,        u"font-style"_s,      u"font-variant"_s,        u"font-weight"_s,
        u"letter-spacing"_s,   u"line-height"_s,     u"list-style-position"_s, u"list-style-type"_s,
        u"margin-bottom"_s,    u"margin-left"_s,     u"margin-right"_s,        u"margin-top"_s,
        u"padding-bottom"_s,   u"padding-left"_s,    u"padding-right"_s,       u"padding-top"_s,
        u"text-align"_s,       u"text-decoration"_s, u"text-indent"_s,         u"text-transform"_s,
        u"unicode-bidi"_s,     u"vertical-align"_s,  u"white-space"_s,         u"word-spacing"_s,
        u"word-wrap"_s,
    };
    return names;
}

QString ComputedStyle::propertyValue(QStringView name) const
{
    // "width" is not in the list; its value sits in the extra slot at index 29, so properties()
    // leaves it out. Names are compared exactly, case included.
    if (name == u"width")
        return m_values[propertyCount];
    const qsizetype index = everyComputedProperty().indexOf(name);
    return index < 0 ? QString(u""_s) : m_values[index];
}

QList<QPair<QString, QString>> ComputedStyle::properties() const
{
    QList<QPair<QString, QString>> list;
    const QList<QString> &names = everyComputedProperty();
    list.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        list.append({ names[i], m_values[i] });
    return list;
}

} // namespace Platform::CSS
