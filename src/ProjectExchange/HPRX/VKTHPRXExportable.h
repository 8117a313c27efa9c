#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <utility>

class VKTHPRXExportSession;
class VKTHPRXExportable;
class VKTHPRXTextSink;

// An element's attributes after its ID, in the order in which the element assembles them (so
// two exports of one project write them alike). Values arrive escaped, ready for the file.
using VKTHPRXAttributes = QList<std::pair<QString, QString>>;
using VKTHPRXExportablePtr = std::shared_ptr<const VKTHPRXExportable>;

/*!
    \brief Something written into an HPRX file as one element: it names its element, gives its
    attributes and its child elements, and the generic writer turns that into text.

    An implementer must provide elementNameForExportSession() and attributesForExportSession();
    the defaults raise the generic exception "Method must be overridden", a programming error
    that ends the export. Children are optional (none by default).

    The generic element text at depth d: d times two blanks, "<" and the name; the ID attribute
    (the vocabulary's attID, "id") first when the element has an HPRX ID, never an empty one;
    then each attribute as a blank, the name, "=" and the value in double quotes, exactly as
    given; then the comments of what the element stands for, followed by its own children, each
    at depth d + 1 between ">\n" and the indented closing tag; without any child "/>\n". No
    character data is ever written: texts travel in attribute values, escaped by the element.

        VKTHPRXUserElement(user).writeXML(session, sink, 2);
        QString text = VKTHPRXUserElement(user).XMLStringForExportSession(session, 2);

    \note The export's thread; the writer keeps no state of its own.
*/
class VKTHPRXExportable
{
public:
    virtual ~VKTHPRXExportable();

    virtual QString elementNameForExportSession(VKTHPRXExportSession &session) const;
    // The element's whole text, indentation and final line feed included (the same code as
    // writeXML, into memory).
    QString XMLStringForExportSession(VKTHPRXExportSession &session,
                                      quint64 indentationLevel) const;
    virtual VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const;
    virtual QList<VKTHPRXExportablePtr>
    childrenForExportSession(VKTHPRXExportSession &session) const;

    // Appends the element's text to \a sink at \a indentationLevel (two blanks per level).
    virtual void writeXML(VKTHPRXExportSession &session, VKTHPRXTextSink &sink,
                          quint64 indentationLevel) const;

protected:
    // The element's HPRX ID; none by default.
    virtual QString HPRXIDForExportSession(VKTHPRXExportSession &session) const;
    // The comments of what the element stands for, written before its children; none by
    // default.
    virtual QList<VKTHPRXExportablePtr>
    commentsForExportSession(VKTHPRXExportSession &session) const;

    static void appendIndentation(VKTHPRXTextSink &sink, quint64 indentationLevel);
};

/*!
    \brief A wrapper element that groups sub-elements inside an entity's element: its name, no
    ID, no attributes, no comments, and its items as children. Both tags are written even when
    there are no items.

    Every item must be present (an exportable); a null one fails the hard assertion "item does
    not conform to VKTHPRXExportable protocol".
*/
class VKTHPRXExportableCollection : public VKTHPRXExportable
{
public:
    VKTHPRXExportableCollection(const QString &elementName, QList<VKTHPRXExportablePtr> items);

    const QString &elementName() const { return m_elementName; }
    const QList<VKTHPRXExportablePtr> &items() const { return m_items; }

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
    QList<VKTHPRXExportablePtr>
    childrenForExportSession(VKTHPRXExportSession &session) const override;
    void writeXML(VKTHPRXExportSession &session, VKTHPRXTextSink &sink,
                  quint64 indentationLevel) const override;

private:
    QString m_elementName;
    QList<VKTHPRXExportablePtr> m_items;
};
