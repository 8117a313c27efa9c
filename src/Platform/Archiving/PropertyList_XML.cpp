// The XML property-list format (version 1.0), read with a streaming reader so that nesting costs
// heap, not stack, and written the way the platform writes it: tab indentation, "<array/>" and
// "<dict/>" for empty containers, data in base64 lines, dates in whole seconds.

#include "Platform/Archiving/PropertyList.h"

#include "Platform/Archiving/PropertyListCodec_p.h"

#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>

#include <cmath>
#include <vector>

namespace Platform::PropertyListCodec {

namespace {

// The single key of the dictionary that stands for a UID. Writer and reader share the constant, so
// a UID written here is recognised when it is read.
const QString uidKey = QStringLiteral("CF$UID");

// XML 1.0 carries tab, newline, carriage return and the characters from U+0020 on, except
// surrogates that do not form pairs and U+FFFE/U+FFFF.
bool isXMLText(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D)
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        // A high surrogate is accepted only with its low half, and both are stepped over together.
        // A low surrogate met on its own by the loop is therefore always unpaired.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

// For element text only: quotes stay as they are, which would not do inside an attribute. Control
// characters are not handled here, so text() checks the content with isXMLText() first.
QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += u"&amp;";
            break;
        case '<':
            out += u"&lt;";
            break;
        case '>':
            out += u"&gt;";
            break;
        case '\r':
            // Readers turn a raw carriage return into a line feed; a reference keeps it.
            out += u"&#13;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The special values are spelled in forms that parseReal() accepts. Other numbers get the shortest
// digits that read back as the same double, so 0.1 is written as "0.1".
QString formatReal(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Builds the document in m_out by recursion through value(), each call adding whole lines. A false
// result goes straight up to write(), which reports m_failure and drops the partial text.
class XMLWriter
{
public:
    // Empty only on failure, since a successful result has at least the header and the closing
    // tag.
    QByteArray write(const QVariant &root, Error *error)
    {
        // XML cannot share: a value whose shared parts expand past the readers' limit would come
        // out many times larger than its binary form, so it is refused before anything is written.
        if (expandedCount(root) > maximumExpandedValues) {
            setError(error,
                     invalidError(QStringLiteral("The value expands to too many values to be "
                                                 "written as XML.")));
            return {};
        }
        m_out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                               "<plist version=\"1.0\">\n");
        if (!value(root, 0)) {
            setError(error, invalidError(m_failure));
            return {};
        }
        m_out += u"</plist>\n";
        return m_out.toUtf8();
    }

private:
    // May overwrite without a check, unlike the reader's version: each caller returns at once, so
    // a write fails with one reason.
    bool fail(const QString &reason)
    {
        m_failure = reason;
        return false;
    }

    // The values \a v stands for when written out, counted as the readers count them (every
    // value, dictionary keys aside), stopping soon after the limit.
    quint64 expandedCount(const QVariant &v)
    {
        // Leaves count 1 and a container counts 1 plus its contents, once for each place where it
        // appears. A list holding twice a list of two strings counts 1 + 3 + 3 = 7.
        const Kind kind = kindOf(v);
        if (kind != Kind::Array && kind != Kind::Dict)
            return 1;
        const SharedStorage storage = sharedStorageOf(v);
        // Counts are remembered by storage, so a part shared many times is walked once. Without
        // this, lists that each hold the next one twice would double the work at every level.
        if (storage) {
            const auto found = m_counted.constFind(storage);
            if (found != m_counted.constEnd())
                return *found;
        }
        quint64 count = 1;
        if (kind == Kind::Array) {
            const QVariantList list = v.toList();
            for (const QVariant &element : list) {
                count += expandedCount(element);
                if (count > maximumExpandedValues)
                    break;
            }
        } else {
            const QVariantMap map = dictionaryOf(v);
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                count += expandedCount(it.value());
                if (count > maximumExpandedValues)
                    break;
            }
        }
        // A count cut short by the break may be remembered too: it is already over the limit, and
        // so is everything that contains it.
        if (storage)
            m_counted.insert(storage, count);
        return count;
    }

    // Everything after the header goes through here, so each tag and each base64 row stands on its
    // own indented line.
    void line(int depth, const QString &text)
    {
        m_out += QString(depth, u'\t');
        m_out += text;
        m_out += u'\n';
    }

    // Serves leaves and dictionary keys alike, so a key with forbidden characters fails the write
    // just as a string does. Element names come from literals in this class and are not checked.
    bool text(int depth, const QString &element, const QString &content)
    {
        if (!isXMLText(content))
            return fail(QStringLiteral("The text holds characters that XML cannot carry."));
        line(depth, u'<' + element + u'>' + escaped(content) + u"</" + element + u'>');
        return true;
    }

    // Writes \a v, inside \a depth arrays and dictionaries.
    bool value(const QVariant &v, int depth)
    {
        const Kind kind = kindOf(v);
        // The root has depth 0, so exactly maximumDepth containers may enclose one another. A UID
        // is exempt although it is written as a dictionary; the reader makes the matching
        // exception.
        if ((kind == Kind::Array || kind == Kind::Dict) && depth >= PropertyList::maximumDepth)
            return fail(QStringLiteral("The value is nested too deeply."));
        switch (kind) {
        case Kind::Invalid:
            return fail(QStringLiteral("A value of type “%1” cannot be stored in a property list.")
                            .arg(QString::fromLatin1(v.typeName() ? v.typeName() : "invalid")));
        case Kind::Bool:
            line(depth, v.toBool() ? QStringLiteral("<true/>") : QStringLiteral("<false/>"));
            return true;
        // Both integer kinds share one element, and signedness is not recorded. The reader chooses
        // the type by size, so an unsigned 5 comes back as a signed 5.
        case Kind::Integer:
            return text(depth, QStringLiteral("integer"), QString::number(v.toLongLong()));
        case Kind::Unsigned:
            return text(depth, QStringLiteral("integer"), QString::number(v.toULongLong()));
        case Kind::Real:
            return text(depth, QStringLiteral("real"), formatReal(v.toDouble()));
        // Widened to double before formatting, so a float 0.1 is written as 0.10000000149011612
        // and comes back as a double of exactly that float's value.
        case Kind::Float:
            return text(depth, QStringLiteral("real"), formatReal(double(v.toFloat())));
        case Kind::String:
            return text(depth, QStringLiteral("string"), v.toString());
        // The pattern ends in a literal Z, so the date must be converted to UTC first. Fractions
        // are dropped: 12:00:00.750 at two hours east of UTC is written as 10:00:00Z.
        case Kind::Date: {
            const QDateTime date = v.toDateTime();
            if (!isWritableDate(date))
                return fail(QStringLiteral("The date is invalid or out of range."));
            return text(depth, QStringLiteral("date"),
                        date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
        }
        case Kind::Data: {
            const QByteArray base64 = v.toByteArray().toBase64();
            line(depth, QStringLiteral("<data>"));
            // A row of 76 characters carries 57 bytes. 100 bytes encode to 136 characters, written
            // as rows of 76 and 60. Empty data writes no row between the tags.
            for (qsizetype at = 0; at < base64.size(); at += 76)
                line(depth, QString::fromLatin1(base64.mid(at, 76)));
            line(depth, QStringLiteral("</data>"));
            return true;
        }
        // The number goes out directly rather than through value(), since a UID is one leaf here
        // and its dictionary only a notation.
        case Kind::UID:
            line(depth, QStringLiteral("<dict>"));
            line(depth + 1, u"<key>" + uidKey + u"</key>");
            line(depth + 1,
                 u"<integer>" + QString::number(v.value<PropertyListUID>().value) + u"</integer>");
            line(depth, QStringLiteral("</dict>"));
            return true;
        case Kind::Array: {
            const QVariantList list = v.toList();
            if (list.isEmpty()) {
                line(depth, QStringLiteral("<array/>"));
                return true;
            }
            line(depth, QStringLiteral("<array>"));
            for (const QVariant &element : list) {
                if (!value(element, depth + 1))
                    return false;
            }
            line(depth, QStringLiteral("</array>"));
            return true;
        }
        case Kind::Dict: {
            const QVariantMap map = dictionaryOf(v);
            if (map.isEmpty()) {
                line(depth, QStringLiteral("<dict/>"));
                return true;
            }
            line(depth, QStringLiteral("<dict>"));
            // QVariantMap iterates in ascending key order, so equal dictionaries give the same
            // text. The key line must come just before its value, which is how the reader pairs
            // them.
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                if (!text(depth + 1, QStringLiteral("key"), it.key()) || !value(*it, depth + 1))
                    return false;
            }
            line(depth, QStringLiteral("</dict>"));
            return true;
        }
        }
        return fail(QStringLiteral("Unknown value."));
    }

    QString m_out;
    QString m_failure;
    // Filled by expandedCount() before any output and not used by value().
    QHash<SharedStorage, quint64> m_counted;
};

// Pulls tokens in a loop and keeps the open containers in m_stack. Leaves are delivered as soon as
// they are read, containers when their end tag arrives; both go through deliver(), which puts them
// into the enclosing container or makes them the root.
class XMLReader
{
public:
    explicit XMLReader(const QByteArray &data)
        : m_xml(data)
    { }

    QVariant read(Error *error)
    {
        if (!parse()) {
            QString reason = m_failure;
            // An error of the stream reader goes first: leafText() and the Invalid token return
            // false without setting a reason, so m_failure may be empty then. Only these messages
            // carry a position.
            if (m_xml.hasError())
                reason = QStringLiteral("%1 (line %2, column %3)")
                             .arg(m_xml.errorString())
                             .arg(m_xml.lineNumber())
                             .arg(m_xml.columnNumber());
            setError(error, corruptError(reason));
            return {};
        }
        return m_root;
    }

private:
    // One open container. Depending on isDict, either the list or the map is used; key holds a key
    // still waiting for its value, and hasKey says whether one does, since an empty key is
    // allowed.
    struct Frame
    {
        bool isDict = false;
        QVariantList list;
        QVariantMap map;
        QString key;
        bool hasKey = false;
        // Opened past the depth limit: allowed only as the dictionary form of a UID, which is no
        // container in the value it gives.
        bool mustBeUID = false;
    };

    bool fail(const QString &reason)
    {
        if (m_failure.isEmpty())
            m_failure = reason;
        return false;
    }

    bool deliver(QVariant value)
    {
        // The binary reader's limit, so that whatever is read here can be written in either form.
        if (++m_values > maximumExpandedValues)
            return fail(QStringLiteral("The property list holds too many values."));
        // No open container means a top-level value. There may be one, and a valid m_root shows
        // that it has been seen.
        if (m_stack.empty()) {
            if (m_root.isValid())
                return fail(QStringLiteral("The property list has more than one top-level "
                                           "value."));
            m_root = std::move(value);
            return true;
        }
        Frame &top = m_stack.back();
        if (!top.isDict) {
            top.list.append(std::move(value));
            return true;
        }
        if (!top.hasKey)
            return fail(QStringLiteral("A dictionary value has no key."));
        // A repeated key replaces the earlier value. Clearing hasKey afterwards makes the next
        // value bring a key of its own.
        top.map.insert(top.key, std::move(value));
        top.hasKey = false;
        return true;
    }

    // Reported from two places: when a container opens too deep, and when a dictionary let in as a
    // possible UID closes as something else.
    bool failTooDeep() { return fail(QStringLiteral("The property list is nested too deeply.")); }

    // The text of a leaf element; fails on nested elements.
    bool leafText(QString &text)
    {
        // This consumes the end tag as well. Therefore endElement() never sees a leaf or a key,
        // only "plist", "array" and "dict".
        text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        return !m_xml.hasError();
    }

    // Accepts decimal and 0x forms with an optional sign: "-0x10" is split into the sign, base 16
    // and the body "10", and gives -16. The type depends on size: qint64 where the number fits,
    // quint64 above that, failure beyond 64 bits.
    static bool parseInteger(QString text, QVariant &out)
    {
        text = text.trimmed();
        bool ok = false;
        int base = 10;
        const bool negative = text.startsWith(u'-');
        const QString digits = negative || text.startsWith(u'+') ? text.mid(1) : text;
        if (digits.startsWith(u"0x") || digits.startsWith(u"0X"))
            base = 16;
        const QString body = base == 16 ? digits.mid(2) : digits;
        // Catches a sign or a 0x prefix with no digits behind it, and an empty element.
        if (body.isEmpty())
            return false;
        const quint64 magnitude = body.toULongLong(&ok, base);
        if (!ok)
            return false;
        // The negative range reaches one further than the positive, hence the + 1. Subtracting
        // from 0 in unsigned arithmetic cannot overflow: for "-9223372036854775808" the magnitude
        // is 2^63, and the cast gives the smallest qint64.
        if (negative) {
            if (magnitude > quint64(std::numeric_limits<qint64>::max()) + 1)
                return false;
            out = QVariant(qint64(0 - magnitude));
        } else if (magnitude > quint64(std::numeric_limits<qint64>::max())) {
            out = QVariant(magnitude);
        } else {
            out = QVariant(qint64(magnitude));
        }
        return true;
    }

    // Case and surrounding space do not matter. The names for infinity and not-a-number are
    // matched first; the rest must be a complete number, so "1.5x" fails.
    static bool parseReal(QString text, double &out)
    {
        text = text.trimmed().toLower();
        if (text == u"nan") {
            out = std::nan("");
            return true;
        }
        if (text == u"inf" || text == u"+inf" || text == u"infinity" || text == u"+infinity") {
            out = std::numeric_limits<double>::infinity();
            return true;
        }
        if (text == u"-inf" || text == u"-infinity") {
            out = -std::numeric_limits<double>::infinity();
            return true;
        }
        bool ok = false;
        out = text.toDouble(&ok);
        return ok;
    }

    // startElement() passes in only the seven leaf names, so what is left after the named cases is
    // "data". Strings keep their surrounding space; the other kinds ignore it.
    bool leaf(QStringView name)
    {
        QString text;
        if (name == u"true" || name == u"false") {
            if (!leafText(text))
                return false;
            // Line breaks or spaces between the tags are tolerated; the value lies in the
            // element's name.
            if (!text.trimmed().isEmpty())
                return fail(QStringLiteral("A boolean element has content."));
            return deliver(name == u"true");
        }
        if (!leafText(text))
            return false;
        if (name == u"string")
            return deliver(text);
        if (name == u"integer") {
            QVariant value;
            if (!parseInteger(text, value))
                return fail(QStringLiteral("“%1” is not an integer.").arg(text.left(40)));
            return deliver(value);
        }
        if (name == u"real") {
            double value = 0;
            if (!parseReal(text, value))
                return fail(QStringLiteral("“%1” is not a real number.").arg(text.left(40)));
            return deliver(value);
        }
        if (name == u"date") {
            QDateTime date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
            // The writer applies the same isWritableDate() test, so a date outside its range is
            // refused on reading and not first on a later write.
            if (!date.isValid() || !isWritableDate(date))
                return fail(QStringLiteral("“%1” is not a date.").arg(text.left(40)));
            return deliver(date.toUTC());
        }
        // data
        QByteArray base64 = text.toLatin1();
        // The strict decoding below stops at any character outside the base64 alphabet, and that
        // includes the tabs and line breaks the writer itself puts between rows.
        base64.replace(' ', "").replace('\t', "").replace('\n', "").replace('\r', "");
        const auto decoded
            = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return fail(QStringLiteral("A data element is not valid base64."));
        return deliver(decoded.decoded);
    }

    bool startElement()
    {
        const QStringView name = m_xml.name();
        if (name == u"plist") {
            // Accepted once and only before any value. The element is not demanded: a document
            // whose root is directly a value is read too.
            if (m_sawPlist || !m_stack.empty() || m_root.isValid())
                return fail(QStringLiteral("Misplaced “plist” element."));
            m_sawPlist = true;
            return true;
        }
        if (name == u"array" || name == u"dict") {
            // The number of containers around the new one. At exactly maximumDepth an array is
            // refused, but a dictionary is let in, since only its contents can show whether it is
            // a UID. Any container inside that dictionary is one level further and fails here.
            const int depth = int(m_stack.size());
            const bool uidAtLimit = depth == PropertyList::maximumDepth && name == u"dict";
            if (depth >= PropertyList::maximumDepth && !uidAtLimit)
                return failTooDeep();
            // deliver() makes the same test, but for a container it runs only at the end tag.
            // Testing here refuses the document before the contents are read.
            if (!m_stack.empty() && m_stack.back().isDict && !m_stack.back().hasKey)
                return fail(QStringLiteral("A dictionary value has no key."));
            Frame frame;
            frame.isDict = name == u"dict";
            frame.mustBeUID = uidAtLimit;
            m_stack.push_back(std::move(frame));
            return true;
        }
        if (name == u"key") {
            // A key belongs directly in a dictionary, and two keys in a row are refused because
            // the first still waits for its value.
            if (m_stack.empty() || !m_stack.back().isDict || m_stack.back().hasKey)
                return fail(QStringLiteral("Misplaced “key” element."));
            QString key;
            if (!leafText(key))
                return false;
            m_stack.back().key = key;
            m_stack.back().hasKey = true;
            return true;
        }
        if (name == u"string" || name == u"integer" || name == u"real" || name == u"date"
            || name == u"data" || name == u"true" || name == u"false")
            return leaf(name);
        return fail(QStringLiteral("Unknown element “%1”.").arg(name.left(40)));
    }

    bool endElement()
    {
        const QStringView name = m_xml.name();
        if (name == u"plist")
            return true;
        // The streaming reader matches start and end tags, so this closes the top frame.
        Frame frame = std::move(m_stack.back());
        // The frame must be off the stack before deliver() runs, or the container would be added
        // to itself and not to its parent.
        m_stack.pop_back();
        if (!frame.isDict)
            return deliver(frame.list);
        if (frame.hasKey)
            return fail(QStringLiteral("A dictionary key has no value."));
        // Only a dictionary with this one key and a non-negative qint64 becomes a UID. With a
        // string, a negative number or a second key it stays a dictionary. A plain dictionary of
        // exactly the UID shape cannot be told apart and reads as a UID.
        if (frame.map.size() == 1 && frame.map.contains(uidKey)) {
            const QVariant uid = frame.map.value(uidKey);
            if (uid.typeId() == QMetaType::LongLong && uid.toLongLong() >= 0)
                return deliver(QVariant::fromValue(PropertyListUID { quint64(uid.toLongLong()) }));
        }
        // Comes after the UID test, the one way out for a dictionary opened at the limit.
        if (frame.mustBeUID)
            return failTooDeep();
        return deliver(frame.map);
    }

    bool parse()
    {
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                if (!startElement())
                    return false;
                break;
            case QXmlStreamReader::EndElement:
                if (!endElement())
                    return false;
                break;
            case QXmlStreamReader::Characters:
                // Indentation between elements arrives as whitespace and is ignored. Text inside
                // leaves does not reach this case, as leafText() has consumed it.
                if (!m_xml.isWhitespace())
                    return fail(QStringLiteral("Unexpected text outside a value."));
                break;
            case QXmlStreamReader::DTD:
                // Property lists use only the predefined entities; declared ones are refused so
                // that no document can expand itself or point outside itself.
                if (!m_xml.entityDeclarations().isEmpty())
                    return fail(QStringLiteral("Entity declarations are not allowed."));
                break;
            case QXmlStreamReader::EntityReference:
                return fail(QStringLiteral("Unresolved entity reference."));
            case QXmlStreamReader::Invalid:
                return false;
            // Comments, processing instructions and the document's start and end carry no value.
            default:
                break;
            }
        }
        if (m_xml.hasError())
            return false;
        // Reached by a well-formed document without content, such as an empty "plist" element. An
        // empty string or container is a valid root and passes.
        if (!m_root.isValid())
            return fail(QStringLiteral("The property list holds no value."));
        return true;
    }

    QXmlStreamReader m_xml;
    std::vector<Frame> m_stack;
    QVariant m_root;
    // Stays set after the end tag, so a second or nested "plist" is refused.
    bool m_sawPlist = false;
    // Counts leaves and closed containers over the whole document; keys do not pass through
    // deliver() and are left out.
    quint64 m_values = 0;
    QString m_failure;
};

} // namespace

QVariant readXML(const QByteArray &data, Error *error)
{
    return XMLReader(data).read(error);
}

QByteArray writeXML(const QVariant &value, Error *error)
{
    return XMLWriter().write(value, error);
}

} // namespace Platform::PropertyListCodec
