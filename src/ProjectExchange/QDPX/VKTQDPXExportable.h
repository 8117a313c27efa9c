#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class VKTColor;
class VKTEntity;
class VKTHPRXTextSink;
class VKTQDPXExportSession;
class VKTQDPXExportable;

// An element's attributes in the order the element lists them; values arrive escaped for XML.
// An attribute whose value is a null text is left out.
using VKTQDPXAttributes = QList<std::pair<QString, QString>>;
using VKTQDPXExportablePtr = std::shared_ptr<const VKTQDPXExportable>;

/*!
    \brief Something written into a REFI-QDA project file as one element: it names its element,
    gives its attributes, its children and its text content, and the generic writer turns these
    answers into text.

    Every member has a default: no name, no attributes, no children, no content, and
    writeQDPXML() is the generic writer in the long closing form. An element that prefers the
    short form ("<Name a=\"1\"/>") for an empty element overrides writeQDPXML() to call
    writeGenericQDPXML() with the flag set.

    The generic writer at level L (two blanks each): the indent, "<" and the name, each
    attribute as " name=\"value\"" exactly as given. With children: ">" and a line feed, every
    child at L + 1, the content (when there is any) directly, the indent and the end tag. Without
    children: "/>" in the short form (content not written), else ">", the content and the end
    tag on the same line. Every element ends with a line feed.

    The writer streams into a text sink, so a document is never held whole; the text forms are
    the same code into memory.

    \note The export's thread; the writer keeps no state of its own.
*/
class VKTQDPXExportable
{
public:
    virtual ~VKTQDPXExportable();

    virtual QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const;
    virtual VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const;
    virtual QList<VKTQDPXExportablePtr>
    QDPXChildrenForExportSession(VKTQDPXExportSession &session) const;
    // The text content, escaped for XML; a null text for none.
    virtual QString QDPXMLContent() const;

    // Appends the element's text at \a indentationLevel to \a sink.
    virtual void writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                             quint64 indentationLevel) const;
    // The generic writer, in the short closing form when \a shortClosingTag is set.
    void writeGenericQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                            quint64 indentationLevel, bool shortClosingTag) const;

    // The element's whole text, as writeQDPXML() writes it.
    QString QDPXMLStringForExportSession(VKTQDPXExportSession &session,
                                         quint64 indentationLevel) const;
    // The generic writer's text.
    QString QDPXMLStringForExportSession(VKTQDPXExportSession &session, quint64 indentationLevel,
                                         bool shortClosingTag) const;

    // Appends \a object to \a list when there is one; whether it did.
    template<typename T>
    static bool addObjectIfNotNil(const std::shared_ptr<T> &object,
                                  QList<VKTQDPXExportablePtr> &list)
    {
        if (!object)
            return false;
        list.append(object);
        return true;
    }
    // "#RRGGBB" of the colour's foreground, upper-case; nothing for no colour. A stored
    // component above 255 is written as 255 (as it is drawn), so the value stays a colour.
    static std::optional<QString> QDPXColorForVKTColor(const VKTColor *color);
};

/*!
    \brief A named element that only wraps its items: no attributes, no content, long form.

    Every item must be an exportable: a null one fails the precondition "%@ does not conform to
    VKTQDPXExportable protocol".
*/
class VKTQDPXExportableCollection : public VKTQDPXExportable
{
public:
    VKTQDPXExportableCollection(const QString &elementName, QList<VKTQDPXExportablePtr> items);

    const QString &elementName() const { return m_elementName; }
    const QList<VKTQDPXExportablePtr> &items() const { return m_items; }

    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    QList<VKTQDPXExportablePtr>
    QDPXChildrenForExportSession(VKTQDPXExportSession &session) const override;

private:
    QString m_elementName;
    QList<VKTQDPXExportablePtr> m_items;
};

/*!
    \brief A reference to a source, code or note by its GUID: "SourceRef" (a document),
    "CodeRef" (a code), "NoteRef" (a memo), with "targetGUID" the entity's UUID in upper case;
    short form. A reference to any other entity writes nothing.
*/
class VKTQDPXRefType : public VKTQDPXExportable
{
public:
    // \a entity must outlive the reference.
    explicit VKTQDPXRefType(const VKTEntity *entity);

    const VKTEntity *entity() const { return m_entity; }

    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override;
    void writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                     quint64 indentationLevel) const override;

private:
    const VKTEntity *m_entity;
};

// A reference by GUID text: \a elementName ("NoteRef", …) with "targetGUID"; short form.
class VKTQDPXRefTypeGUID : public VKTQDPXExportable
{
public:
    VKTQDPXRefTypeGUID(QString elementName, QString GUID);
    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override;
    void writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                     quint64 indentationLevel) const override;

private:
    QString m_elementName;
    QString m_GUID;
};

/*!
    \brief A "PlainTextContent" element: the text, unescaped, written as element content.

    The content keeps everything XML 1.0 can hold: characters it cannot (controls below U+0020
    but tab, line feed and carriage return; U+FFFE, U+FFFF; a surrogate without its partner)
    are dropped, and droppedCharacters() tells so. A carriage return is written as "&#13;", so
    that CRLF reads back as CRLF, not as a line feed alone.
*/
class VKTQDPXPlainTextContent : public VKTQDPXExportable
{
public:
    // Nothing for a missing, empty or blank text (white space and line breaks only).
    [[nodiscard]] static std::shared_ptr<VKTQDPXPlainTextContent> make(const QString &text);
    explicit VKTQDPXPlainTextContent(const QString &text);

    const QString &textContent() const { return m_textContent; }
    // Whether the content lost characters XML cannot hold.
    bool droppedCharacters() const;

    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    QString QDPXMLContent() const override;

    // \a text as element content: escaped, what XML cannot hold dropped (\a dropped set then),
    // a carriage return as "&#13;".
    static QString escapedElementContent(const QString &text, bool *dropped = nullptr);

private:
    QString m_textContent;
};
