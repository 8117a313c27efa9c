// The HPRX element writer: arbitrary bytes, read as UTF-8 and as UTF-16 (lone surrogates
// included), become a name through the exchange files' value routine and are written by the
// generic writer in an element inside a wrapper. Whatever the text, the written document must
// parse, and the name must come back as the text less what XML 1.0 cannot hold and the controls
// the routine drops. The same bytes, read as the numbers of a stored position (a time range of
// any values and timescales, a rectangle, a geographic position), are written as the position
// element of a quotation: the document must parse, every whole-number attribute must be a
// whole number, a rectangle's left and top must not pass its right and bottom, and a time's
// milliseconds must be the exact value cut toward zero.

#include "Common/NSString+VKTAdditions.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"
#include "ProjectExchange/HPRX/VKTHPRXDefinition.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"
#include "ProjectExchange/HPRX/VKTHPRXExportable.h"
#include "ProjectExchange/HPRX/VKTHPRXLocatorElement.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

template<class T> T takeNumber(const QByteArray &bytes, qsizetype &at)
{
    T value {};
    if (at + qsizetype(sizeof(T)) <= bytes.size())
        std::memcpy(&value, bytes.constData() + at, sizeof(T));
    at += qsizetype(sizeof(T));
    return value;
}

// The attributes of the position element \a xml holds; aborts when it does not parse.
QHash<QString, QString> writtenPosition(VKTHPRXExportSession &session,
                                        std::shared_ptr<const VKTLocator> locator)
{
    const VKTHPRXExportableCollection wrapper(
        u"location"_s, { std::make_shared<VKTHPRXLocatorElement>(std::move(locator)) });
    const QByteArray xml = (u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"_s
                            + wrapper.XMLStringForExportSession(session, 0))
                               .toUtf8();
    xmlDocPtr document = xmlReadMemory(xml.constData(), int(xml.size()), "fuzz.xml", "UTF-8",
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document)
        std::abort();
    xmlNodePtr position = xmlFirstElementChild(xmlDocGetRootElement(document));
    if (!position)
        std::abort();
    QHash<QString, QString> attributes;
    for (xmlAttrPtr attribute = position->properties; attribute; attribute = attribute->next) {
        xmlChar *value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attribute));
        attributes.insert(QString::fromUtf8(reinterpret_cast<const char *>(attribute->name)),
                          QString::fromUtf8(reinterpret_cast<const char *>(value)));
        xmlFree(value);
    }
    xmlFreeDoc(document);
    return attributes;
}

qint64 wholeNumber(const QHash<QString, QString> &attributes, const QString &name)
{
    bool ok = false;
    const qint64 value = attributes.value(name).toLongLong(&ok);
    if (!ok)
        std::abort();
    return value;
}

quint64 unsignedNumber(const QHash<QString, QString> &attributes, const QString &name)
{
    bool ok = false;
    const quint64 value = attributes.value(name).toULongLong(&ok);
    if (!ok)
        std::abort();
    return value;
}

// value / timescale seconds in milliseconds, cut toward zero; 0 for what is not a positive time.
quint64 exactMilliseconds(__int128 numerator, __int128 denominator)
{
    if (denominator <= 0 || numerator <= 0)
        return 0;
    const __int128 result = numerator * 1000 / denominator;
    return result > __int128(UINT64_MAX) ? UINT64_MAX : quint64(result);
}

void writePositions(VKTHPRXExportSession &session, const QByteArray &bytes)
{
    qsizetype at = 0;
    const qint64 startValue = takeNumber<qint64>(bytes, at);
    const qint32 startScale = takeNumber<qint32>(bytes, at);
    const qint64 durationValue = takeNumber<qint64>(bytes, at);
    const qint32 durationScale = takeNumber<qint32>(bytes, at);
    auto time = std::make_shared<VKTTimeLocator>(Platform::MediaTimeRange());
    time->setStartTimeValue(startValue);
    time->setStartTimeScale(startScale);
    time->setDurationTimeValue(durationValue);
    time->setDurationTimeScale(durationScale);
    const auto times = writtenPosition(session, time);
    const quint64 start = unsignedNumber(times, u"start"_s);
    const quint64 end = unsignedNumber(times, u"end"_s);
    if (start != exactMilliseconds(startValue, startScale))
        std::abort();
    if (startScale > 0 && durationScale > 0
        && end
            != exactMilliseconds(__int128(startValue) * durationScale
                                     + __int128(durationValue) * startScale,
                                 __int128(startScale) * durationScale))
        std::abort();

    double edges[4];
    for (double &edge : edges)
        edge = takeNumber<double>(bytes, at);
    const auto rectangle
        = writtenPosition(session,
                          std::make_shared<VKTImageRectLocator>(
                              0, Platform::Rect(edges[0], edges[1], edges[2], edges[3])));
    // Damaged edges (not finite) give some whole numbers; finite ones keep their order.
    const bool finite = std::all_of(std::begin(edges), std::end(edges),
                                    [](double edge) { return std::isfinite(edge); });
    if (finite && wholeNumber(rectangle, u"left"_s) > wholeNumber(rectangle, u"right"_s)
        || finite && wholeNumber(rectangle, u"top"_s) > wholeNumber(rectangle, u"bottom"_s))
        std::abort();

    double geo[6];
    for (double &value : geo)
        value = takeNumber<double>(bytes, at);
    writtenPosition(session,
                    std::make_shared<VKTGeoLocator>(geo[0], geo[1], geo[2],
                                                    takeNumber<qint64>(bytes, at), geo[3], geo[4],
                                                    geo[5]));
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
    writePositions(session, bytes);
    return 0;
}
