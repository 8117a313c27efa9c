#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace Platform::DOM {
class Element;
}

namespace Platform::CSS {

struct Token;

/*!
    \brief A CSS declaration block: an element's inline style or a style rule's body, as CSSOM's
    CSSStyleDeclaration gives it.

    Declarations keep their order; each has a name (lower case), a value (as written, comments
    removed and white space runs made one space) and a priority ("important" or none). The parse
    is tolerant, as CSS Syntax Level 3's: a declaration that cannot be read (no colon, no value,
    an unmatched bracket or a block in its value) is dropped and the parse goes on after the next
    semicolon; a later declaration of the same property replaces the earlier one in its place
    unless only the earlier is important. The shorthands margin, padding, font, text-decoration
    and list-style are expanded into their longhands on parse and on `setProperty`, and written
    back as the shorthand where all their longhands stand with one priority.
*/
class StyleDeclaration
{
public:
    struct Property
    {
        QString name;
        QString value;
        bool important = false;
        bool operator==(const Property &) const = default;
    };

    StyleDeclaration() = default;
    static StyleDeclaration parse(QStringView text);
    // The element's inline style (its "style" attribute).
    static StyleDeclaration ofElement(const DOM::Element &element);
    // Writes `cssText` into the element's "style" attribute.
    void writeTo(DOM::Element &element) const;

    // "name: value;" (with " !important" before the semicolon where set), joined by spaces.
    QString cssText() const;
    const QList<Property> &properties() const { return m_properties; }
    qsizetype length() const { return m_properties.size(); }
    bool isEmpty() const { return m_properties.isEmpty(); }
    // The name of the longhand at an index, or the empty string past the end.
    QString item(qsizetype index) const;

    // The value of a longhand, or of a shorthand whose longhands all stand with one priority;
    // the empty string otherwise.
    QString getPropertyValue(QStringView name) const;
    // "important" or the empty string.
    QString getPropertyPriority(QStringView name) const;
    // Sets a property without priority, in place when it stands already; a shorthand sets its
    // longhands. An empty value removes the property; a value that cannot be read changes
    // nothing.
    void setProperty(QStringView name, QStringView value);
    // Removes a property (a shorthand: its longhands) and answers its old value.
    QString removeProperty(QStringView name);

    // The longhands of a shorthand, or none for any other name.
    static const QList<QString> &longhandsOf(QStringView shorthand);

    bool operator==(const StyleDeclaration &) const = default;

private:
    friend class StyleSheet;
    static StyleDeclaration parseTokens(QStringView text, const QList<Token> &tokens,
                                        qsizetype from, qsizetype to);
    // Adds one parsed declaration, expanding shorthands; false when its value is unreadable.
    bool addDeclaration(const QString &name, const QString &value, bool important, bool fromParse);
    void put(const QString &name, const QString &value, bool important, bool fromParse);

    QList<Property> m_properties;
};

} // namespace Platform::CSS
