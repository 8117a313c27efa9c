#include "Platform/XML/XSLTransform.h"

#include "Platform/XML/XMLSchema.h"

#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <libexslt/exslt.h>
#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

// The stylesheet: no network; CDATA merged into text as XSLT processors do.
constexpr int xsltStylesheetParserOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA;
// The input and every document() it reads: no network, no DTD, no entity substitution.
constexpr int xsltInputParserOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA;
// What no file a transform loads (an included or imported stylesheet, a document()) may do: load
// a DTD, substitute entities (an external one would read any file), reach the network.
constexpr int xsltForbiddenLoadOptions
    = XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID;
// How often the watchdog looks at the cancellation and the clock.
constexpr std::chrono::milliseconds xsltWatchInterval { 10 };

// What the libraries reported during one compilation or transform: libxslt's reports come as
// text in pieces (a context line "runtime error: file … line … element …", then the message),
// libxml2's as structured errors.
struct XSLTProblems
{
    QStringList lines;
    QString pending;
    QString firstMessage;
    int firstLine = 0;
    int count = 0;
    // A security check refused something.
    bool refused = false;
    // The message that follows is a warning's.
    bool warning = false;
    static constexpr qsizetype keptLines = 8;

    void addText(const QString &text)
    {
        pending += text;
        qsizetype end;
        while ((end = pending.indexOf(u'\n')) >= 0) {
            addLine(pending.left(end).trimmed());
            pending.remove(0, end + 1);
        }
    }
    void addLine(const QString &line)
    {
        if (line.isEmpty())
            return;
        if (lines.size() < keptLines)
            lines.append(line);
        static const QRegularExpression context(
            u"^(runtime error|compilation error|error|warning)(: |$)"_s);
        static const QRegularExpression lineNumber(u"\\bline (\\d+)\\b"_s);
        const QRegularExpressionMatch contextMatch = context.match(line);
        if (contextMatch.hasMatch()) {
            // The first place named, also when the message before it had none.
            warning = contextMatch.captured(1) == u"warning"_s;
            if (firstLine == 0 && !warning) {
                const QRegularExpressionMatch number = lineNumber.match(line);
                if (number.hasMatch())
                    firstLine = number.captured(1).toInt();
            }
            return;
        }
        if (warning) {
            warning = false;
            return;
        }
        ++count;
        if (firstMessage.isEmpty())
            firstMessage = line;
    }
    void addStructured(const xmlError *problem)
    {
        if (!problem || problem->level == XML_ERR_WARNING)
            return;
        const QString message
            = QString::fromUtf8(problem->message ? problem->message : "").trimmed();
        if (lines.size() < keptLines)
            lines.append(u"%1: %2"_s.arg(problem->line).arg(message));
        ++count;
        if (firstMessage.isEmpty()) {
            firstMessage = message;
            firstLine = problem->line;
        }
    }
    void flush()
    {
        if (!pending.trimmed().isEmpty())
            addLine(pending.trimmed());
        pending.clear();
    }
};

// The collector of the calling thread's current compilation or transform (libxslt's generic
// reports have no context of their own).
thread_local XSLTProblems *xsltThreadProblems = nullptr;
// The folder the calling thread's current compilation may include from; null: none.
thread_local const QString *xsltThreadReadableFolder = nullptr;

QString xsltFormat(const char *format, va_list arguments)
{
    char buffer[2048];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    if (n < 0)
        return QString();
    return QString::fromUtf8(buffer, qMin<int>(n, int(sizeof buffer) - 1));
}

void xsltGenericReport(void *, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const QString text = xsltFormat(format, arguments);
    va_end(arguments);
    if (xsltThreadProblems)
        xsltThreadProblems->addText(text);
    else
        TAVREL_LOG(lcPlatformFoundation, Debug).noquote() << "libxslt:" << text.trimmed();
}

void xsltContextReport(void *context, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const QString text = xsltFormat(format, arguments);
    va_end(arguments);
    static_cast<XSLTProblems *>(context)->addText(text);
}

void xsltStructuredReport(void *context, xmlErrorPtr problem)
{
    static_cast<XSLTProblems *>(context)->addStructured(problem);
}

// Routes the calling thread's reports of one scope into \a problems.
class XSLTProblemScope
{
public:
    explicit XSLTProblemScope(XSLTProblems *problems)
        : m_previous(xsltThreadProblems)
    {
        xsltThreadProblems = problems;
        xmlSetStructuredErrorFunc(problems, xsltStructuredReport);
    }
    ~XSLTProblemScope()
    {
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        xsltThreadProblems = m_previous;
    }
    XSLTProblemScope(const XSLTProblemScope &) = delete;
    XSLTProblemScope &operator=(const XSLTProblemScope &) = delete;

private:
    XSLTProblems *m_previous;
};

// Whether the file at \a path lies inside \a folder (both resolved).
bool xsltInsideFolder(const char *path, const QString &folder)
{
    if (!path || folder.isEmpty())
        return false;
    const QString resolved = QFileInfo(QString::fromUtf8(path)).canonicalFilePath();
    return !resolved.isEmpty() && resolved.startsWith(folder + u'/');
}

// A transform's own state, reached from its context's user data.
struct XSLTRun
{
    XSLTProblems problems;
    QString readableFolder;
};

int xsltRefuse(xsltSecurityPrefsPtr, xsltTransformContextPtr context, const char *value)
{
    TAVREL_LOG(lcPlatformFoundation, Info).noquote()
        << "A stylesheet was refused access to" << QString::fromUtf8(value ? value : "");
    if (context && context->_private)
        static_cast<XSLTRun *>(context->_private)->problems.refused = true;
    else if (xsltThreadProblems)
        xsltThreadProblems->refused = true;
    return 0;
}

int xsltCheckTransformRead(xsltSecurityPrefsPtr prefs, xsltTransformContextPtr context,
                           const char *value)
{
    const auto *run = context ? static_cast<const XSLTRun *>(context->_private) : nullptr;
    if (run && xsltInsideFolder(value, run->readableFolder))
        return 1;
    return xsltRefuse(prefs, context, value);
}

// Compilations (xsl:include, xsl:import) run under the process's default preferences, which
// look up the folder of the compilation running on the calling thread.
int xsltCheckCompilationRead(xsltSecurityPrefsPtr prefs, xsltTransformContextPtr context,
                             const char *value)
{
    if (xsltThreadReadableFolder && xsltInsideFolder(value, *xsltThreadReadableFolder))
        return 1;
    return xsltRefuse(prefs, context, value);
}

// libxslt's own loader, which the one below calls with safe options: libxslt parses included and
// imported stylesheets with entity substitution and DTD loading on.
xsltDocLoaderFunc xsltOriginalLoader = nullptr;

xmlDocPtr xsltSafeLoader(const xmlChar *URI, xmlDictPtr dict, int options, void *context,
                         xsltLoadType type)
{
    return xsltOriginalLoader(URI, dict, (options & ~xsltForbiddenLoadOptions) | XML_PARSE_NONET,
                              context, type);
}

// Whether \a document declares general entities: their references stay unexpanded in the tree,
// but any reading of a text expands them again each time (a few nested ones make gigabytes).
bool xsltDeclaresEntities(xmlDocPtr document)
{
    const xmlDtdPtr subset = document ? document->intSubset : nullptr;
    return subset && subset->entities
        && xmlHashSize(static_cast<xmlHashTablePtr>(subset->entities)) > 0;
}

xsltSecurityPrefsPtr xsltMakePrefs(xsltSecurityCheck read)
{
    xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
    if (!prefs)
        return nullptr;
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_FILE, read);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltRefuse);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltRefuse);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltRefuse);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltRefuse);
    return prefs;
}

Error xsltError(qint64 code, const QString &description, const XSLTProblems &problems)
{
    return Error::make(XMLErrorDomain, code,
                       problems.firstMessage.isEmpty() ? description
                                                       : u"%1 (line %2: %3)"_s.arg(description)
                                                             .arg(problems.firstLine)
                                                             .arg(problems.firstMessage),
                       { { XMLErrorMessageKey, problems.firstMessage },
                         { XMLErrorLineKey, problems.firstLine },
                         { XMLErrorCountKey, problems.count },
                         { XMLErrorMessagesKey, problems.lines } });
}

bool setXSLTError(Error *error, const Error &value)
{
    if (error)
        *error = value;
    return false;
}

// Opens \a file for reading, with the file layer's error when it cannot.
bool xsltOpenFile(QFile &file, Error *error)
{
    errno = 0;
    if (file.open(QIODevice::ReadOnly))
        return true;
    const QString path = file.fileName();
    const int failure = errno != 0 ? errno : (QFile::exists(path) ? EACCES : ENOENT);
    return setXSLTError(error, FileSystem::fileError(failure, path, FileSystem::Access::Read));
}

// Reads \a path through QFile, with the file layer's error.
std::optional<QByteArray> xsltReadFile(const QString &path, Error *error)
{
    QFile file(path);
    if (!xsltOpenFile(file, error))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setXSLTError(error, FileSystem::fileError(EIO, path, FileSystem::Access::Read));
        return std::nullopt;
    }
    return bytes;
}

// Stops a transform from another thread when it is cancelled or runs out of time.
class XSLTWatchdog
{
public:
    enum class Reason { None, Cancelled, TimeLimit };

    XSLTWatchdog(xsltTransformContextPtr context, const XSLTransform::Options &options)
        : m_context(context)
        , m_isCancelled(options.isCancelled)
        , m_deadline(std::chrono::steady_clock::now() + options.timeLimit)
    {
        m_thread = std::thread([this] { watch(); });
    }
    ~XSLTWatchdog() { finish(); }
    // Ends the watch; reason() is final from then on.
    void finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    XSLTWatchdog(const XSLTWatchdog &) = delete;
    XSLTWatchdog &operator=(const XSLTWatchdog &) = delete;

    Reason reason() const { return m_reason.load(); }

private:
    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            m_wake.wait_for(lock, xsltWatchInterval);
            if (m_done)
                return;
            Reason reason = Reason::None;
            if (m_isCancelled && m_isCancelled())
                reason = Reason::Cancelled;
            else if (std::chrono::steady_clock::now() >= m_deadline)
                reason = Reason::TimeLimit;
            if (reason != Reason::None) {
                m_reason = reason;
                // libxslt looks at the state between instructions and stops there; one long
                // XPath expression is stopped by its operation limit, which libxml2 checks at
                // every step.
                __atomic_store_n(&m_context->state, XSLT_STATE_STOPPED, __ATOMIC_SEQ_CST);
                if (m_context->xpathCtxt)
                    __atomic_store_n(&m_context->xpathCtxt->opLimit, 1UL, __ATOMIC_SEQ_CST);
                return;
            }
        }
    }

    xsltTransformContextPtr m_context;
    std::function<bool()> m_isCancelled;
    std::chrono::steady_clock::time_point m_deadline;
    std::atomic<Reason> m_reason { Reason::None };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace

namespace XML::detail {

void initializeTransforms()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xsltInit();
        exsltRegisterAll();
        xsltSetGenericErrorFunc(nullptr, xsltGenericReport);
        xsltOriginalLoader = xsltDocDefaultLoader;
        xsltSetLoaderFunc(xsltSafeLoader);
        // Compilations have no transform context: these preferences are theirs.
        xsltSetDefaultSecurityPrefs(xsltMakePrefs(xsltCheckCompilationRead));
    });
}

} // namespace XML::detail

class XSLTransformPrivate
{
public:
    QString baseURL;
    // The resolved folder of the stylesheet; empty for a resource or an unknown place.
    QString readableFolder;
    xsltStylesheetPtr stylesheet = nullptr;

    ~XSLTransformPrivate()
    {
        if (stylesheet)
            xsltFreeStylesheet(stylesheet);
    }
};

XSLTransform::XSLTransform(std::unique_ptr<XSLTransformPrivate> d)
    : d(std::move(d))
{ }

XSLTransform::~XSLTransform() = default;

QString XSLTransform::baseURL() const
{
    return d->baseURL;
}

std::shared_ptr<const XSLTransform> XSLTransform::fromFile(const QString &path, Error *error)
{
    const std::optional<QByteArray> bytes = xsltReadFile(path, error);
    if (!bytes)
        return nullptr;
    return fromData(*bytes, path, error);
}

std::shared_ptr<const XSLTransform> XSLTransform::fromData(const QByteArray &bytes,
                                                           const QString &baseURL, Error *error)
{
    XML::initializeParser();
    auto d = std::make_unique<XSLTransformPrivate>();
    d->baseURL = baseURL;
    if (!baseURL.startsWith(u':') && !baseURL.isEmpty()) {
        const QString folder = QFileInfo(baseURL).absoluteDir().canonicalPath();
        d->readableFolder = folder == u"/"_s ? QString() : folder;
    }

    XSLTProblems problems;
    const XSLTProblemScope scope(&problems);
    const QByteArray url = baseURL.toUtf8();
    xmlDocPtr document = xmlReadMemory(
        bytes.constData(), int(qMin<qsizetype>(bytes.size(), INT_MAX)),
        url.isEmpty() ? nullptr : url.constData(), nullptr, xsltStylesheetParserOptions);
    if (!document) {
        problems.flush();
        setXSLTError(error,
                     xsltError(XMLNotWellFormedError,
                               u"The stylesheet %1 is not well-formed XML."_s.arg(baseURL),
                               problems));
        return nullptr;
    }
    xsltThreadReadableFolder = &d->readableFolder;
    d->stylesheet = xsltParseStylesheetDoc(document);
    xsltThreadReadableFolder = nullptr;
    problems.flush();
    // libxslt goes on after some compilation errors (an unknown instruction): any is fatal.
    if (!d->stylesheet || d->stylesheet->errors > 0 || problems.count > 0) {
        if (!d->stylesheet)
            xmlFreeDoc(document);
        setXSLTError(error,
                     xsltError(XSLTStylesheetUnusableError,
                               u"The stylesheet %1 cannot be used."_s.arg(baseURL), problems));
        return nullptr;
    }
    return std::shared_ptr<const XSLTransform>(new XSLTransform(std::move(d)));
}

std::optional<QByteArray> XSLTransform::transformFile(const QString &path, const Options &options,
                                                      Error *error) const
{
    if (!path.startsWith(u':')) {
        // A file on disk is parsed from its descriptor, without a copy of its bytes.
        QFile file(path);
        if (!xsltOpenFile(file, error))
            return std::nullopt;
        return transform(file.handle(), QByteArray(), path, options, error);
    }
    const std::optional<QByteArray> bytes = xsltReadFile(path, error);
    if (!bytes)
        return std::nullopt;
    return transformData(*bytes, path, options, error);
}

std::optional<QByteArray> XSLTransform::transformData(const QByteArray &xml, const QString &label,
                                                      const Options &options, Error *error) const
{
    return transform(-1, xml, label, options, error);
}

std::optional<QByteArray> XSLTransform::transform(int descriptor, const QByteArray &xml,
                                                  const QString &label, const Options &options,
                                                  Error *error) const
{
    XML::initializeParser();
    XSLTRun run;
    run.readableFolder = d->readableFolder;
    const XSLTProblemScope scope(&run.problems);

    const int parserOptions = xsltInputParserOptions | (options.hugeInput ? XML_PARSE_HUGE : 0);
    const QByteArray url = label.toUtf8();
    xmlDocPtr document = descriptor >= 0
        ? xmlReadFd(descriptor, url.isEmpty() ? nullptr : url.constData(), nullptr, parserOptions)
        : xmlReadMemory(xml.constData(), int(qMin<qsizetype>(xml.size(), INT_MAX)),
                        url.isEmpty() ? nullptr : url.constData(), nullptr, parserOptions);
    if (!document || xml.size() > INT_MAX) {
        if (document)
            xmlFreeDoc(document);
        run.problems.flush();
        setXSLTError(error,
                     xsltError(XMLNotWellFormedError,
                               u"The document %1 is not well-formed XML."_s.arg(label),
                               run.problems));
        return std::nullopt;
    }

    if (xsltDeclaresEntities(document)) {
        xmlFreeDoc(document);
        setXSLTError(
            error,
            xsltError(
                XSLTTransformFailedError,
                u"The document %1 declares entities, which transforms do not read."_s.arg(label),
                XSLTProblems()));
        return std::nullopt;
    }

    xsltTransformContextPtr context = xsltNewTransformContext(d->stylesheet, document);
    xsltSecurityPrefsPtr prefs = xsltMakePrefs(xsltCheckTransformRead);
    if (!context || !prefs) {
        if (context)
            xsltFreeTransformContext(context);
        if (prefs)
            xsltFreeSecurityPrefs(prefs);
        xmlFreeDoc(document);
        setXSLTError(error, Error::posix(ENOMEM));
        return std::nullopt;
    }
    context->_private = &run;
    context->maxTemplateDepth = options.maxTemplateDepth;
    xsltSetCtxtSecurityPrefs(prefs, context);
    xsltSetCtxtParseOptions(context, parserOptions);
    xsltSetTransformErrorFunc(context, &run.problems, xsltContextReport);

    xmlDocPtr result = nullptr;
    XSLTWatchdog::Reason stopped = XSLTWatchdog::Reason::None;
    int state = XSLT_STATE_OK;
    {
        XSLTWatchdog watchdog(context, options);
        result
            = xsltApplyStylesheetUser(d->stylesheet, document, nullptr, nullptr, nullptr, context);
        watchdog.finish();
        stopped = watchdog.reason();
        state = __atomic_load_n(&context->state, __ATOMIC_SEQ_CST);
    }
    run.problems.flush();

    std::optional<QByteArray> output;
    if (stopped == XSLTWatchdog::Reason::Cancelled) {
        setXSLTError(error,
                     xsltError(XSLTTransformCancelledError, u"The transform was cancelled."_s,
                               XSLTProblems()));
    } else if (stopped == XSLTWatchdog::Reason::TimeLimit) {
        setXSLTError(error,
                     xsltError(XSLTTimeLimitError,
                               u"The transform took longer than %1 seconds."_s.arg(
                                   double(options.timeLimit.count()) / 1000.0),
                               XSLTProblems()));
    } else if (!result || state != XSLT_STATE_OK || run.problems.refused) {
        setXSLTError(
            error,
            xsltError(XSLTTransformFailedError,
                      run.problems.refused
                          ? u"The stylesheet %1 was refused access to a file or the network."_s.arg(
                              d->baseURL)
                          : u"The stylesheet %1 could not be applied."_s.arg(d->baseURL),
                      run.problems));
    } else {
        xmlChar *bytes = nullptr;
        int length = 0;
        if (xsltSaveResultToString(&bytes, &length, result, d->stylesheet) < 0) {
            setXSLTError(error,
                         xsltError(XSLTTransformFailedError,
                                   u"The result of the stylesheet %1 could not be written."_s.arg(
                                       d->baseURL),
                                   run.problems));
        } else {
            output
                = bytes ? QByteArray(reinterpret_cast<const char *>(bytes), length) : QByteArray();
        }
        if (bytes)
            xmlFree(bytes);
    }
    if (result)
        xmlFreeDoc(result);
    context->_private = nullptr;
    xsltFreeTransformContext(context);
    xsltFreeSecurityPrefs(prefs);
    xmlFreeDoc(document);
    return output;
}

} // namespace Platform
