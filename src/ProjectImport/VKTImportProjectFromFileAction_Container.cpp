// The exchange container: opening it, the index of its entries, reading entries (parts joined,
// streamed) and spooling the project XML.

#include "ProjectImport/VKTImportProjectFromFileAction.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Platform/Archiving/ZipReader.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Log.h"
#include "Platform/XML/TextSpool.h"
#include "ProjectImport/ProjectImportLogging.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

// Gets the bytes of an exchange file to the importer, whether the file is a zip container or a
// plain document. openContainerFile runs first and keeps the reader in m_container, which the
// lookups and readers below share; until it has succeeded they answer with nothing or an error.
// Entry content flows through readPathInZip, which joins the numbered parts of an entry and
// streams them to a sink: a byte array in dataFromPathInZip, a new file in extractPathInZip, the
// text spool in spoolXMLData. Read failures of entries are turned into the importer's own errors
// by entryError.
QString containerLocalized(const char *key, const char *english)
{
    return VKTLocalization::VKTLocalizedString(key, QString::fromUtf8(english));
}

// For errors that need only a code and a text. Errors that also carry a recovery suggestion or an
// underlying error are built with userInfoForError instead.
Platform::Error containerError(qint64 code, const QString &description)
{
    return Platform::Error::make(VKTErrorDomain, code, description);
}

// \a format with each "%@" in turn replaced by the next of \a values.
QString containerFill(const QString &format, const QStringList &values)
{
    // The search runs over the format alone and moves past each placeholder, so a "%@" inside a
    // value is never filled by the next one. With "file %@ at %@" and the values "a%@" and "z",
    // the first match is at 5 and the search goes on from 7, giving "file a%@ at z". Chained
    // replace calls would put "z" into the name as well.
    QString text;
    qsizetype from = 0;
    for (const QString &value : values) {
        const qsizetype at = format.indexOf(u"%@"_s, from);
        // With more values than placeholders the surplus values are dropped; with fewer, the
        // remaining placeholders stay in the text.
        if (at < 0)
            break;
        text += format.mid(from, at - from) + value;
        from = at + 2;
    }
    return text + format.mid(from);
}

// minizip's code for a checksum mismatch at an entry's close.
constexpr qint64 containerCRCErrorCode = -105;

bool containerIsXMLEntry(const QString &name)
{
    // Only the last path component counts, so a dot in a folder name does not make an extension:
    // "a.qde/notes" yields "notes", which has no dot and is refused, while "a/Project.QDE" is
    // accepted.
    const QString last = name.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QString extension = last.mid(dot + 1);
    for (const QString &candidate : { u"hprx"_s, u"vrqx"_s, u"qde"_s }) {
        if (extension.compare(candidate, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

bool VKTImportProjectFromFileAction::openContainerFile(const QUrl &URL, Platform::Error *error)
{
    const QString path = URL.toLocalFile();
    bool isDirectory = false;
    // Existence is checked before the zip reader is tried, so that a file that is gone gets its
    // own error 4 and not the 134 of an unreadable archive.
    if (!FS::exists(path, &isDirectory)) {
        if (error) {
            QString text = containerLocalized(
                "VKTImportProjectFromFileAction.openContainerFile.fileDoesNotExistError."
                "description",
                "File does not exist at %@. Maybe it was moved on or deleted from your hard "
                "drive.");
            text.replace(u"%@"_s, path);
            *error = Platform::Error::make(
                Platform::CocoaErrorDomain, 4,
                VKTLocalization::vkt_stringByAppendingErrorCode(text, 4, true));
        }
        return false;
    }
    auto reader = std::make_unique<Platform::ZipReader>();
    Platform::ZipReaderLimits limits;
    limits.maximumEntryCount = maximumEntryCount;
    // The declared sizes are held against the free space of the library's volume instead.
    limits.maximumTotalSize = -1;
    Platform::Error zipError;
    // A folder exists but can be no archive; it takes the failure branch without being opened, and
    // zipError is then still empty in the log line.
    if (isDirectory || !reader->open(path, limits, &zipError)) {
        if (error) {
            QString text = containerLocalized(
                "Could not open vrqproj archive at %@. Maybe the file is damaged. (Error code: "
                "%llu)",
                "Could not open vrqproj archive at %@. Maybe the file is damaged. (Error code: "
                "%llu)");
            text.replace(u"%@"_s, path).replace(u"%llu"_s, u"134"_s);
            *error = containerError(134, text);
        }
        TAVREL_LOG(lcProjectImport, Info).noquote()
            << u"Could not open the container %1: %2"_s.arg(path, zipError.debugDescription());
        return false;
    }
    // Duplicates go through warn and so reach the warnings kept for the user, while entries the
    // reader refused are only logged.
    for (const QString &name : reader->duplicateNames())
        warn(containerLocalized("Duplicate entry %@ in the container; the first is read.",
                                "Duplicate entry %@ in the container; the first is read.")
                 .replace(u"%@"_s, name));
    for (const Platform::ZipRefusedEntry &refused : reader->refusedEntries()) {
        TAVREL_LOG(lcProjectImport, Info).noquote()
            << u"Entry %1 of the container is left out: %2"_s.arg(refused.storedName,
                                                                  refused.reason);
    }
    // The member is set only after everything above has succeeded, so a failed open leaves
    // m_container as it was.
    m_container = std::move(reader);
    return true;
}

QList<VKTExchangeFileInfo> VKTImportProjectFromFileAction::allFileInfos() const
{
    QList<VKTExchangeFileInfo> infos;
    if (!m_container)
        return infos;
    // Duplicates are skipped because reading by name gives the first entry; listing them would
    // report sizes of content that is never delivered.
    for (const Platform::ZipReaderEntry &entry : m_container->entries()) {
        if (!entry.isDuplicate)
            infos.append({ entry.name, entry.size });
    }
    return infos;
}

QString VKTImportProjectFromFileAction::filenameForBaseFilename(const QString &base, qint64 part)
{
    // Part 0 keeps the bare name, so an entry that was never split is simply one with a single
    // part. For the base "a.txt", part 2 is "a.txt.2".
    return part == 0 ? base : u"%1.%2"_s.arg(base).arg(part);
}

qint64 VKTImportProjectFromFileAction::numberOfFilePartsForBasePath(const QString &base) const
{
    if (!m_container)
        return 0;
    qint64 parts = 0;
    // Counts upwards until a name is not found, so the parts must be numbered without a gap: "a",
    // "a.1" and "a.3" count as 2, and "a.3" is not read. Without the bare "a" the result is 0,
    // even if "a.1" exists.
    while (m_container->entry(filenameForBaseFilename(base, parts)))
        ++parts;
    return parts;
}

Platform::Error VKTImportProjectFromFileAction::entryError(const QString &part,
                                                           const Platform::Error &zipError) const
{
    // The message names the archive by its file name only, not by its full path.
    const QString archive = QFileInfo(m_URL.toLocalFile()).fileName();
    QString text;
    // A checksum mismatch gets a text ending in the zip layer's own code, or -105 when the layer
    // gave none; other failures get the text with 141 appended. The code of the returned error is
    // 141 in both cases, and the zip error stays attached as the underlying one.
    if (zipError.userInfoValue(Platform::ZipFailureKey).toInt()
        == int(Platform::ZipFailure::ChecksumMismatch)) {
        const QVariant layer = zipError.userInfoValue(Platform::ZipLayerCodeKey);
        text = containerLocalized("Error closing file %@ in vrqproj archive at %@: %li",
                                  "Error closing file %@ in vrqproj archive at %@: %li");
        text = containerFill(text, { part, archive })
                   .replace(u"%li"_s,
                            QString::number(layer.isValid() ? layer.toLongLong()
                                                            : containerCRCErrorCode));
    } else {
        text = containerLocalized("VKTImportProjectFromFileAction.extractCurrentFileInZip."
                                  "failedToLocateFileInArchiveError.description",
                                  "Could not locate file %@ in vrqproj archive at %@.");
        text = VKTLocalization::vkt_stringByAppendingErrorCode(
            containerFill(text, { part, archive }), entryErrorCode, true);
    }
    return Platform::Error(
        VKTErrorDomain, entryErrorCode,
        userInfoForError(text, defaultErrorRecoverySuggestionForCreatorInfo(nullptr), zipError));
}

bool VKTImportProjectFromFileAction::readPathInZip(const QString &base,
                                                   const std::function<bool(QByteArrayView)> &sink,
                                                   Platform::Error *error)
{
    // No parts means the base entry itself is absent. This must be an error here, since the loop
    // below would run zero times and report success for an entry that was never read.
    const qint64 parts = numberOfFilePartsForBasePath(base);
    if (parts == 0) {
        if (error)
            *error = entryError(base, {});
        return false;
    }
    for (qint64 part = 0; part < parts; ++part) {
        const QString name = filenameForBaseFilename(base, part);
        const Platform::ZipReaderEntry *entry = m_container->entry(name);
        Platform::Error zipError;
        // The sink receives the parts one after another as they are read, so when a later part
        // fails it has already taken the bytes of the earlier ones. Callers must discard what they
        // collected when this returns false.
        if (!entry || !m_container->readEntry(*entry, sink, &zipError)) {
            // A cancellation is passed on unwrapped, because callers test isUserCancelled and
            // would otherwise take it for a damaged entry.
            if (error)
                *error = zipError.isUserCancelled() ? zipError : entryError(name, zipError);
            return false;
        }
    }
    return true;
}

std::optional<QByteArray> VKTImportProjectFromFileAction::dataFromPathInZip(const QString &path,
                                                                            Platform::Error *error)
{
    // An absent entry gives no data and leaves the error untouched, so a caller can tell "not
    // there" from "could not be read" by looking at the error.
    if (!m_container || !m_container->entry(path))
        return std::nullopt;
    qint64 declared = 0;
    const qint64 parts = numberOfFilePartsForBasePath(path);
    for (qint64 part = 0; part < parts; ++part)
        declared += m_container->entry(filenameForBaseFilename(path, part))->size;
    // The limit applies to the sum of all parts and is tested before any memory is reserved. Three
    // parts of 100 MiB declare 300 MiB and are refused against the limit of 256 MiB, although each
    // alone would pass.
    if (declared > maximumEntryDataSize) {
        if (error) {
            *error = entryError(path,
                                Platform::Error(Platform::CocoaErrorDomain, 259,
                                                { { Platform::ZipFailureKey,
                                                    int(Platform::ZipFailure::TooLarge) } }));
        }
        return std::nullopt;
    }
    QByteArray data;
    data.reserve(declared);
    const bool read = readPathInZip(
        path,
        [&](QByteArrayView bytes) {
            data.append(bytes);
            return true;
        },
        error);
    if (!read)
        return std::nullopt;
    return data;
}

void VKTImportProjectFromFileAction::dataFromPathsInZip(const QSet<QString> &paths,
                                                        const EntryBlock &block)
{
    if (!m_container)
        return;
    QSet<QString> delivered;
    Platform::Error lastError;
    bool stop = false;
    // Walks the container and not the requested set, so the block is called in the order of the
    // entries. A requested name the container lacks gets no call.
    for (const Platform::ZipReaderEntry &entry : m_container->entries()) {
        if (stop)
            break;
        if (entry.isDuplicate || !paths.contains(entry.name) || delivered.contains(entry.name))
            continue;
        delivered.insert(entry.name);
        Platform::Error error;
        const std::optional<QByteArray> data = dataFromPathInZip(entry.name, &error);
        if (!data)
            lastError = error;
        // A failed entry is still reported under its name, without data and with its error, and
        // the walk goes on unless the block sets stop.
        block(entry.name, data, error, &stop);
    }
    // A closing call with an empty name repeats the last read error, so a block must be ready for
    // a name that is no entry.
    if (!lastError.isNull())
        block(QString(), std::nullopt, lastError, &stop);
}

bool VKTImportProjectFromFileAction::extractPathInZip(const QString &path, const QString &filePath,
                                                      Platform::Error *error)
{
    if (!m_container || !m_container->entry(path)) {
        if (error)
            *error = entryError(path, {});
        return false;
    }
    // O_EXCL makes the open fail if something already exists at the path, so an extraction never
    // overwrites a file. It also means that the unlink further down removes only a file created by
    // this very call.
    const QByteArray encoded = QFile::encodeName(filePath);
    const int fd
        = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = Platform::Error::make(Platform::POSIXErrorDomain, errno,
                                           u"Could not create %1"_s.arg(filePath));
        return false;
    }
    Platform::Error writeError;
    const bool read = readPathInZip(
        path,
        [&](QByteArrayView bytes) {
            const char *data = bytes.data();
            qsizetype left = bytes.size();
            // A write may take fewer bytes than offered. With 10 bytes and a first write of 6, the
            // pointer moves on by 6 and the loop writes the other 4; a write interrupted by a
            // signal is simply repeated.
            while (left > 0) {
                const ssize_t written = ::write(fd, data, size_t(left));
                if (written < 0 && errno == EINTR)
                    continue;
                if (written <= 0) {
                    writeError = Platform::Error::make(Platform::POSIXErrorDomain, errno,
                                                       u"Could not write %1"_s.arg(filePath));
                    return false;
                }
                data += written;
                left -= written;
            }
            return true;
        },
        error);
    // The result of close counts as well, since some file systems report a failed write only then.
    const bool closed = ::close(fd) == 0;
    if (!read || !closed || !writeError.isNull()) {
        // When writing failed, the sink's false also made readPathInZip fail and fill in an error
        // about the entry. The write error replaces it, because it names the real cause.
        if (error && !writeError.isNull())
            *error = writeError;
        ::unlink(encoded.constData());
        return false;
    }
    return true;
}

bool VKTImportProjectFromFileAction::spoolXMLData(const QString &folder, Platform::TextSpool &spool,
                                                  Platform::Error *error)
{
    const QString path = m_URL.toLocalFile();
    const auto clean
        = [](QString &text) { text = VKTAdditions::vkt_stringByRemovingControlCharacters(text); };
    // Both are filled from inside the source callback while the spool is being created. They tell
    // a failure to read the input from a failure of the spool itself, which decides the error
    // returned at the end.
    Platform::Error sourceError;
    bool sourceFailed = false;
    Platform::TextSpool::Source source;
    if (m_projectFormat == PlainFormat) {
        source = [&](const Platform::TextSpool::Sink &sink, Platform::Error *) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                sourceFailed = true;
                sourceError = Platform::Error::make(
                    Platform::CocoaErrorDomain, FS::exists(path) ? 257 : 260,
                    u"The file \"%1\" could not be read."_s.arg(QFileInfo(path).fileName()));
                return false;
            }
            // The file is passed on in blocks of at most 1 MiB, so its size does not decide how
            // much memory the pass takes.
            QByteArray block(1024 * 1024, Qt::Uninitialized);
            while (true) {
                const qint64 read = file.read(block.data(), block.size());
                if (read < 0) {
                    sourceFailed = true;
                    sourceError = Platform::Error::make(
                        Platform::CocoaErrorDomain, 256,
                        u"The file \"%1\" could not be read."_s.arg(QFileInfo(path).fileName()));
                    return false;
                }
                if (read == 0)
                    return true;
                // A sink that refuses the bytes stops the reading but does not set sourceFailed:
                // the cause is then on the spool's side, and its error is the one to report.
                if (!sink(QByteArrayView(block.constData(), read)))
                    return false;
            }
        };
    } else {
        QString xmlEntry;
        // The first match in the container's order wins; further project documents in the same
        // container are ignored. The container must have been opened before this branch is
        // reached.
        for (const Platform::ZipReaderEntry &entry : m_container->entries()) {
            if (!entry.isDuplicate && !entry.isFolder() && containerIsXMLEntry(entry.name)) {
                xmlEntry = entry.name;
                break;
            }
        }
        if (xmlEntry.isEmpty()) {
            if (error) {
                QString text = containerLocalized(
                    "Could not locate project XML in vrqproj archive at %@. (Error code: %llu)",
                    "Could not locate project XML in vrqproj archive at %@. (Error code: %llu)");
                *error
                    = containerError(134, text.replace(u"%@"_s, path).replace(u"%llu"_s, u"134"_s));
            }
            return false;
        }
        // The name is captured by value because xmlEntry goes out of scope before the spool calls
        // the source; the other captures live until the function returns.
        source = [&, xmlEntry](const Platform::TextSpool::Sink &sink, Platform::Error *) {
            Platform::Error readError;
            if (!readPathInZip(xmlEntry, sink, &readError)) {
                // A cancellation is not recorded as a source failure, as it would otherwise be
                // reported as a project document that could not be located.
                if (!readError.isUserCancelled()) {
                    sourceFailed = true;
                    sourceError = readError;
                }
                return false;
            }
            return true;
        };
    }
    Platform::Error spoolError;
    if (spool.create(folder, source, clean, &spoolError))
        return true;
    if (!error)
        return false;
    // A plain file's read error is returned as it is, while an entry's is wrapped in a 134 that
    // keeps it as the underlying error. Only when the source was fine does the spool's own error
    // decide.
    if (sourceFailed && m_projectFormat == PlainFormat) {
        *error = sourceError;
    } else if (sourceFailed) {
        QString text = containerLocalized(
            "Could not locate project XML in vrqproj archive at %@. (Error code: %llu)",
            "Could not locate project XML in vrqproj archive at %@. (Error code: %llu)");
        *error = Platform::Error(
            VKTErrorDomain, 134,
            userInfoForError(text.replace(u"%@"_s, path).replace(u"%llu"_s, u"134"_s), QString(),
                             sourceError));
    } else if (spoolError.hasDomainAndCode(Platform::CocoaErrorDomain, 259)) {
        // Neither UTF-8 nor UTF-16 little-endian.
        *error = defaultErrorWithUnderlyingError(spoolError);
    } else {
        *error = spoolError;
    }
    return false;
}
