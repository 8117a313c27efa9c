// The HPRX element writer: arbitrary bytes, read as UTF-8 and as UTF-16 (lone surrogates
// included), become a name through the exchange files' value routine and are written by the
// generic writer in an element inside a wrapper. Whatever the text, the written document must
// parse, and the name must come back as the text less what XML 1.0 cannot hold and the controls
// the routine drops.

#include "Common/NSString+VKTAdditions.h"
#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"
#include "ProjectExchange/HPRX/VKTHPRXDefinition.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"
#include "ProjectExchange/HPRX/VKTHPRXExportable.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace Qt::StringLiterals;

class NamedElement : public VKTHPRXExportable
{
public:
    explicit NamedElement(const QString &name)
        : m_name(name)
    { }
    QString elementNameForExportSession(VKTHPRXExportSession &) const override { return u"user"_s; }
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &) const override
    {
        return { { u"name"_s,
                   VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(
                       m_name) } };
    }

private:
    QString m_name;
};

// The text as it must read back, worked out apart from the routine.
QString expectedName(const QString &text)
{
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0xFFFE || u == 0xFFFF)
            continue;
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                kept += text.at(i);
                kept += text.at(++i);
            }
            continue;
        }
        if (QChar::isLowSurrogate(u))
            continue;
        kept += text.at(i);
    }
    return kept;
}

void writeAndReadBack(VKTHPRXExportSession &session, const QString &text)
{
    const VKTHPRXExportableCollection wrapper(
        u"users"_s, { std::make_shared<NamedElement>(text), std::make_shared<NamedElement>(text) });
    const QByteArray xml = (u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"_s
                            + wrapper.XMLStringForExportSession(session, 0))
                               .toUtf8();
    xmlDocPtr document = xmlReadMemory(xml.constData(), int(xml.size()), "fuzz.xml", "UTF-8",
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document)
        std::abort();
    xmlNodePtr user = xmlFirstElementChild(xmlDocGetRootElement(document));
    if (!user)
        std::abort();
    xmlChar *name = xmlGetProp(user, reinterpret_cast<const xmlChar *>("name"));
    if (!name)
        std::abort();
    // Decoded keeping a leading U+FEFF: it is a character of the name.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString readBack = decoder(reinterpret_cast<const char *>(name));
    xmlFree(name);
    xmlFreeDoc(document);
    if (readBack != expectedName(text))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const VKTHPRXDefinition definition(
        VKTHPRXDefinition::version22,
        VKTHPRXCreatorInfo::creatorWithPlatformString(VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s));
    VKTHPRXExportSession session(nullptr, &definition);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    writeAndReadBack(session, QString::fromUtf8(bytes));
    writeAndReadBack(session,
                     QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2));
    return 0;
}
