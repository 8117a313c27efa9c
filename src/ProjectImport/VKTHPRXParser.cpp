/*
 * Picks a reader by a project file's version and creator, then runs one streaming XML pass over
 * the spool with it. Control in parseInContext() goes from willParse() through the event parse to
 * didEndDocument() and didParse(); during the parse, endElement() reports progress, looks for a
 * cancel and hands the element to didEndElement(). The outcome is shared through
 * m_abortedByActionResult: a result stored there that has not completed is what the import
 * returns. m_parser and m_actionContext point to objects of the running call and are cleared
 * before didParse().
 */
#include "ProjectImport/VKTHPRXParser.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSDate+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/XML/TextSpool.h"
#include "ProjectExchange/HPRX/VKTHPRXDateFormatter.h"
#include "ProjectImport/ProjectImportLogging.h"
#include "ProjectImport/VKTHPRX1Parser.h"
#include "ProjectImport/VKTHPRXCreatorPlatform.h"
#include "ProjectImport/VKTHPRXParserDelegate.h"
#include "ProjectImport/VKTHPRXiPadParser.h"

#include <algorithm>

using namespace Qt::StringLiterals;

VKTHPRXParserDelegate::~VKTHPRXParserDelegate() = default;

QString VKTHPRXParserDelegate::temporaryFolder() const
{
    return {};
}

void VKTHPRXParserDelegate::warn(const QString &line)
{
    TAVREL_LOG(lcProjectImport, Warning).noquote() << line;
}

std::unique_ptr<VKTHPRXParser> VKTHPRXParser::make(quint64 version,
                                                   const VKTHPRXCreatorInfo &creator,
                                                   const Platform::TextSpool &spool, bool transient,
                                                   VKTHPRXParserDelegate *delegate)
{
    TAVREL_ASSERT(spool.isValid(), u"XML Data is required"_s);
    TAVREL_ASSERT(delegate, u"Delegate is required"_s);
    switch (version) {
    case VKTHPRXDefinition::version20:
    case VKTHPRXDefinition::version21:
    case VKTHPRXDefinition::version22:
        return std::unique_ptr<VKTHPRXParser>(
            new VKTHPRX2Parser(version, creator, spool, transient, delegate));
    case VKTHPRXDefinition::version10:
    case VKTHPRXDefinition::version11:
        // Version 1 files split by creator: iOS and Android files get the iPad reader, those of
        // other creators the version 1 reader.
        if (VKTHPRXCreatorPlatformOfCreator(creator) == VKTHPRXCreatorPlatformiOS
            || VKTHPRXCreatorPlatformOfCreator(creator) == VKTHPRXCreatorPlatformAndroid)
            return std::unique_ptr<VKTHPRXParser>(
                new VKTHPRXiPadParser(version, creator, spool, transient, delegate));
        return std::unique_ptr<VKTHPRXParser>(
            new VKTHPRX1Parser(version, creator, spool, transient, delegate));
    default:
        TAVREL_LOG(lcProjectImport, Info).noquote()
            << u"HPRX Version not supported: %1"_s.arg(version);
        return nullptr;
    }
}

// The spool is kept by reference and the delegate as a plain pointer, so both must outlive the
// reader. The current time is taken once, so everything that asks nowDate() gets the same moment.
VKTHPRXParser::VKTHPRXParser(quint64 version, const VKTHPRXCreatorInfo &creator,
                             const Platform::TextSpool &spool, bool transient,
                             VKTHPRXParserDelegate *delegate)
    : m_delegate(delegate)
    , m_spool(spool)
    , m_creatorInfo(creator)
    , m_definition(version, creator)
    , m_transient(transient)
    , m_nowDate(QDateTime::currentDateTimeUtc())
    , m_pastDate(VKTAdditions::vkt_nilDate())
    , m_abortedByActionResult(VKTActionResult::unchanged())
{
    TAVREL_ASSERT(version != 0, u"Can't initialize HPRX parser without version"_s);
}

// Defined here because m_dateFormatter's type is only forward-declared in the header, and its
// unique_ptr needs the complete type to delete it.
VKTHPRXParser::~VKTHPRXParser() = default;

VKTActionResultPtr VKTHPRXParser::parseInContext(VKTActionContext &context,
                                                 const QUuid &projectProxyUUID)
{
    // The library context is used on this thread throughout: its queue must be held here (a
    // main-queue context served by the main thread meanwhile would see its changes torn).
    const Platform::ManagedObjectContext *library = context.libraryContext().get();
    // A failure here returns before willParse(), so didParse() is not called for it.
    TAVREL_SOFT_ASSERT_MSG(
        !library || library->isCurrentQueue(), u"Library context used off its queue"_s,
        return VKTActionResult::failureWithError(m_delegate->defaultErrorWithUnderlyingError({})));
    m_projectProxyUUID = projectProxyUUID;
    m_actionContext = &context;
    if (const VKTActionResultPtr early = willParse()) {
        m_actionContext = nullptr;
        // As at the normal end, the action context is already null here: an override of didParse()
        // cannot use actionContext().
        didParse(*early);
        return early;
    }
    setTaskName(VKTLocalization::VKTLocalizedString("Importing project…", u"Importing project…"_s));
    m_lineReached = 0;
    m_lineSeen = 0;
    // The task advances in thousandths of the file's lines: each advance is handed to the
    // monitor's thread, which one per element would keep waking.
    m_progressStep = std::max<qint64>(1, m_spool.lineCount() / 1000);

    Platform::XMLEventParserLimits limits;
    // The spool is UTF-8 whatever the document's declaration names.
    limits.ignoreDeclaredEncoding = true;
    Platform::XMLEventParser parser(*this, limits);
    m_parser = &parser;
    Platform::Error error;
    Platform::Error readError;
    // Tells the two failures apart: false means the parser refused a block and has filled error;
    // still true after a failed read means the spool itself failed, and readError is reported
    // instead.
    bool fed = true;
    const bool read = m_spool.read(
        [&](QByteArrayView bytes) { return fed = parser.feed(bytes, &error); }, &readError);
    bool parsed = read && parser.finish(&error);
    if (!read && fed)
        error = readError;
    // The parser is a local object. Once this is null, an abortWithResult() from didEndDocument()
    // just stores its result.
    m_parser = nullptr;
    // A step of 1 sends the rest that was too small to report. With 250000 lines the step is 250;
    // if the last advance was at 249900 and the last element ended at 250000, the missing 100 go
    // out here.
    advanceTaskToLine(m_lineSeen, 1);

    // A stored failure or cancel takes precedence, so the parse error that may come with stopping
    // does not replace it.
    const bool stopped = m_abortedByActionResult->hasNotCompleted();
    if (!parsed && !stopped) {
        TAVREL_LOG(lcProjectImport, Info).noquote()
            << u"Could not parse the project XML: %1"_s.arg(error.debugDescription());
        m_abortedByActionResult
            = VKTActionResult::failureWithError(m_delegate->defaultErrorWithUnderlyingError(error));
    } else if (parsed && !stopped) {
        didEndDocument();
    }
    m_actionContext = nullptr;
    // Asked again instead of reusing stopped, since didEndDocument() may have stored a failure of
    // its own.
    const VKTActionResultPtr result = m_abortedByActionResult->hasNotCompleted()
        ? m_abortedByActionResult
        : VKTActionResult::success();
    didParse(*result);
    return result;
}

VKTActionResultPtr VKTHPRXParser::willParse()
{
    // Null lets the parse go ahead.
    return nullptr;
}

void VKTHPRXParser::didParse(const VKTActionResult &) { }

void VKTHPRXParser::abortWithResult(const VKTActionResultPtr &result)
{
    // The latest result wins over one stored earlier.
    m_abortedByActionResult = result;
    if (m_parser && !m_parser->isStopped())
        m_parser->abort();
}

void VKTHPRXParser::setTaskName(const QString &name)
{
    // One name in 50 ms is what a window can show; each one crosses to the main thread.
    if (m_taskNameTimer.isValid() && m_taskNameTimer.elapsed() < 50)
        return;
    // Restarted just for names let through, so dropped ones do not prolong the wait: of names at
    // 0, 30 and 60 ms, the first and last pass.
    m_taskNameTimer.start();
    if (VKTProgressMonitor *monitor = m_delegate->monitor())
        monitor->setTaskName(name);
}

void VKTHPRXParser::setProjectProxy(VKTProjectProxy *proxy)
{
    m_projectProxy = proxy;
}

void VKTHPRXParser::advanceTaskToLine(qint64 line, qint64 step)
{
    VKTProgressMonitor *monitor = m_delegate->monitor();
    if (monitor && line - m_lineReached >= step) {
        // The monitor gets the difference, not the line: from 500 to 760 with a step of 250, it
        // gets 260. Steps are at least 1, so the cast never sees a negative number.
        monitor->updateTask(quint64(line - m_lineReached));
        m_lineReached = line;
    }
}

void VKTHPRXParser::endElement(Platform::XMLEventParser &parser, const QString &name)
{
    if (VKTProgressMonitor *monitor = m_delegate->monitor()) {
        // The maximum keeps progress from running backwards.
        m_lineSeen = std::max(m_lineSeen, qint64(parser.lineNumber()));
        advanceTaskToLine(m_lineSeen, m_progressStep);
        if (monitor->isCancelled()) {
            abortWithResult(VKTActionResult::cancelled());
            // Leaves before didEndElement(), so the reader does not handle the element at which
            // the cancel was noticed.
            return;
        }
    }
    didEndElement(parser, name);
}

void VKTHPRXParser::didEndElement(Platform::XMLEventParser &, const QString &) { }

void VKTHPRXParser::didEndDocument() { }

QDateTime VKTHPRXParser::dateFromString(const QString &text)
{
    // Most elements carry no date: no format is tried on nothing.
    if (text.trimmed().isEmpty())
        return {};
    if (!m_dateFormatter)
        m_dateFormatter = std::make_unique<VKTHPRXDateFormatter>(m_definition);
    return m_dateFormatter->dateFromString(text);
}

bool VKTHPRXParser::booleanFromString(const QString &text, bool fallback)
{
    // Tests for null, not empty: a null text gives the fallback, while an empty one gives false
    // even if the fallback is true. Blanks are not trimmed, so "TRUE" is true but " true" is
    // false.
    if (text.isNull())
        return fallback;
    return text.toLower() == u"true"_s;
}

QString VKTHPRXParser::HPRXName(QStringView property) const
{
    // The view lives through the call: the name is looked up without copying it.
    return m_definition.name(QString::fromRawData(property.data(), property.size()))
        .value_or(QString());
}

VKTProjectProxy *VKTHPRXParser::projectProxy() const
{
    return m_projectProxy.get();
}
