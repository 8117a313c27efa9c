#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <utility>

class QIODevice;

namespace Platform {

class XMLEventParser;
class XMLEventParserPrivate;

// The domain of the parser's errors: libxml2's codes for what the XML itself does wrong, 512
// (XMLEventParserStoppedError) when the parser or its handler stopped it.
inline const QString XMLEventParserErrorDomain = QStringLiteral("XMLEventParserErrorDomain");
constexpr qint64 XMLEventParserStoppedError = 512;
// User-info keys: the line and column of the failure (int), and for code 512 why it stopped
// (an XMLEventParserStop, int).
inline const QString XMLLineErrorKey = QStringLiteral("XMLLine");
inline const QString XMLColumnErrorKey = QStringLiteral("XMLColumn");
inline const QString XMLStopReasonErrorKey = QStringLiteral("XMLStopReason");

enum class XMLEventParserStop : int {
    Handler = 1, // the handler called abort()
    DocumentType, // a document type declaration: never read
    TooDeep,
    TooManyAttributes,
    TooLarge, // more input than maximumInputBytes
};

struct XMLEventParserLimits
{
    int maximumDepth = 4096;
    int maximumAttributes = 256;
    // The bytes fed in all; -1: no bound (libxml2's own bounds per name and value stay).
    qint64 maximumInputBytes = -1;
    // Takes the input as UTF-8 (or as its byte-order mark says) whatever its declaration names.
    bool ignoreDeclaredEncoding = false;
};

// The attributes of one element, in document order, with qualified names.
class XMLAttributes
{
public:
    using Attribute = std::pair<QString, QString>;

    const QList<Attribute> &list() const { return m_list; }
    qsizetype size() const { return m_list.size(); }
    bool isEmpty() const { return m_list.isEmpty(); }
    bool contains(QStringView name) const;
    // The value, or a null string when the element has no such attribute.
    QString value(QStringView name) const;

private:
    friend class XMLEventParserPrivate;
    QList<Attribute> m_list;
};

// What a parse reports. Every callback may call parser.abort(): nothing is reported after it.
class XMLEventHandler
{
public:
    virtual ~XMLEventHandler();
    // \a name is the qualified name as written ("prefix:local" or "local").
    virtual void startElement(XMLEventParser &parser, const QString &name,
                              const XMLAttributes &attributes);
    virtual void endElement(XMLEventParser &parser, const QString &name);
    // Text and CDATA, in pieces of any size.
    virtual void characters(XMLEventParser &parser, QStringView text);
};

/*!
    \brief An event-driven XML parser for input of outside origin (libxml2's SAX2 push parser).

        Handler handler;
        Platform::XMLEventParser parser(handler);
        if (!parser.parseFile(path, &error)) ...   // or feed() … finish()

    Nothing the document names is fetched or expanded: no DTD is loaded, no entity is
    substituted, no network is used (XML_PARSE_NONET, never NOENT, DTDLOAD or HUGE, so libxml2's
    own bounds per name and value hold). A document type declaration stops the parse where it
    begins, before any of its declarations is read: a document that needs one is refused, and
    the entities it could declare never exist. The depth, the attributes of an element and the
    input are bounded (XMLEventParserLimits). Errors carry the line and column and say where.

    lineNumber() and columnNumber() tell where the parser is, also inside a callback.

    \note One parser per thread; a parser parses one document.
*/
class XMLEventParser
{
public:
    using Limits = XMLEventParserLimits;

    explicit XMLEventParser(XMLEventHandler &handler, const Limits &limits = {});
    ~XMLEventParser();
    XMLEventParser(const XMLEventParser &) = delete;
    XMLEventParser &operator=(const XMLEventParser &) = delete;

    // The next piece of the document, of any size; false once the parse failed or stopped.
    bool feed(QByteArrayView bytes, Error *error = nullptr);
    // The end of the document: false when it is not a complete document.
    bool finish(Error *error = nullptr);
    // The whole document: from memory, from a device read in 1 MiB blocks, from a file.
    bool parse(QByteArrayView document, Error *error = nullptr);
    bool parse(QIODevice &device, Error *error = nullptr);
    bool parseFile(const QString &path, Error *error = nullptr);

    // From a callback: ends the parse; it fails with code 512, \a reason as its underlying
    // error when given.
    void abort(const Error &reason = {});
    bool isStopped() const;

    int lineNumber() const;
    int columnNumber() const;
    int depth() const;

private:
    std::unique_ptr<XMLEventParserPrivate> d;
};

} // namespace Platform
