#pragma once

// Attributed strings in one line for the tests: "[A:ab][B:cd][:e]" is the text "abcde" whose
// first two characters carry the attribute "tag" = "A", the next two "tag" = "B" and the last
// none. render() writes a string back in the same notation, one bracket per stored run, so a
// case compares the whole run structure at once.

#include "Platform/Text/AttributedString.h"

#include <QString>

#include <ostream>

namespace TavrelTextTest {

inline const QString TagAttribute = QStringLiteral("tag");

inline Platform::AttributedString attributed(const QString &marked)
{
    Platform::AttributedString result;
    qsizetype i = 0;
    while (i < marked.size()) {
        const qsizetype colon = marked.indexOf(u':', i);
        const qsizetype close = marked.indexOf(u']', colon);
        const QString tag = marked.mid(i + 1, colon - i - 1);
        Platform::TextAttributes attributes;
        if (!tag.isEmpty())
            attributes.insert(TagAttribute, tag);
        result.append(
            Platform::AttributedString(marked.mid(colon + 1, close - colon - 1), attributes));
        i = close + 1;
    }
    return result;
}

// Runs carrying attributes other than "tag" show them as "+name".
inline QString render(const Platform::AttributedString &string)
{
    QString text;
    string.enumerateAttributes(
        string.range(), 0,
        [&](const Platform::TextAttributes &attributes, Platform::Range range, bool &) {
            text += u'[' + attributes.value(TagAttribute).toString();
            for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
                if (it.key() != TagAttribute)
                    text += u'+' + it.key();
            }
            text += u':' + string.string().mid(range.location, range.length) + u']';
        });
    return text;
}

} // namespace TavrelTextTest

namespace Platform {

inline void PrintTo(const AttributedString &string, std::ostream *os)
{
    *os << string.description().toStdString();
}

} // namespace Platform
