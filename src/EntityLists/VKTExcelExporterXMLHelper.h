#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <vector>

/*!
    \brief One element of the workbook XML, the program's intermediate spreadsheet document:
    "workbook" holds "sheet" elements (attribute "name"), a sheet "row" elements, a row "col"
    cells; a cell holds its text, or a "bold" element with it.

    An element holds either text or child elements. Text is kept as given; the writer escapes it
    once, when the document is written.
*/
class VKTXMLElement
{
public:
    VKTXMLElement() = default;
    explicit VKTXMLElement(const QString &name);

    const QString &name() const { return m_name; }

    // The value of the attribute \a name; a null text when it is not set.
    QString attribute(const QString &name) const;
    // Sets or replaces the attribute, keeping the order in which attributes were first set.
    void setAttribute(const QString &name, const QString &value);
    const QList<QPair<QString, QString>> &attributes() const { return m_attributes; }

    const QString &text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

    const std::vector<VKTXMLElement> &children() const { return m_children; }
    void addChild(VKTXMLElement child);

private:
    QString m_name;
    QList<QPair<QString, QString>> m_attributes;
    QString m_text;
    std::vector<VKTXMLElement> m_children;
};

/*!
    \brief The cells and rows of the workbook XML, and its writer (libxml2).

    Every row is made with autofitRow="true"; a text cell is a "col" with wrap="true" holding the
    text; a bold cell such a "col" holding a "bold" element; an empty cell a bare "col".

    Characters that XML 1.0 cannot carry (control characters other than tab, line feed and
    carriage return, lone surrogates, U+FFFE and U+FFFF) are written as U+FFFD, so that a name
    holding one still gives a document every reader accepts.

    \note Any thread: the functions share nothing but a date format, fixed once.
*/
namespace VKTExcelExporterXMLHelper {

VKTXMLElement createRow();
VKTXMLElement createExcelTextColumn(const QString &text);
VKTXMLElement createExcelTextColumn(const QString &text, double width);
VKTXMLElement createExcelBoldTextColumn(const QString &text);
VKTXMLElement createEmptyColumn();
VKTXMLElement createExcelIntegerColumn(qint64 number);
// A "col" with type="date" holding dateString() of \a date.
VKTXMLElement createExcelDateColumn(const QDateTime &date);
void appendEmptyCols(VKTXMLElement &row, int count);

// "yyyy-MM-dd HH:mm:ss" in the local time zone, a space and the zone's offset as "+HHMM".
QString dateString(const QDateTime &date);

// How a document is laid out: all of it on one line, or one element a line, each level indented
// by two blanks (text stays inside its element's line). Either way an element without text and
// children is written short ("<a/>").
enum class Layout { Compact, Indented };

// \a element as XML text, without a declaration; empty when the writer fails.
QByteArray xmlString(const VKTXMLElement &element, Layout layout = Layout::Compact);
// A document of version "1.0" and encoding "UTF-8" with \a root as its root element; empty when
// the writer fails.
QByteArray createXMLDocumentWithRootElement(const VKTXMLElement &root,
                                            Layout layout = Layout::Compact);

} // namespace VKTExcelExporterXMLHelper
