#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace Platform::DOM {
class Element;
}

namespace Platform::CSS {

struct Token;

/*!
    \brief One complex selector of a style rule, matched against `Platform::DOM` elements.

    The subset: type and universal selectors, classes, IDs, attribute selectors (= ~= |= ^= $=
    *=, with the "i" flag), :link and :any-link (an A or AREA with "href"), :first-child and
    :last-child, and the combinators descendant, child, next-sibling and subsequent-sibling.
    Any other pseudo-class or pseudo-element is read (so the rule stays, as a page keeps it) but
    never matches. Names of HTML elements and attributes compare without case, IDs and classes
    with case. Specificity is CSS's (IDs, classes with attributes and pseudo-classes, types
    with pseudo-elements), each part capped at 255.
*/
class Selector
{
public:
    struct AttributeTest
    {
        enum Operator : unsigned char {
            Exists,
            Equals,
            Includes,
            DashMatch,
            Prefix,
            Suffix,
            Substring
        };
        QString name;
        Operator op = Exists;
        QString value;
        bool caseInsensitive = false;
    };
    struct Compound
    {
        enum Combinator : unsigned char { None, Descendant, Child, Adjacent, Sibling };
        // The combinator that joins this compound to the one on its left.
        Combinator combinator = None;
        QString tag; // lower case; empty for the universal selector
        bool universal = false;
        QString id;
        QStringList classes;
        QList<AttributeTest> attributes;
        bool anyLink = false;
        bool firstChild = false;
        bool lastChild = false;
        bool neverMatches = false;
        QString pseudoText; // the pseudo-classes and -elements as written, for serialisation
    };

    // The selectors of a rule's prelude, or none when it is not a valid selector list.
    static std::optional<QList<Selector>> parseList(QStringView text);
    static std::optional<QList<Selector>> parseList(QStringView text, const QList<Token> &tokens,
                                                    qsizetype from, qsizetype to);

    bool matches(const DOM::Element &element) const;
    // (IDs << 16) | (classes << 8) | types.
    quint32 specificity() const { return m_specificity; }
    // The selector as CSSOM writes it: type names in lower case, combinators with one space
    // on each side (the descendant one as one space), attribute values in double quotes.
    QString text() const;
    const QList<Compound> &compounds() const { return m_compounds; }

    // The longest ancestor chain a descendant combinator looks along.
    static constexpr int maximumAncestorWalk = 1024;

private:
    QList<Compound> m_compounds;
    quint32 m_specificity = 0;
};

} // namespace Platform::CSS
