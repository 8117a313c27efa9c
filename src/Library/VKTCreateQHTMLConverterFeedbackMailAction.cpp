#include "Library/VKTCreateQHTMLConverterFeedbackMailAction.h"

#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Platform/Archiving/ZipArchive.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sys/stat.h>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace FileSystem = Platform::FileSystem;
using Platform::Error;

namespace {

constexpr int failureReportCompressionLevel = 9;

QString failureReportPathOf(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QList<QUrl> failureReportSortedURLs(const QSet<QUrl> &urls)
{
    QList<QUrl> list(urls.cbegin(), urls.cend());
    std::sort(list.begin(), list.end(),
              [](const QUrl &a, const QUrl &b) { return a.toLocalFile() < b.toLocalFile(); });
    return list;
}

// The description of one value as the platform's list description writes it: strings quoted
// with their quotes, backslashes and line breaks escaped when they are not one plain word.
QString failureReportValueDescription(const QVariant &value)
{
    QString text;
    if (value.canConvert<Platform::Error>() && value.typeId() == qMetaTypeId<Platform::Error>())
        text = value.value<Platform::Error>().debugDescription();
    else
        text = value.toString();
    const bool plain = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.isLetterOrNumber() || c == u'_' || c == u'.';
    });
    if (plain)
        return text;
    text.replace(u"\\"_s, u"\\\\"_s).replace(u"\""_s, u"\\\""_s).replace(u"\n"_s, u"\\n"_s);
    return u'"' + text + u'"';
}

} // namespace

VKTCreateQHTMLConverterFeedbackMailAction::VKTCreateQHTMLConverterFeedbackMailAction(
    const QUrl &tempDirectory, const QSet<QUrl> &qhtmlFailureURLs,
    const QSet<QUrl> &genericFailureURLs, const std::optional<QVariantList> &detailedErrors,
    const QString &zipFileName)
    : m_tempDirectory(tempDirectory)
    , m_qhtmlURLs(qhtmlFailureURLs)
    , m_genericURLs(genericFailureURLs)
    , m_detailedErrors(detailedErrors)
{
    if (m_tempDirectory.isEmpty()) {
        m_tempDirectory = QUrl::fromLocalFile(
            QDir(QDir::tempPath()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        m_ownsTempDirectory = true;
    }
    m_zipFile = QUrl::fromLocalFile(failureReportPathOf(m_tempDirectory) + u'/' + zipFileName);
}

VKTCreateQHTMLConverterFeedbackMailAction::~VKTCreateQHTMLConverterFeedbackMailAction() = default;

bool VKTCreateQHTMLConverterFeedbackMailAction::requiresLibrary() const
{
    return false;
}

bool VKTCreateQHTMLConverterFeedbackMailAction::requiresProject() const
{
    return false;
}

QString VKTCreateQHTMLConverterFeedbackMailAction::className() const
{
    return u"VKTCreateQHTMLConverterFeedbackMailAction"_s;
}

QString VKTCreateQHTMLConverterFeedbackMailAction::detailedErrorsText(const QVariantList &errors)
{
    QStringList items;
    for (const QVariant &value : errors)
        items << u"    "_s + failureReportValueDescription(value);
    const QString description
        = items.isEmpty() ? u"(\n)"_s : u"(\n"_s + items.join(u",\n"_s) + u"\n)"_s;
    return VKTAdditions::vkt_stringByReplacingBackslashEscapes(description);
}

VKTActionResultPtr
VKTCreateQHTMLConverterFeedbackMailAction::performWithContext(VKTActionContext &context)
{
    Q_UNUSED(context);
    const QString folder = failureReportPathOf(m_tempDirectory);
    Error error;
    if (!FileSystem::ensureDirectory(folder, &error))
        return VKTActionResult::failureWithError(error);
    if (m_ownsTempDirectory)
        ::chmod(QFile::encodeName(folder).constData(), 0700);

    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    if (monitor)
        monitor->setTaskName(VKTLocalization::VKTLocalizedString("Creating feedback report…",
                                                                 u"Creating feedback report…"_s));
    VKTActionProgressTask task(
        monitor,
        quint64(m_qhtmlURLs.size() + m_genericURLs.size() + 1 + (m_detailedErrors ? 1 : 0)));
    m_task = &task;
    struct TaskReset
    {
        VKTActionProgressTask *&task;
        ~TaskReset() { task = nullptr; }
    } taskReset { m_task };
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    const VKTActionResultPtr result = generateZipFile();
    return result->hasCompleted() ? VKTActionResult::unchanged() : result;
}

VKTActionResultPtr VKTCreateQHTMLConverterFeedbackMailAction::addFile(Platform::ZipArchive &zip,
                                                                      const QUrl &url,
                                                                      const QString &folder)
{
    const QString path = url.toLocalFile();
    if (!FileSystem::exists(path))
        return VKTActionResult::unchanged();
    // A backslash is a folder separator to some unpackers, so the archive refuses it in names; the
    // user's file names may hold one.
    const QString fileName = QFileInfo(path).fileName().replace(u'\\', u'_');
    const QString name = folder.isEmpty() ? fileName : folder + u'/' + fileName;
    struct stat status
    {
    };
    Error error;
    // An empty file gives no entry; a link or special file is skipped by the archive.
    const bool empty = ::lstat(QFile::encodeName(path).constData(), &status) == 0
        && S_ISREG(status.st_mode) && status.st_size == 0;
    if (!empty
        && !zip.addFile(path, name,
                        { failureReportCompressionLevel, QDateTime::currentDateTimeUtc() }, &error))
        return VKTActionResult::failureWithError(error);
    if (m_task)
        m_task->advance(1);
    return VKTActionResult::success();
}

VKTActionResultPtr VKTCreateQHTMLConverterFeedbackMailAction::generateZipFile()
{
    Error error;
    Platform::ZipArchive zip;
    const bool created = zip.create(failureReportPathOf(m_zipFile), &error);
    if (m_task)
        m_task->advance(1);
    if (!created)
        return VKTActionResult::failureWithError(error);
    auto cancelled = [this] { return m_task && m_task->isCancelled(); };

    const std::pair<const QSet<QUrl> *, QString> sets[]
        = { { &m_qhtmlURLs, u"QHTML"_s }, { &m_genericURLs, u"generic"_s } };
    for (const auto &[urls, folder] : sets) {
        for (const QUrl &url : failureReportSortedURLs(*urls)) {
            const VKTActionResultPtr result = addFile(zip, url, folder);
            if (result->isFailure())
                return result;
            if (cancelled())
                return VKTActionResult::cancelled();
        }
    }

    if (m_detailedErrors) {
        const QString path = failureReportPathOf(m_tempDirectory) + u"/DetailedErrors.txt"_s;
        QFile file(path);
        const QByteArray text = detailedErrorsText(*m_detailedErrors).toUtf8();
        // The bytes are only known written once flushed: a full disk fails there.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(text) != text.size() || !file.flush()) {
            return VKTActionResult::failureWithError(
                Error::make(Platform::CocoaErrorDomain, Platform::FileWriteUnknownError,
                            u"Could not write %1: %2"_s.arg(path, file.errorString()),
                            { { Platform::FilePathErrorKey, path } }));
        }
        file.close();
        const VKTActionResultPtr result = addFile(zip, QUrl::fromLocalFile(path), QString());
        if (result->isFailure())
            return result;
        if (cancelled())
            return VKTActionResult::cancelled();
    }

    if (!zip.close(&error))
        return VKTActionResult::failureWithError(error);
    return VKTActionResult::success();
}
