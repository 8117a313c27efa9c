#include "ProjectExchange/QDPX/VKTQDPXExportable.h"

#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/Foundation/Assertions.h"
#include "ProjectExchange/HPRX/VKTHPRXTextSink.h"
#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"
#include "ProjectExchange/QDPX/VKTQDPXExportSession.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

void qdpxAppendIndentation(VKTHPRXTextSink &sink, quint64 indentationLevel)
{
    static const QString blanks(64, u' ');
    quint64 remaining = indentationLevel * 2;
    while (remaining > 0) {
        const qsizetype chunk = qsizetype(qMin<quint64>(remaining, quint64(blanks.size())));
        sink.append(QStringView(blanks).left(chunk));
        remaining -= quint64(chunk);
    }
}

// Whether the code unit at \a i is half of a pair.
bool qdpxIsPairedSurrogateAt(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate())
        return i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return i > 0 && text.at(i - 1).isHighSurrogate();
    return true;
}

} // namespace

// --- VKTQDPXExportable ----------------------------------------------------------------------

VKTQDPXExportable::~VKTQDPXExportable() = default;

QString VKTQDPXExportable::QDPXElementNameForExportSession(VKTQDPXExportSession &) const
{
    return {};
}

VKTQDPXAttributes VKTQDPXExportable::QDPXAttributesForExportSession(VKTQDPXExportSession &) const
{
    return {};
}

QList<VKTQDPXExportablePtr>
VKTQDPXExportable::QDPXChildrenForExportSession(VKTQDPXExportSession &) const
{
    return {};
}

QString VKTQDPXExportable::QDPXMLContent() const
{
    return {};
}

void VKTQDPXExportable::writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                                    quint64 indentationLevel) const
{
    writeGenericQDPXML(session, sink, indentationLevel, false);
}

void VKTQDPXExportable::writeGenericQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                                           quint64 indentationLevel, bool shortClosingTag) const
{
    const QString name = QDPXElementNameForExportSession(session);
    qdpxAppendIndentation(sink, indentationLevel);
    sink.append(u"<");
    sink.append(name);
    for (const auto &[attribute, value] : QDPXAttributesForExportSession(session)) {
        if (value.isNull())
            continue;
        sink.append(u" ");
        sink.append(attribute);
        sink.append(u"=\"");
        sink.append(value);
        sink.append(u"\"");
    }
    const QList<VKTQDPXExportablePtr> children = QDPXChildrenForExportSession(session);
    if (!children.isEmpty()) {
        sink.append(u">\n");
        for (const VKTQDPXExportablePtr &child : children) {
            if (child)
                child->writeQDPXML(session, sink, indentationLevel + 1);
        }
        sink.append(QDPXMLContent());
        qdpxAppendIndentation(sink, indentationLevel);
    } else if (shortClosingTag) {
        sink.append(u"/>\n");
        return;
    } else {
        sink.append(u">");
        sink.append(QDPXMLContent());
    }
    sink.append(u"</");
    sink.append(name);
    sink.append(u">\n");
}

QString VKTQDPXExportable::QDPXMLStringForExportSession(VKTQDPXExportSession &session,
                                                        quint64 indentationLevel) const
{
    VKTHPRXTextSink sink;
    writeQDPXML(session, sink, indentationLevel);
    return sink.text();
}

QString VKTQDPXExportable::QDPXMLStringForExportSession(VKTQDPXExportSession &session,
                                                        quint64 indentationLevel,
                                                        bool shortClosingTag) const
{
    VKTHPRXTextSink sink;
    writeGenericQDPXML(session, sink, indentationLevel, shortClosingTag);
    return sink.text();
}

std::optional<QString> VKTQDPXExportable::QDPXColorForVKTColor(const VKTColor *color)
{
    if (!color)
        return std::nullopt;
    const auto component = [](quint64 value) { return qMin<quint64>(value, 255); };
    return u"#%1%2%3"_s.arg(component(color->foregroundRedValue()), 2, 16, QLatin1Char('0'))
        .arg(component(color->foregroundGreenValue()), 2, 16, QLatin1Char('0'))
        .arg(component(color->foregroundBlueValue()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// --- VKTQDPXExportableCollection ------------------------------------------------------------

VKTQDPXExportableCollection::VKTQDPXExportableCollection(const QString &elementName,
                                                         QList<VKTQDPXExportablePtr> items)
    : m_elementName(elementName)
    , m_items(std::move(items))
{
    for (const VKTQDPXExportablePtr &item : std::as_const(m_items))
        TAVREL_ASSERT(item != nullptr, u"(null) does not conform to VKTQDPXExportable protocol"_s);
}

QString VKTQDPXExportableCollection::QDPXElementNameForExportSession(VKTQDPXExportSession &) const
{
    return m_elementName;
}

QList<VKTQDPXExportablePtr>
VKTQDPXExportableCollection::QDPXChildrenForExportSession(VKTQDPXExportSession &) const
{
    return m_items;
}

// --- VKTQDPXRefType -------------------------------------------------------------------------

VKTQDPXRefType::VKTQDPXRefType(const VKTEntity *entity)
    : m_entity(entity)
{
    TAVREL_PARAMETER_ASSERT(entity != nullptr);
}

QString VKTQDPXRefType::QDPXElementNameForExportSession(VKTQDPXExportSession &session) const
{
    const VKTQDPXDefinition &definition = session.definition();
    switch (m_entity->entityType()) {
    case 3:
        return definition.sourceRefElement();
    case 8:
        return definition.codeRefElement();
    case 7:
        return definition.noteRefElement();
    default:
        return {};
    }
}

VKTQDPXAttributes
VKTQDPXRefType::QDPXAttributesForExportSession(VKTQDPXExportSession &session) const
{
    return { { session.definition().targetGUIDAttribute(),
               m_entity->UUID().toString(QUuid::WithoutBraces).toUpper() } };
}

void VKTQDPXRefType::writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                                 quint64 indentationLevel) const
{
    if (QDPXElementNameForExportSession(session).isEmpty())
        return;
    writeGenericQDPXML(session, sink, indentationLevel, true);
}

// --- VKTQDPXPlainTextContent ----------------------------------------------------------------

std::shared_ptr<VKTQDPXPlainTextContent> VKTQDPXPlainTextContent::make(const QString &text)
{
    if (VKTAdditions::vkt_isEmpty(text))
        return nullptr;
    return std::make_shared<VKTQDPXPlainTextContent>(text);
}

VKTQDPXPlainTextContent::VKTQDPXPlainTextContent(const QString &text)
    : m_textContent(text)
{ }

bool VKTQDPXPlainTextContent::droppedCharacters() const
{
    bool dropped = false;
    escapedElementContent(m_textContent, &dropped);
    return dropped;
}

QString
VKTQDPXPlainTextContent::QDPXElementNameForExportSession(VKTQDPXExportSession &session) const
{
    return session.definition().plainTextContentElement();
}

QString VKTQDPXPlainTextContent::QDPXMLContent() const
{
    return escapedElementContent(m_textContent);
}

QString VKTQDPXPlainTextContent::escapedElementContent(const QString &text, bool *dropped)
{
    QString kept;
    kept.reserve(text.size());
    bool lost = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        const bool forbidden = (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE
            || u == 0xFFFF || !qdpxIsPairedSurrogateAt(text, i);
        if (forbidden) {
            lost = true;
            continue;
        }
        kept.append(QChar(u));
    }
    if (dropped)
        *dropped = lost;
    return VKTAdditions::vkt_stringByAddingXMLEscapes(kept).replace(u'\r', u"&#13;"_s);
}

// --- VKTQDPXRefTypeGUID ---------------------------------------------------------------------

VKTQDPXRefTypeGUID::VKTQDPXRefTypeGUID(QString elementName, QString GUID)
    : m_elementName(std::move(elementName))
    , m_GUID(std::move(GUID))
{ }

QString VKTQDPXRefTypeGUID::QDPXElementNameForExportSession(VKTQDPXExportSession &) const
{
    return m_elementName;
}

VKTQDPXAttributes
VKTQDPXRefTypeGUID::QDPXAttributesForExportSession(VKTQDPXExportSession &session) const
{
    return { { session.definition().targetGUIDAttribute(), m_GUID } };
}

void VKTQDPXRefTypeGUID::writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                                     quint64 indentationLevel) const
{
    writeGenericQDPXML(session, sink, indentationLevel, true);
}
