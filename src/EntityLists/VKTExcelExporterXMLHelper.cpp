/*
 * Builds trees of XML elements for spreadsheet rows and columns and turns them into UTF-8 bytes
 * with libxml2's text writer. The create functions return elements by value, addChild() moves them
 * into their parent, and xmlString() or createXMLDocumentWithRootElement() hands the finished tree
 * to write(), which walks it with writeElement(). Names, attribute values and texts pass through
 * xmlText() on the way. An error reported by the writer ends the walk and gives an empty byte
 * array instead of partial output.
 */
#include "EntityLists/VKTExcelExporterXMLHelper.h"

#include <libxml/xmlwriter.h>

#include <memory>

using namespace Qt::StringLiterals;

VKTXMLElement::VKTXMLElement(const QString &name)
    : m_name(name)
{ }

QString VKTXMLElement::attribute(const QString &name) const
{
    for (const auto &[key, value] : m_attributes)
        if (key == name)
            return value;
    return QString();
}

// A second call with the same name replaces the value in place, so names stay unique, as XML
// demands within an element, and keep the order in which they were first set.
void VKTXMLElement::setAttribute(const QString &name, const QString &value)
{
    for (auto &attribute : m_attributes)
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    m_attributes.append({ name, value });
}

void VKTXMLElement::addChild(VKTXMLElement child)
{
    m_children.push_back(std::move(child));
}

namespace {

// The gaps are the control characters below 0x20 other than tab, line feed and carriage return,
// the surrogates, and U+FFFE and U+FFFF. Both callers pass single UTF-16 units and handle pairs
// themselves.
bool isXMLCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The index of the first code unit of \a text XML 1.0 cannot hold (a lone surrogate counts);
// the text's size when it can hold all.
qsizetype firstNonXMLIndex(const QString &text)
{
    const qsizetype size = text.size();
    for (qsizetype index = 0; index < size; ++index) {
        const QChar c = text.at(index);
        // A proper pair encodes a character from U+10000 up, all of which are allowed, so it is
        // stepped over whole without decoding.
        if (c.isHighSurrogate() && index + 1 < size && text.at(index + 1).isLowSurrogate())
            ++index;
        else if (c.isSurrogate() || !isXMLCharacter(c.unicode()))
            return index;
    }
    return size;
}

// UTF-8 of \a text with every character XML 1.0 cannot hold replaced by U+FFFD.
QByteArray xmlText(const QString &text)
{
    // Most texts hold nothing to replace: they are converted as they are.
    const qsizetype first = firstNonXMLIndex(text);
    if (first == text.size())
        return text.toUtf8();
    QString clean;
    clean.reserve(text.size());
    clean.append(QStringView(text).first(first));
    // Starting here cannot split a pair, since the search steps over pairs whole. Each refused
    // unit becomes one unit: a, U+0001, b gives a, U+FFFD, b.
    for (qsizetype index = first; index < text.size(); ++index) {
        const QChar c = text.at(index);
        if (c.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) {
            clean.append(c);
            clean.append(text.at(++index));
        } else if (!c.isSurrogate() && isXMLCharacter(c.unicode())) {
            clean.append(c);
        } else {
            clean.append(QChar::ReplacementCharacter);
        }
    }
    return clean.toUtf8();
}

// Borrows the bytes: a temporary passed here lives to the end of the full expression, long enough
// for the libxml2 call around it but not for a stored pointer.
const xmlChar *chars(const QByteArray &bytes)
{
    return reinterpret_cast<const xmlChar *>(bytes.constData());
}

// Attributes must come directly after the start of the element, because the writer closes the
// start tag at the first content. The element's own text goes before its children.
bool writeElement(xmlTextWriterPtr writer, const VKTXMLElement &element)
{
    if (xmlTextWriterStartElement(writer, chars(xmlText(element.name()))) < 0)
        return false;
    for (const auto &[name, value] : element.attributes())
        if (xmlTextWriterWriteAttribute(writer, chars(xmlText(name)), chars(xmlText(value))) < 0)
            return false;
    if (!element.text().isEmpty()
        && xmlTextWriterWriteString(writer, chars(xmlText(element.text()))) < 0)
        return false;
    for (const VKTXMLElement &child : element.children())
        if (!writeElement(writer, child))
            return false;
    return xmlTextWriterEndElement(writer) >= 0;
}

QByteArray write(const VKTXMLElement &element, bool declaration,
                 VKTExcelExporterXMLHelper::Layout layout)
{
    // Declared before the writer so that it is destroyed after it; the writer keeps a pointer to
    // this buffer.
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
    if (!buffer)
        return {};
    std::unique_ptr<xmlTextWriter, decltype(&xmlFreeTextWriter)> writer(
        xmlNewTextWriterMemory(buffer.get(), 0), &xmlFreeTextWriter);
    if (!writer)
        return {};
    if (layout == VKTExcelExporterXMLHelper::Layout::Indented
        && (xmlTextWriterSetIndent(writer.get(), 1) < 0
            || xmlTextWriterSetIndentString(writer.get(), reinterpret_cast<const xmlChar *>("  "))
                < 0))
        return {};
    if (declaration && xmlTextWriterStartDocument(writer.get(), "1.0", "UTF-8", nullptr) < 0)
        return {};
    if (!writeElement(writer.get(), element))
        return {};
    if (declaration && xmlTextWriterEndDocument(writer.get()) < 0)
        return {};
    if (xmlTextWriterFlush(writer.get()) < 0)
        return {};
    writer.reset();
    return QByteArray(reinterpret_cast<const char *>(xmlBufferContent(buffer.get())),
                      xmlBufferLength(buffer.get()));
}

VKTXMLElement textColumn(const QString &text)
{
    VKTXMLElement column(u"col"_s);
    column.setAttribute(u"wrap"_s, u"true"_s);
    column.setText(text);
    return column;
}

} // namespace

namespace VKTExcelExporterXMLHelper {

VKTXMLElement createRow()
{
    VKTXMLElement row(u"row"_s);
    row.setAttribute(u"autofitRow"_s, u"true"_s);
    return row;
}

VKTXMLElement createExcelTextColumn(const QString &text)
{
    return textColumn(text);
}

VKTXMLElement createExcelTextColumn(const QString &text, double width)
{
    VKTXMLElement column = textColumn(text);
    column.setAttribute(u"width"_s, QString::number(width));
    return column;
}

VKTXMLElement createExcelBoldTextColumn(const QString &text)
{
    VKTXMLElement column(u"col"_s);
    column.setAttribute(u"wrap"_s, u"true"_s);
    VKTXMLElement bold(u"bold"_s);
    bold.setText(text);
    column.addChild(std::move(bold));
    return column;
}

VKTXMLElement createEmptyColumn()
{
    return VKTXMLElement(u"col"_s);
}

VKTXMLElement createExcelIntegerColumn(qint64 number)
{
    VKTXMLElement column(u"col"_s);
    column.setAttribute(u"type"_s, u"integer"_s);
    column.setText(QString::number(number));
    return column;
}

VKTXMLElement createExcelDateColumn(const QDateTime &date)
{
    VKTXMLElement column(u"col"_s);
    column.setAttribute(u"type"_s, u"date"_s);
    // An invalid date gives an empty text, which writeElement() skips, so the column keeps its
    // type but has no content.
    column.setText(dateString(date));
    return column;
}

void appendEmptyCols(VKTXMLElement &row, int count)
{
    for (int index = 0; index < count; ++index)
        row.addChild(createEmptyColumn());
}

QString dateString(const QDateTime &date)
{
    if (!date.isValid())
        return QString();
    const QDateTime local = date.toLocalTime();
    // The offset in minutes at this date, daylight saving included. The sign comes from the offset
    // and the digits from its magnitude: −12600 seconds are −210 minutes, 3 hours and 30, written
    // -0330. An offset of −30 minutes thus keeps its sign as -0030, and UTC gives +0000.
    const int offset = local.offsetFromUtc() / 60;
    const int magnitude = std::abs(offset);
    return local.toString(u"yyyy-MM-dd HH:mm:ss"_s) + (offset < 0 ? u" -"_s : u" +"_s)
        + u"%1%2"_s.arg(magnitude / 60, 2, 10, QChar(u'0')).arg(magnitude % 60, 2, 10, QChar(u'0'));
}

// Without the XML declaration the bytes can stand inside a larger document.
QByteArray xmlString(const VKTXMLElement &element, Layout layout)
{
    return write(element, false, layout);
}

QByteArray createXMLDocumentWithRootElement(const VKTXMLElement &root, Layout layout)
{
    return write(root, true, layout);
}

} // namespace VKTExcelExporterXMLHelper
