#include "Platform/XML/XMLSchema.h"

#include "Platform/XML/XMLDocument.h"
#include "Platform/XML/XMLIdentityConstraints_p.h"
#include "Platform/XML/XSLTransform.h"

#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

// What a document is read in: small enough for any size of document, large enough for speed.
constexpr qint64 xmlSchemaReadBlockSize = 64 * 1024;
// Schemas and documents: no network, never DTDs loaded or entities substituted.
constexpr int xmlSchemaParserOptions = XML_PARSE_NONET;

// The problems that libxml2 reports during one compilation or validation.
struct XMLSchemaProblems
{
    QString firstMessage;
    int firstLine = 0;
    int count = 0;
    // Whether a problem came from the parser (not well-formed) rather than from the schema.
    bool parseProblem = false;
    // The parser of a streaming validation: the validator reports no lines of its own, the
    // parser knows where it is when the validator speaks.
    xmlParserCtxtPtr parser = nullptr;
    // The first few problems, each "line: message".
    QStringList messages;
    static constexpr qsizetype keptMessages = 5;

    void add(const xmlError *problem)
    {
        if (!problem || problem->level == XML_ERR_WARNING)
            return;
        if (messages.size() < keptMessages) {
            int line = problem->line;
            if (line <= 0 && problem->node)
                line = int(xmlGetLineNo(static_cast<xmlNodePtr>(problem->node)));
            if (line <= 0 && parser && parser->input)
                line = parser->input->line;
            messages.append(u"%1: %2"_s.arg(line).arg(
                QString::fromUtf8(problem->message ? problem->message : "").trimmed()));
        }
        const bool fromParser = problem->domain != XML_FROM_SCHEMASV
            && problem->domain != XML_FROM_SCHEMASP && problem->domain != XML_FROM_VALID;
        if (fromParser && !parseProblem) {
            // The first parse error is the one that tells, whatever the schema said before it.
            parseProblem = true;
            firstMessage.clear();
        }
        if (firstMessage.isEmpty() && (fromParser || !parseProblem)) {
            firstMessage = QString::fromUtf8(problem->message ? problem->message : "").trimmed();
            firstLine = problem->line;
            if (firstLine <= 0 && parser && parser->input)
                firstLine = parser->input->line;
        }
        ++count;
    }

    // A problem of the identity constraints, which are checked beside libxml2's validator.
    void addValidity(const QString &message, int line)
    {
        if (messages.size() < keptMessages)
            messages.append(u"%1: %2"_s.arg(line).arg(message));
        if (firstMessage.isEmpty() && !parseProblem) {
            firstMessage = message;
            firstLine = line;
        }
        ++count;
    }
};

// The device a validation pulls its document from, and what became of reading it.
struct XMLSchemaDeviceInput
{
    QIODevice *device;
    bool failed = false;
    bool sawBytes = false;
};

int xmlSchemaReadDevice(void *context, char *buffer, int length)
{
    auto *input = static_cast<XMLSchemaDeviceInput *>(context);
    const qint64 n = input->device->read(buffer, qMin<qint64>(length, xmlSchemaReadBlockSize));
    if (n < 0) {
        input->failed = true;
        return -1;
    }
    if (n > 0)
        input->sawBytes = true;
    return int(n);
}

void xmlSchemaCollectProblem(void *context, xmlErrorPtr problem)
{
    static_cast<XMLSchemaProblems *>(context)->add(problem);
}

// What the parser's element events reach besides the validator: the identity check.
struct XMLSchemaIdentityHook
{
    detail::XMLIdentityCheck *check;
    xmlParserCtxtPtr parser = nullptr;
};

void xmlSchemaIdentityStart(void *context, const xmlChar *localName, const xmlChar *,
                            const xmlChar *uri, int, const xmlChar **, int attributeCount, int,
                            const xmlChar **attributes)
{
    auto *hook = static_cast<XMLSchemaIdentityHook *>(context);
    hook->check->startElement(localName, uri, attributeCount, attributes,
                              hook->parser && hook->parser->input ? hook->parser->input->line : 0);
}

void xmlSchemaIdentityEnd(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
{
    static_cast<XMLSchemaIdentityHook *>(context)->check->endElement();
}

// Feeds the elements of a parsed document to \a check in document order.
void xmlSchemaIdentityWalk(xmlNodePtr root, detail::XMLIdentityCheck &check)
{
    std::vector<const xmlChar *> attributes;
    std::vector<xmlChar *> values;
    xmlNodePtr node = root;
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            attributes.clear();
            for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
                xmlChar *value = xmlNodeListGetString(node->doc, attribute->children, 1);
                if (!value)
                    value = xmlStrdup(BAD_CAST "");
                values.push_back(value);
                attributes.insert(attributes.end(),
                                  { attribute->name, nullptr,
                                    attribute->ns ? attribute->ns->href : nullptr, value,
                                    value + xmlStrlen(value) });
            }
            check.startElement(node->name, node->ns ? node->ns->href : nullptr,
                               int(attributes.size() / 5), attributes.data(),
                               int(xmlGetLineNo(node)));
            for (xmlChar *value : values)
                xmlFree(value);
            values.clear();
            if (node->children) {
                node = node->children;
                continue;
            }
            check.endElement();
        }
        // Up to the next sibling, closing the elements left on the way.
        while (node && node != root && !node->next) {
            node = node->parent;
            if (node && node->type == XML_ELEMENT_NODE)
                check.endElement();
        }
        if (!node || node == root)
            break;
        node = node->next;
    }
    check.flush();
}

// Routes libxml2's thread-wide error reports of one scope into \a problems.
class XMLSchemaErrorScope
{
public:
    explicit XMLSchemaErrorScope(XMLSchemaProblems *problems)
    {
        xmlSetStructuredErrorFunc(problems, xmlSchemaCollectProblem);
    }
    ~XMLSchemaErrorScope() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    XMLSchemaErrorScope(const XMLSchemaErrorScope &) = delete;
    XMLSchemaErrorScope &operator=(const XMLSchemaErrorScope &) = delete;
};

Error xmlSchemaProblemError(qint64 code, const QString &description,
                            const XMLSchemaProblems &problems)
{
    return Error::make(XMLErrorDomain, code, description,
                       { { XMLErrorMessageKey, problems.firstMessage },
                         { XMLErrorLineKey, problems.firstLine },
                         { XMLErrorCountKey, problems.count },
                         { XMLErrorMessagesKey, problems.messages } });
}

// Opens \a path for reading, with the file layer's error when it cannot.
bool xmlSchemaOpenFile(QFile &file, const QString &path, Error *error)
{
    errno = 0;
    if (file.open(QIODevice::ReadOnly))
        return true;
    const int failure = errno != 0 ? errno : (QFile::exists(path) ? EACCES : ENOENT);
    return setError(error, FileSystem::fileError(failure, path, FileSystem::Access::Read));
}

// A file whose reads fail once \a stop is set: a validation reading it ends at its next block.
class XMLSchemaStoppableFile : public QFile
{
public:
    XMLSchemaStoppableFile(const QString &path, const std::atomic<bool> &stop)
        : QFile(path)
        , m_stop(stop)
    { }

protected:
    qint64 readData(char *data, qint64 length) override
    {
        if (m_stop.load()) {
            setErrorString(u"The validation was cancelled."_s);
            return -1;
        }
        return QFile::readData(data, length);
    }

private:
    const std::atomic<bool> &m_stop;
};

// What a validation on a thread of its own shares with its caller; the last of the two to let
// go frees it.
struct XMLSchemaBackgroundRun
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool valid = false;
    Error error;
    std::atomic<bool> stop { false };
};

// libxml2 once per process, before the first thread that uses it (on the main thread when the
// application object is made; every entry here calls it as well).
void xmlSchemaStartUp()
{
    XML::initializeParser();
}
Q_COREAPP_STARTUP_FUNCTION(xmlSchemaStartUp)

} // namespace

namespace XML {

void initializeParser()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        detail::initializeTransforms();
    });
}

} // namespace XML

class XMLSchemaPrivate
{
public:
    QString label;
    xmlSchemaPtr schema = nullptr;
    // The identity constraints that are checked beside the validator, taken out of the
    // schema that it compiled; null when libxml2 checks them itself.
    std::shared_ptr<const detail::XMLIdentityConstraints> constraints;

    ~XMLSchemaPrivate()
    {
        if (schema)
            xmlSchemaFree(schema);
    }
};

XMLSchema::XMLSchema(std::unique_ptr<XMLSchemaPrivate> data)
    : d(std::move(data))
{ }

XMLSchema::~XMLSchema() = default;

QString XMLSchema::label() const
{
    return d->label;
}

namespace {

xmlSchemaPtr xmlSchemaCompile(const QByteArray &bytes, XMLSchemaProblems *problems)
{
    const XMLSchemaErrorScope scope(problems);
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewMemParserCtxt(bytes.constData(), int(bytes.size()));
    if (!parser)
        return nullptr;
    xmlSchemaSetParserStructuredErrors(parser, xmlSchemaCollectProblem, problems);
    xmlSchemaPtr compiled = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    return compiled;
}

} // namespace

std::shared_ptr<const XMLSchema> XMLSchema::fromData(const QByteArray &bytes, const QString &label,
                                                     Error *error)
{
    XML::initializeParser();
    // The whole schema is compiled first: it tells whether the schema is usable, with its own
    // lines, its identity constraints included.
    XMLSchemaProblems problems;
    xmlSchemaPtr compiled = xmlSchemaCompile(bytes, &problems);
    if (!compiled) {
        if (problems.firstMessage.isEmpty())
            problems.firstMessage = u"The bytes are not an XML Schema."_s;
        setError(error,
                 xmlSchemaProblemError(
                     XMLSchemaUnusableError,
                     u"The XML schema %1 cannot be used: line %2: %3"_s.arg(
                         label, QString::number(problems.firstLine), problems.firstMessage),
                     problems));
        return nullptr;
    }
    auto data = std::make_unique<XMLSchemaPrivate>();
    data->label = label;
    data->schema = compiled;
    // The validator then works with the schema without the identity constraints that are
    // checked beside it, in far less memory.
    QByteArray stripped;
    if (auto constraints = detail::XMLIdentityConstraints::from(bytes, &stripped)) {
        XMLSchemaProblems strippedProblems;
        if (xmlSchemaPtr rest = xmlSchemaCompile(stripped, &strippedProblems)) {
            xmlSchemaFree(compiled);
            data->schema = rest;
            data->constraints = std::move(constraints);
        }
    }
    return std::shared_ptr<const XMLSchema>(new XMLSchema(std::move(data)));
}

std::shared_ptr<const XMLSchema> XMLSchema::forResource(const QString &name, const QString &type,
                                                        Error *error)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const XMLSchema>> compiled;
    const QString path = Bundle::mainBundle().pathForResource(name, type);
    if (path.isEmpty()) {
        setError(error,
                 Error::make(CocoaErrorDomain, FileReadNoSuchFileError,
                             u"The XML schema %1.%2 is not among the program's resources."_s.arg(
                                 name, type)));
        return nullptr;
    }
    // Compiling under the lock: two first requests must not compile one schema twice, and a
    // schema compiles in milliseconds.
    const QMutexLocker locker(&mutex);
    if (const auto found = compiled.constFind(path); found != compiled.constEnd())
        return found.value();
    QFile file(path);
    if (!xmlSchemaOpenFile(file, path, error))
        return nullptr;
    const QByteArray bytes = file.readAll();
    auto schema = fromData(bytes, path, error);
    if (schema)
        compiled.insert(path, schema);
    return schema;
}

bool XMLSchema::validateFile(const QString &path, Error *error) const
{
    QFile file(path);
    if (!xmlSchemaOpenFile(file, path, error))
        return false;
    return validateStream(&file, path, error);
}

bool XMLSchema::validateFileUnlessCancelled(const std::shared_ptr<const XMLSchema> &schema,
                                            const QString &path,
                                            const std::function<bool()> &cancelled, Error *error)
{
    if (!schema)
        return setError(error,
                        Error::make(XMLErrorDomain, XMLSchemaUnusableError,
                                    u"No schema to validate %1 against."_s.arg(path)));
    if (!cancelled)
        return schema->validateFile(path, error);
    return XMLValidationRun::start(schema, path)->wait(cancelled, error);
}

class XMLValidationRunPrivate
{
public:
    std::shared_ptr<XMLSchemaBackgroundRun> run = std::make_shared<XMLSchemaBackgroundRun>();
    std::thread worker;
};

std::unique_ptr<XMLValidationRun> XMLValidationRun::start(std::shared_ptr<const XMLSchema> schema,
                                                          const QString &path)
{
    TAVREL_PARAMETER_ASSERT(schema != nullptr);
    XML::initializeParser();
    std::unique_ptr<XMLValidationRun> started(new XMLValidationRun);
    XMLValidationRunPrivate &d = *started->d;
    d.worker = std::thread([schema = std::move(schema), path, run = d.run] {
        XMLSchemaStoppableFile file(path, run->stop);
        Error found;
        const bool valid
            = xmlSchemaOpenFile(file, path, &found) && schema->validateStream(&file, path, &found);
        const std::lock_guard<std::mutex> lock(run->mutex);
        run->valid = valid;
        run->error = found;
        run->done = true;
        run->finished.notify_all();
    });
    return started;
}

XMLValidationRun::XMLValidationRun()
    : d(std::make_unique<XMLValidationRunPrivate>())
{ }

XMLValidationRun::~XMLValidationRun()
{
    if (!d->worker.joinable())
        return;
    d->run->stop = true;
    d->worker.detach();
}

bool XMLValidationRun::wait(const std::function<bool()> &cancelled, Error *error)
{
    TAVREL_ASSERT(d->worker.joinable(), u"A validation run is waited for once"_s);
    XMLSchemaBackgroundRun &run = *d->run;
    std::unique_lock<std::mutex> lock(run.mutex);
    for (;;) {
        if (cancelled && cancelled()) {
            run.stop = true;
            lock.unlock();
            d->worker.detach();
            return setError(error, Error::userCancelled());
        }
        if (run.finished.wait_for(lock, std::chrono::milliseconds(5), [&run] { return run.done; }))
            break;
    }
    const bool valid = run.valid;
    const Error found = run.error;
    lock.unlock();
    d->worker.join();
    if (!valid)
        return setError(error, found);
    return true;
}

bool XMLSchema::validateData(const QByteArray &bytes, const QString &label, Error *error) const
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return validateStream(&buffer, label, error);
}

bool XMLSchema::validateStream(QIODevice *device, const QString &label, Error *error) const
{
    XML::initializeParser();
    XMLSchemaProblems problems;
    bool readFailed = false;
    bool valid = false;
    {
        const XMLSchemaErrorScope scope(&problems);
        xmlSchemaValidCtxtPtr validation = xmlSchemaNewValidCtxt(d->schema);
        if (!validation)
            return setError(error,
                            Error::make(XMLErrorDomain, XMLSchemaUnusableError,
                                        u"No validation context for %1."_s.arg(d->label)));
        xmlSchemaSetValidStructuredErrors(validation, xmlSchemaCollectProblem, &problems);
        // The parser reads the document block by block; the schema's validator rides on its
        // SAX events (libxml2's streaming validation). The parser gets a handler with no
        // callbacks of its own: the default one would build the whole document as a tree
        // beside the validator. Without them no entity is declared either, as in libxml2's
        // own stream validation, so a document's entity references are errors.
        const QByteArray fileName = label.toUtf8();
        xmlSAXHandler handler {};
        handler.initialized = XML_SAX2_MAGIC;
        // The identity constraints taken out of the schema see the elements before the
        // validator does.
        std::optional<detail::XMLIdentityCheck> identity;
        XMLSchemaIdentityHook hook { nullptr };
        if (d->constraints) {
            identity.emplace(*d->constraints, [&problems](const QString &message, int line) {
                problems.addValidity(message, line);
            });
            hook.check = &*identity;
            handler.startElementNs = xmlSchemaIdentityStart;
            handler.endElementNs = xmlSchemaIdentityEnd;
        }
        // The parser pulls the document from the device block by block (libxml2's push
        // parser rescans its buffer at every chunk boundary and is markedly slower).
        XMLSchemaDeviceInput input { device };
        xmlParserCtxtPtr parser
            = xmlCreateIOParserCtxt(&handler, identity ? &hook : nullptr, xmlSchemaReadDevice,
                                    nullptr, &input, XML_CHAR_ENCODING_NONE);
        if (!parser) {
            xmlSchemaFreeValidCtxt(validation);
            return setError(error,
                            Error::make(XMLErrorDomain, XMLNotWellFormedError,
                                        u"No parser for %1."_s.arg(label)));
        }
        if (parser->input && !parser->input->filename)
            parser->input->filename
                = reinterpret_cast<char *>(xmlStrdup(BAD_CAST fileName.constData()));
        xmlCtxtUseOptions(parser, xmlSchemaParserOptions);
        problems.parser = parser;
        hook.parser = parser;
        xmlSchemaSAXPlugPtr plug = xmlSchemaSAXPlug(validation, &parser->sax, &parser->userData);
        xmlParseDocument(parser);
        if (identity)
            identity->flush();
        readFailed = input.failed;
        const bool sawBytes = input.sawBytes;
        if (!sawBytes && problems.count == 0) {
            problems.parseProblem = true;
            problems.firstMessage = u"The document is empty."_s;
            ++problems.count;
        }
        const bool wellFormed = parser->wellFormed != 0 && sawBytes;
        if (plug)
            xmlSchemaSAXUnplug(plug);
        valid = wellFormed && plug && xmlSchemaIsValid(validation) == 1 && problems.count == 0;
        if (!wellFormed && !problems.parseProblem) {
            problems.parseProblem = true;
            if (problems.firstMessage.isEmpty())
                problems.firstMessage = u"The document is not well-formed."_s;
        }
        problems.parser = nullptr;
        xmlFreeDoc(parser->myDoc);
        parser->myDoc = nullptr;
        xmlFreeParserCtxt(parser);
        xmlSchemaFreeValidCtxt(validation);
    }
    if (readFailed)
        return setError(error,
                        Error::make(CocoaErrorDomain, FileReadUnknownError,
                                    u"%1 could not be read: %2"_s.arg(label, device->errorString()),
                                    { { FilePathErrorKey, label } }));
    if (valid)
        return true;
    if (problems.parseProblem)
        return setError(error,
                        xmlSchemaProblemError(
                            XMLNotWellFormedError,
                            u"%1 is not well-formed XML: line %2: %3"_s.arg(
                                label, QString::number(problems.firstLine), problems.firstMessage),
                            problems));
    if (problems.count == 0) {
        problems.firstMessage = u"The document does not match the schema."_s;
        problems.count = 1;
    }
    return setError(error,
                    xmlSchemaProblemError(
                        XMLSchemaInvalidError,
                        u"%1 does not match the schema %2: line %3: %4 (%5 problems in all)"_s.arg(
                            label, d->label, QString::number(problems.firstLine),
                            problems.firstMessage, QString::number(problems.count)),
                        problems));
}

bool XMLSchema::validateDocument(const XMLDocument &document, const QString &label,
                                 Error *error) const
{
    XML::initializeParser();
    XMLSchemaProblems problems;
    int outcome = -1;
    {
        const XMLSchemaErrorScope scope(&problems);
        xmlSchemaValidCtxtPtr validation = xmlSchemaNewValidCtxt(d->schema);
        if (!validation)
            return setError(error,
                            Error::make(XMLErrorDomain, XMLSchemaUnusableError,
                                        u"No validation context for %1."_s.arg(d->label)));
        xmlSchemaSetValidStructuredErrors(validation, xmlSchemaCollectProblem, &problems);
        if (document.d->document && xmlDocGetRootElement(document.d->document)) {
            outcome = xmlSchemaValidateDoc(validation, document.d->document);
            if (d->constraints) {
                detail::XMLIdentityCheck identity(*d->constraints,
                                                  [&problems](const QString &message, int line) {
                                                      problems.addValidity(message, line);
                                                  });
                xmlSchemaIdentityWalk(xmlDocGetRootElement(document.d->document), identity);
            }
        }
        xmlSchemaFreeValidCtxt(validation);
    }
    if (outcome == 0 && problems.count == 0)
        return true;
    if (problems.count == 0) {
        problems.firstMessage = outcome < 0 ? u"The document has no root element."_s
                                            : u"The document does not match the schema."_s;
        problems.messages.append(u"0: "_s + problems.firstMessage);
        problems.count = 1;
    }
    return setError(error,
                    xmlSchemaProblemError(
                        XMLSchemaInvalidError,
                        u"%1 does not match the schema %2: line %3: %4 (%5 problems in all)"_s.arg(
                            label, d->label, QString::number(problems.firstLine),
                            problems.firstMessage, QString::number(problems.count)),
                        problems));
}

} // namespace Platform
