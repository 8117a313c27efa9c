#include "Platform/XML/XMLEventParser.h"

#include "Platform/FileSystem/FileSystem.h"
#include "Platform/XML/XMLSchema.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QStringDecoder>

#include <libxml/SAX2.h>
#include <libxml/dict.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

// The generic handler below is set per thread, which libxml2 does only when built for threads.
#ifndef LIBXML_THREAD_ENABLED
#error "libxml2 without thread support: its generic error handler would be shared by threads"
#endif

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

constexpr qsizetype xmlEventBlockSize = 1024 * 1024;

QString xmlEventQualifiedName(const xmlChar *prefix, const xmlChar *localName)
{
    const char *local = reinterpret_cast<const char *>(localName);
    if (!prefix)
        return QString::fromUtf8(local);
    return QString::fromUtf8(reinterpret_cast<const char *>(prefix)) + u':'
        + QString::fromUtf8(local);
}

// Without entity substitution libxml2 hands an "&" of an attribute value (written "&amp;" or
// "&#38;") on as the five characters "&#38;", to be parsed again by a tree builder; every "&"
// of such a value starts one of them.
QString xmlEventAttributeValue(const xmlChar *begin, const xmlChar *end)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(begin), end - begin);
    if (!bytes.contains('&'))
        return QString::fromUtf8(bytes);
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        decoded.append(bytes[i]);
        if (bytes[i] == '&' && bytes.sliced(i).startsWith("&#38;"))
            i += 4;
    }
    return QString::fromUtf8(decoded);
}

// libxml2 reports some failures (of its encoders above all) without the parser's context, to
// the thread's generic handler, which prints them: while a chunk is parsed that handler keeps
// them instead (the first line, for the parser's own error, which has no message of its own
// then), and the caller's is restored afterwards.
class XMLEventQuietGenericErrors
{
public:
    explicit XMLEventQuietGenericErrors(QByteArray &kept)
        : m_function(xmlGenericError)
        , m_context(xmlGenericErrorContext)
    {
        xmlSetGenericErrorFunc(&kept, &XMLEventQuietGenericErrors::keep);
    }
    ~XMLEventQuietGenericErrors() { xmlSetGenericErrorFunc(m_context, m_function); }
    XMLEventQuietGenericErrors(const XMLEventQuietGenericErrors &) = delete;
    XMLEventQuietGenericErrors &operator=(const XMLEventQuietGenericErrors &) = delete;

private:
    static void keep(void *context, const char *format, ...)
    {
        QByteArray &kept = *static_cast<QByteArray *>(context);
        if (kept.contains('\n') || kept.size() >= 512)
            return;
        char piece[512];
        va_list arguments;
        va_start(arguments, format);
        const int n = std::vsnprintf(piece, sizeof piece, format, arguments);
        va_end(arguments);
        if (n > 0)
            kept.append(piece, std::min<qsizetype>(n, qsizetype(sizeof piece) - 1));
    }

    xmlGenericErrorFunc m_function;
    void *m_context;
};

} // namespace

bool XMLAttributes::contains(QStringView name) const
{
    for (const Attribute &attribute : m_list)
        if (attribute.first == name)
            return true;
    return false;
}

QString XMLAttributes::value(QStringView name) const
{
    for (const Attribute &attribute : m_list)
        if (attribute.first == name)
            return attribute.second;
    return {};
}

XMLEventHandler::~XMLEventHandler() = default;

void XMLEventHandler::startElement(XMLEventParser &, const QString &, const XMLAttributes &) { }

void XMLEventHandler::endElement(XMLEventParser &, const QString &) { }

void XMLEventHandler::characters(XMLEventParser &, QStringView) { }

class XMLEventParserPrivate
{
public:
    XMLEventParser *q = nullptr;
    XMLEventHandler *handler = nullptr;
    XMLEventParserLimits limits;
    xmlSAXHandler sax {};
    xmlParserCtxtPtr context = nullptr;
    QByteArray pending; // the first bytes, until there are enough to tell the encoding
    qint64 fed = 0;
    int depth = 0;
    bool stopped = false;
    bool finished = false;
    Error failure; // the first failure, kept for every later call
    // libxml2's first error, as its structured handler reported it.
    int libraryCode = 0;
    QString libraryMessage;
    int libraryLine = 0;
    int libraryColumn = 0;
    // What libxml2 said without the context while a chunk was parsed.
    QByteArray genericMessage;
    // Element and attribute names as texts, by the parser's own interned spellings: a document
    // names few, each many times over.
    QHash<std::pair<const xmlChar *, const xmlChar *>, QString> names;
    QString uncachedName;
    // The names met last, looked at before the table: most documents repeat a handful.
    struct RecentName
    {
        const xmlChar *prefix = nullptr;
        const xmlChar *localName = nullptr;
        const QString *text = nullptr; // in names; emptied whenever names grows
    };
    std::array<RecentName, 8> recentNames {};
    size_t nextRecentName = 0;
    // The attributes and the text handed on, kept from event to event so that their storage is
    // reused: a document of many small elements makes no allocation per event.
    XMLAttributes attributes;
    // Values of attributes that went with a shorter list, kept for the next longer one.
    QList<QString> spareValues;
    QString text;
    QStringDecoder decoder { QStringDecoder::Utf8, QStringDecoder::Flag::Stateless };

    // \a bytes (UTF-8, as libxml2 checked it) into \a target; an empty text is empty, not null.
    void decodeInto(QString &target, const char *bytes, qsizetype length)
    {
        if (length == 0) {
            target = u""_s;
            return;
        }
        target.resize(length);
        // Most texts of a document are ASCII: widened here, the decoder takes the rest from
        // the first byte that is not (the start of a character).
        char16_t *out = reinterpret_cast<char16_t *>(target.data());
        qsizetype ascii = 0;
        while (ascii < length && uchar(bytes[ascii]) < 0x80) {
            out[ascii] = char16_t(uchar(bytes[ascii]));
            ++ascii;
        }
        if (ascii == length)
            return;
        const QChar *end = decoder.appendToBuffer(target.data() + ascii,
                                                  QByteArrayView(bytes + ascii, length - ascii));
        target.resize(end - target.constData());
    }

    void attributeValueInto(QString &target, const xmlChar *begin, const xmlChar *end)
    {
        const char *bytes = reinterpret_cast<const char *>(begin);
        if (std::memchr(bytes, '&', size_t(end - begin)))
            target = xmlEventAttributeValue(begin, end);
        else
            decodeInto(target, bytes, end - begin);
    }

    // The text stays valid until the next call.
    const QString &name(const xmlChar *prefix, const xmlChar *localName)
    {
        for (const RecentName &recent : recentNames)
            if (recent.text && recent.localName == localName && recent.prefix == prefix)
                return *recent.text;
        const auto key = std::make_pair(prefix, localName);
        if (const auto known = names.constFind(key); known != names.cend()) {
            recentNames[nextRecentName++ % recentNames.size()] = { prefix, localName, &*known };
            return *known;
        }
        // Only spellings the parser keeps for its lifetime stand for one name.
        if (names.size() < 4096 && context && xmlDictOwns(context->dict, localName) == 1
            && (!prefix || xmlDictOwns(context->dict, prefix) == 1)) {
            // Growing the table may move its texts.
            recentNames.fill(RecentName {});
            return *names.insert(key, xmlEventQualifiedName(prefix, localName));
        }
        uncachedName = xmlEventQualifiedName(prefix, localName);
        return uncachedName;
    }

    static XMLEventParserPrivate *of(void *context)
    {
        return static_cast<XMLEventParserPrivate *>(context);
    }

    int line() const { return context ? xmlSAX2GetLineNumber(context) : 0; }
    int column() const { return context ? xmlSAX2GetColumnNumber(context) : 0; }

    Error make(qint64 code, const QString &description, int atLine, int atColumn,
               std::optional<XMLEventParserStop> reason = std::nullopt) const
    {
        QVariantMap info { { XMLLineErrorKey, atLine }, { XMLColumnErrorKey, atColumn } };
        if (reason)
            info.insert(XMLStopReasonErrorKey, int(*reason));
        return Error::make(XMLEventParserErrorDomain, code, description, info);
    }

    void stop(XMLEventParserStop reason, const QString &description, const Error &underlying = {})
    {
        if (stopped)
            return;
        stopped = true;
        Error error = make(XMLEventParserStoppedError, description, line(), column(), reason);
        if (underlying)
            error = error.withUnderlyingError(underlying);
        failure = error;
        if (context)
            xmlStopParser(context);
    }

    static void onStartElement(void *ctx, const xmlChar *localName, const xmlChar *prefix,
                               const xmlChar *, int, const xmlChar **, int attributeCount, int,
                               const xmlChar **attributes)
    {
        XMLEventParserPrivate *self = of(ctx);
        if (self->stopped)
            return;
        if (self->depth >= self->limits.maximumDepth) {
            self->stop(XMLEventParserStop::TooDeep,
                       u"The XML nests elements more than %1 deep (line %2)."_s
                           .arg(self->limits.maximumDepth)
                           .arg(self->line()));
            return;
        }
        if (attributeCount > self->limits.maximumAttributes) {
            self->stop(XMLEventParserStop::TooManyAttributes,
                       u"An element of the XML has more than %1 attributes (line %2)."_s
                           .arg(self->limits.maximumAttributes)
                           .arg(self->line()));
            return;
        }
        ++self->depth;
        QList<XMLAttributes::Attribute> &list = self->attributes.m_list;
        // Elements with and without attributes alternate: the values keep their storage.
        for (qsizetype i = attributeCount; i < list.size(); ++i)
            self->spareValues.append(std::move(list[i].second));
        const qsizetype had = std::min<qsizetype>(list.size(), attributeCount);
        list.resize(attributeCount);
        for (qsizetype i = had; i < attributeCount && !self->spareValues.isEmpty(); ++i)
            list[i].second = self->spareValues.takeLast();
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar **attribute = attributes + 5 * i;
            XMLAttributes::Attribute &kept = list[i];
            kept.first = self->name(attribute[1], attribute[0]);
            self->attributeValueInto(kept.second, attribute[3], attribute[4]);
        }
        self->handler->startElement(*self->q, self->name(prefix, localName), self->attributes);
    }

    static void onEndElement(void *ctx, const xmlChar *localName, const xmlChar *prefix,
                             const xmlChar *)
    {
        XMLEventParserPrivate *self = of(ctx);
        if (self->stopped)
            return;
        --self->depth;
        self->handler->endElement(*self->q, self->name(prefix, localName));
    }

    static void onCharacters(void *ctx, const xmlChar *text, int length)
    {
        XMLEventParserPrivate *self = of(ctx);
        if (self->stopped)
            return;
        self->decodeInto(self->text, reinterpret_cast<const char *>(text), length);
        self->handler->characters(*self->q, self->text);
    }

    // Called where "<!DOCTYPE" has been read, before its declarations: none is ever read.
    static void onInternalSubset(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *)
    {
        XMLEventParserPrivate *self = of(ctx);
        self->stop(XMLEventParserStop::DocumentType,
                   u"The XML has a document type declaration (line %1), which is not read."_s.arg(
                       self->line()));
    }

    static void onError(void *ctx, xmlErrorPtr error)
    {
        XMLEventParserPrivate *self = of(ctx);
        if (!error || error->level < XML_ERR_FATAL || self->libraryCode != 0)
            return;
        self->libraryCode = error->code;
        self->libraryMessage = QString::fromUtf8(error->message ? error->message : "").trimmed();
        self->libraryLine = error->line;
        self->libraryColumn = error->int2;
    }

    bool create()
    {
        Platform::XML::initializeParser();
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = onStartElement;
        sax.endElementNs = onEndElement;
        sax.characters = onCharacters;
        sax.cdataBlock = onCharacters;
        sax.ignorableWhitespace = onCharacters;
        sax.internalSubset = onInternalSubset;
        sax.serror = onError;
        context = xmlCreatePushParserCtxt(&sax, this, pending.constData(), int(pending.size()),
                                          nullptr);
        pending.clear();
        if (!context)
            return false;
        int options = XML_PARSE_NONET;
        if (limits.ignoreDeclaredEncoding)
            options |= XML_PARSE_IGNORE_ENC;
        xmlCtxtUseOptions(context, options);
        // Whatever libxml2's process-wide defaults were set to by another of its users.
        context->replaceEntities = 0;
        context->loadsubset = 0;
        context->validate = 0;
        return true;
    }

    // The failure after libxml2 answered \a rc.
    bool failed(int rc)
    {
        if (stopped || failure)
            return false;
        int code = libraryCode ? libraryCode : rc;
        if (code == 0 && context)
            code = context->errNo;
        QString message = libraryMessage;
        if (message.isEmpty()) {
            const QByteArray line = genericMessage.left(genericMessage.indexOf('\n'));
            message = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
        }
        if (message.isEmpty())
            message = u"not well-formed"_s;
        const int atLine = libraryCode ? libraryLine : line();
        const int atColumn = libraryCode ? libraryColumn : column();
        failure = make(
            code ? code : XML_ERR_INTERNAL_ERROR,
            u"The XML cannot be read at line %1, column %2: %3."_s.arg(atLine).arg(atColumn).arg(
                message),
            atLine, atColumn);
        stopped = true;
        return false;
    }

    bool push(const char *bytes, qsizetype length, bool terminate)
    {
        const XMLEventQuietGenericErrors quiet(genericMessage);
        if (!context) {
            // libxml2 tells the encoding from the first four bytes it is given.
            const qsizetype take = std::min<qsizetype>(length, 4 - pending.size());
            pending.append(bytes, take);
            bytes += take;
            length -= take;
            if (pending.size() < 4 && !terminate)
                return true;
            if (!create()) {
                failure = make(XML_ERR_NO_MEMORY, u"The XML parser cannot be created."_s, 0, 0);
                stopped = true;
                return false;
            }
        }
        do {
            const int chunk = int(std::min<qsizetype>(length, xmlEventBlockSize));
            const int rc = xmlParseChunk(context, bytes, chunk, terminate && chunk == length);
            if (stopped)
                return false;
            if (rc != 0 || (terminate && chunk == length && !context->wellFormed))
                return failed(rc);
            bytes += chunk;
            length -= chunk;
        } while (length > 0);
        return true;
    }
};

XMLEventParser::XMLEventParser(XMLEventHandler &handler, const Limits &limits)
    : d(std::make_unique<XMLEventParserPrivate>())
{
    d->q = this;
    d->handler = &handler;
    d->limits = limits;
}

XMLEventParser::~XMLEventParser()
{
    if (d->context)
        xmlFreeParserCtxt(d->context);
}

bool XMLEventParser::feed(QByteArrayView bytes, Error *error)
{
    if (!d->stopped && !d->finished) {
        d->fed += bytes.size();
        if (d->limits.maximumInputBytes >= 0 && d->fed > d->limits.maximumInputBytes)
            d->stop(XMLEventParserStop::TooLarge,
                    u"The XML is larger than %1 bytes."_s.arg(d->limits.maximumInputBytes));
        else if (d->push(bytes.data(), bytes.size(), false))
            return true;
    }
    if (d->finished && !d->failure)
        return setError(error,
                        d->make(XML_ERR_INTERNAL_ERROR, u"The XML has ended already."_s, d->line(),
                                d->column()));
    return setError(error, d->failure);
}

bool XMLEventParser::finish(Error *error)
{
    if (!d->stopped && !d->finished) {
        d->finished = true;
        if (d->fed == 0) {
            // libxml2's push parser names this "extra content".
            d->stopped = true;
            d->failure
                = d->make(XML_ERR_DOCUMENT_EMPTY,
                          u"The XML cannot be read at line 1, column 1: it is empty."_s, 1, 1);
            return setError(error, d->failure);
        }
        if (d->push(nullptr, 0, true))
            return true;
    }
    if (!d->failure)
        return true; // finished before
    return setError(error, d->failure);
}

bool XMLEventParser::parse(QByteArrayView document, Error *error)
{
    return feed(document, error) && finish(error);
}

bool XMLEventParser::parse(QIODevice &device, Error *error)
{
    QByteArray block(xmlEventBlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = device.read(block.data(), block.size());
        if (n < 0)
            return setError(error,
                            Error::make(CocoaErrorDomain, FileReadUnknownError,
                                        u"The XML cannot be read: %1"_s.arg(device.errorString())));
        if (n == 0)
            break;
        if (!feed(QByteArrayView(block.constData(), n), error))
            return false;
    }
    return finish(error);
}

bool XMLEventParser::parseFile(const QString &path, Error *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return setError(error, FileSystem::fileError(errno, path, FileSystem::Access::Read));
    QByteArray block(xmlEventBlockSize, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), size_t(block.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = setError(error, FileSystem::fileError(errno, path, FileSystem::Access::Read));
            break;
        }
        if (n == 0 || !(ok = feed(QByteArrayView(block.constData(), n), error)))
            break;
    }
    ::close(fd);
    return ok && finish(error);
}

void XMLEventParser::abort(const Error &reason)
{
    d->stop(XMLEventParserStop::Handler, u"The XML's reader stopped at line %1."_s.arg(d->line()),
            reason);
}

bool XMLEventParser::isStopped() const
{
    return d->stopped;
}

int XMLEventParser::lineNumber() const
{
    return d->line();
}

int XMLEventParser::columnNumber() const
{
    return d->column();
}

int XMLEventParser::depth() const
{
    return d->depth;
}

} // namespace Platform
