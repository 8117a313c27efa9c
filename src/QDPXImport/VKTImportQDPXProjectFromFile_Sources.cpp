// Container entries and source files: the entry index, entries split into parts, temporary
// copies, internal, external and scheme-less source paths and the folder question.

#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Platform/Archiving/ZipReader.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Log.h"
#include "QDPXImport/QDPXImportLogging.h"
#include "Shell/VKTConstants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

// The literal goes in twice, as it stands and decoded as UTF-8, so characters beyond ASCII in it
// keep their form.
QString sourcesLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// One file has at most this many parts (the base entry and ".1" … ".126").
constexpr qint64 sourcesMaximumParts = 127;
// REFI-QDA containers hold no entry over 2^31 - 1 bytes.
constexpr qint64 sourcesMaximumEntrySize = INT_MAX;
// The longest file name the file systems take, in bytes.
constexpr qsizetype sourcesMaximumNameBytes = 255;

// The general source error without a text of its own, for failures that no helper has described
// more precisely.
Platform::Error sourcesError()
{
    return Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeSource);
}

} // namespace

// --- The project entry ---

std::optional<QByteArray>
VKTImportQDPXProjectFromFile::projectXMLData(Platform::ZipReader &container, const QUrl &URL,
                                             Platform::Error *error)
{
    // The exact name wins over the search below, so a container with further "qde" entries still
    // opens through its "project.qde".
    const Platform::ZipReaderEntry *found = container.entry(u"project.qde"_s);
    if (!found) {
        // Else the one entry of the extension "qde", wherever it lies.
        for (const Platform::ZipReaderEntry &entry : container.entries()) {
            // The suffix is what follows the last dot, compared without regard to case, so
            // "Study.QDE" counts as well.
            if (entry.isDuplicate || entry.isFolder()
                || QFileInfo(entry.name).suffix().compare(u"qde"_s, Qt::CaseInsensitive) != 0)
                continue;
            if (found) {
                // A second candidate makes the choice ambiguous. Clearing the pointer leads to the
                // same error as finding none, instead of importing whichever entry happens to come
                // first.
                found = nullptr;
                break;
            }
            found = &entry;
        }
    }
    if (!found) {
        Platform::setError(error, entryErrorOfFile(URL, u"project.qde"_s, {}));
        return std::nullopt;
    }
    // The size is checked before the read, so an oversized entry is refused without being
    // unpacked.
    if (found->size > sourcesMaximumEntrySize) {
        Platform::setError(error, entryErrorOfFile(URL, found->name, {}));
        return std::nullopt;
    }
    Platform::Error zipError;
    std::optional<QByteArray> data
        = container.readEntryData(*found, sourcesMaximumEntrySize, &zipError);
    // A cancellation is passed on as it is, so the caller can tell it from an unreadable entry;
    // other failures are wrapped with the name of the file and of the entry.
    if (!data)
        Platform::setError(
            error,
            zipError.isUserCancelled() ? zipError : entryErrorOfFile(URL, found->name, zipError));
    return data;
}

// --- The entry index and parts ---

void VKTImportQDPXProjectFromFile::buildFileInfos()
{
    // The list and the index are rebuilt together, because the index holds positions in the list.
    // Without a container both stay empty, and lookups of names and parts then find nothing.
    m_allFileInfos.clear();
    m_fileInfoIndexByPath.clear();
    if (!m_container)
        return;
    for (const Platform::ZipReaderEntry &entry : m_container->entries()) {
        if (entry.isDuplicate)
            continue;
        // The size before the append is the position the record is about to get, so the insert has
        // to come first.
        m_fileInfoIndexByPath.insert(entry.name, m_allFileInfos.size());
        m_allFileInfos.append({ entry.name, entry.size });
    }
}

// Part 0 is the base name itself: "a.pdf" stays "a.pdf" for part 0 and becomes "a.pdf.2" for part
// 2.
QString VKTImportQDPXProjectFromFile::filenameForBaseFilename(const QString &base, qint64 part)
{
    return part == 0 ? base : u"%1.%2"_s.arg(base).arg(part);
}

// Counts without gaps from the base entry on: with "a.pdf", "a.pdf.1" and "a.pdf.3" in the index
// the answer is 2, and without "a.pdf" it is 0 even if numbered parts exist.
qint64 VKTImportQDPXProjectFromFile::numberOfFilePartsForBasePath(const QString &base) const
{
    qint64 parts = 0;
    while (parts < sourcesMaximumParts
           && m_fileInfoIndexByPath.contains(filenameForBaseFilename(base, parts)))
        ++parts;
    return parts;
}

// Reads the base entry and its numbered parts in order and joins them. The name must match the
// index exactly; extractDataForPath deals with the other spelling of the folder. A part that
// cannot be read fails the whole file, so the caller gets no shortened data.
std::optional<QByteArray> VKTImportQDPXProjectFromFile::extractEntry(const QString &name,
                                                                     Platform::Error *error)
{
    const qint64 parts = numberOfFilePartsForBasePath(name);
    if (parts == 0 || !m_container) {
        Platform::setError(error, entryError(name, {}));
        return std::nullopt;
    }
    // A file of more parts than are read would come out cut short: it is refused whole.
    if (parts == sourcesMaximumParts
        && m_fileInfoIndexByPath.contains(filenameForBaseFilename(name, sourcesMaximumParts))) {
        // Parts 0 to 126 are read, so the name ending in ".127" is the first one beyond them, and
        // the error names it.
        Platform::setError(error,
                           entryError(filenameForBaseFilename(name, sourcesMaximumParts), {}));
        return std::nullopt;
    }
    QByteArray joined;
    qint64 total = 0;
    for (qint64 part = 0; part < parts; ++part) {
        const QString partName = filenameForBaseFilename(name, part);
        const Platform::ZipReaderEntry *entry = m_container->entry(partName);
        if (!entry)
            break; // what was read so far is the file
        // The limit holds for the joined file too: two parts of 1.5 GB each pass on their own, but
        // their sum of 3 GB is refused at the second part, before that part is read.
        total += entry->size;
        if (entry->size > sourcesMaximumEntrySize || total > sourcesMaximumEntrySize) {
            Platform::setError(error, entryError(partName, {}));
            return std::nullopt;
        }
        Platform::Error zipError;
        const std::optional<QByteArray> data
            = m_container->readEntryData(*entry, sourcesMaximumEntrySize, &zipError);
        if (!data) {
            if (zipError.isUserCancelled()) {
                Platform::setError(error, zipError);
            } else if (zipError.userInfoValue(Platform::ZipFailureKey).toInt()
                       == int(Platform::ZipFailure::ChecksumMismatch)) {
                // A checksum mismatch is reported with the code of the zip layer, or with -105
                // when the error carries none.
                const QVariant code = zipError.userInfoValue(Platform::ZipLayerCodeKey);
                Platform::setError(error,
                                   entryError(partName, zipError,
                                              code.isValid() ? code.toLongLong() : qint64(-105)));
            } else {
                Platform::setError(error, entryError(partName, zipError));
            }
            return std::nullopt;
        }
        joined += *data;
    }
    return joined;
}

// Looks the path up as given and, failing that, with the leading folder "sources" written
// "Sources". A path found in neither form returns nothing and leaves the error untouched;
// fileOnDiskURLForPaths then reports the general source error.
std::optional<QByteArray> VKTImportQDPXProjectFromFile::extractDataForPath(const QString &path,
                                                                           Platform::Error *error)
{
    QString name = path;
    if (!m_fileInfoIndexByPath.contains(name)) {
        const qsizetype slash = name.indexOf(u'/');
        const QString first = slash < 0 ? name : name.left(slash);
        if (first != u"sources"_s)
            return std::nullopt;
        // Just the first path component changes: "sources/docs/a.txt" becomes
        // "Sources/docs/a.txt".
        const QString other = u"Sources"_s + name.mid(first.size());
        if (!m_fileInfoIndexByPath.contains(other))
            return std::nullopt;
        name = other;
    }
    return extractEntry(name, error);
}

// --- Temporary copies ---

QString VKTImportQDPXProjectFromFile::temporaryFolder(Platform::Error *error)
{
    // The folder is made on first use and shared by the later copies. QTemporaryDir by default
    // deletes its folder when it is destroyed, so the paths handed out hold no longer than
    // m_temporaryFolder does.
    if (!m_temporaryFolder) {
        m_temporaryFolder
            = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/TavrelQDPXImport-XXXXXX"_s);
        if (!m_temporaryFolder->isValid()) {
            Platform::setError(error,
                               Platform::Error::make(VKTErrorDomain, VKTQDPXImportErrorCodeSource,
                                                     m_temporaryFolder->errorString()));
            // Dropping the invalid object lets the next call try again instead of returning the
            // path of a folder that was not made. Its error text has to be taken before this.
            m_temporaryFolder.reset();
            return {};
        }
    }
    return m_temporaryFolder->path();
}

std::optional<QString> VKTImportQDPXProjectFromFile::writeFileDataToDisk(const QByteArray &data,
                                                                         const QString &fileName,
                                                                         Platform::Error *error)
{
    // What follows the last slash is kept, so "../../a.txt" is written as "a.txt" and cannot climb
    // out of the folder made for it. "docs/" leaves an empty name, which is refused below.
    const QString name = fileName.section(u'/', -1);
    if (name.isEmpty() || name == u"."_s || name == u".."_s || name.contains(QChar(0))
        || name.toUtf8().size() > sourcesMaximumNameBytes) {
        Platform::setError(error, sourcesError());
        return std::nullopt;
    }
    const QString base = temporaryFolder(error);
    if (base.isEmpty())
        return std::nullopt;
    // A folder of its own per file: two sources of one file name never meet.
    QString folder;
    // The random name is drawn again if it is already taken.
    do {
        folder = base + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    } while (FS::exists(folder));
    if (!FS::ensureDirectory(folder, error))
        return std::nullopt;
    const QString path = u"%1/%2"_s.arg(folder, name);
    QFile file(path);
    // NewOnly makes the open fail on an existing file instead of overwriting it, and a write that
    // reports fewer bytes than given counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(data) != data.size()) {
        Platform::setError(error, sourcesError());
        return std::nullopt;
    }
    return path;
}

// --- Source paths ---

QStringList VKTImportQDPXProjectFromFile::pathsInXML(const Platform::XMLNode &source) const
{
    const VKTQDPXDefinition *names = QDPXDefinition();
    // The order is one of preference, since fileOnDiskURLForPaths stops at the first path that
    // gives a result: rich text comes before plain text, and the path before the current path.
    QStringList attributes;
    if (names && source.localName() == names->textSourceElement())
        attributes = { names->richTextPathAttribute(), names->plainTextPathAttribute() };
    else if (names)
        attributes = { names->pathAttribute(), names->currentPathAttribute() };
    QStringList paths;
    for (const QString &attribute : std::as_const(attributes)) {
        // An attribute that is absent adds nothing, so a source with neither attribute gives an
        // empty list, which fileOnDiskURLForPaths answers with an error.
        if (const std::optional<QString> value = source.attribute(attribute))
            paths.append(*value);
    }
    return paths;
}

std::optional<QString>
VKTImportQDPXProjectFromFile::fileOnDiskURLForSource(const Platform::XMLNode &source,
                                                     Platform::Error *error)
{
    return fileOnDiskURLForPaths(pathsInXML(source), error);
}

namespace {

// A path of neither kind that names no scheme ("board_2017.txt", "docs/a.txt").
bool sourcesIsSchemeless(const QString &path)
{
    // The colon rules out schemes and also drive letters such as "C:", and a leading slash or
    // backslash rules out rooted paths. What remains can be looked for as a container entry.
    return !path.isEmpty() && !path.contains(u':') && !path.startsWith(u'/')
        && !path.startsWith(u'\\');
}

} // namespace

// Turns the paths of one source into one existing file on disk, either a temporary copy of a
// container entry or a file in the chosen folder. The result is a plain file path despite the
// method's name.
std::optional<QString> VKTImportQDPXProjectFromFile::fileOnDiskURLForPaths(const QStringList &paths,
                                                                           Platform::Error *error)
{
    if (paths.isEmpty()) {
        Platform::setError(error, sourcesError());
        return std::nullopt;
    }
    const VKTQDPXDefinition *names = QDPXDefinition();
    std::optional<QString> found;
    // One error serves the whole loop, so a path that fails without setting it leaves the reason
    // of an earlier path in place.
    Platform::Error failure;
    for (const QString &path : paths) {
        // This test comes before isExternal, so a path with this prefix goes to URLForAbsolutePath
        // whatever isExternal would answer.
        if (path.startsWith(u"absolute://"_s))
            found = URLForAbsolutePath(path, &failure);
        else if (names && names->isExternal(path))
            found = URLForExternalPath(path, &failure);
        else if (names && names->isInternal(path))
            found = URLForInternalPath(path, &failure);
        else if (sourcesIsSchemeless(path))
            found = URLForContainerRelativePath(path, &failure);
        if (found)
            break;
    }
    bool isDirectory = false;
    // insideChosenFolder also returns the path of a file that does not exist, so existence is
    // settled here. A folder is refused as well, since the callers need a file. If no helper gave
    // a reason, the general source error is used.
    if (!found || found->isEmpty() || !FS::exists(*found, &isDirectory) || isDirectory) {
        Platform::setError(error, failure.isNull() ? sourcesError() : failure);
        return std::nullopt;
    }
    return found;
}

std::optional<QString> VKTImportQDPXProjectFromFile::URLForInternalPath(const QString &path,
                                                                        Platform::Error *error)
{
    // The definition swaps the internal prefix for the folder in the container. An empty result
    // means there is no entry to look for, and no error is set here.
    const QString entry = QDPXDefinition()->replaceInternalPrefixWithZipFolder(path);
    if (entry.isEmpty())
        return std::nullopt;
    Platform::Error readError;
    const std::optional<QByteArray> data = extractDataForPath(entry, &readError);
    if (!data) {
        Platform::setError(error, readError);
        return std::nullopt;
    }
    // The copy takes the last component of the entry's name, so the folders of the container are
    // not repeated on disk.
    return writeFileDataToDisk(*data, entry.section(u'/', -1), error);
}

std::optional<QString>
VKTImportQDPXProjectFromFile::URLForContainerRelativePath(const QString &path,
                                                          Platform::Error *error)
{
    // For "docs/a.txt" the exact names "sources/docs/a.txt" and "Sources/docs/a.txt" are tried
    // first, in that order.
    QString entry;
    for (const QString &folder : { u"sources/"_s, u"Sources/"_s }) {
        if (m_fileInfoIndexByPath.contains(folder + path)) {
            entry = folder + path;
            break;
        }
    }
    if (entry.isEmpty()) {
        // The one entry that matches without regard to case, if there is exactly one.
        QStringList matches;
        // Entries outside the sources folder count here too. "Board.txt" matches both
        // "sources/board.txt" and "board.txt"; if the container holds both, the source stays
        // unresolved rather than being given a guessed text.
        for (const FileInfo &info : std::as_const(m_allFileInfos)) {
            if (info.name.compare(u"sources/"_s + path, Qt::CaseInsensitive) == 0
                || info.name.compare(path, Qt::CaseInsensitive) == 0)
                matches.append(info.name);
        }
        if (matches.size() != 1)
            return std::nullopt;
        entry = matches.first();
    }
    Platform::Error readError;
    // The entry name comes from the index itself, so extractEntry can be called directly, without
    // the folder spelling handled by extractDataForPath.
    const std::optional<QByteArray> data = extractEntry(entry, &readError);
    if (!data) {
        Platform::setError(error, readError);
        return std::nullopt;
    }
    // The row is added after the read succeeded, so an entry that could not be read is not
    // reported as read.
    addSummaryItem(VKTQDPXSummaryInformation, path,
                   sourcesLocalized("Source path without internal:// was read from the "
                                    "container."));
    return writeFileDataToDisk(*data, entry.section(u'/', -1), error);
}

std::optional<QString> VKTImportQDPXProjectFromFile::URLForExternalPath(const QString &path,
                                                                        Platform::Error *error)
{
    // The folder has to be known before the prefix can be replaced. Refusing the question fails
    // this path with the error of the answer, or with the general one if the answer has none.
    const VKTActionResultPtr asked = askForExternalSourcesBasePath();
    if (asked->hasNotCompleted()) {
        Platform::setError(error, asked->error().isNull() ? sourcesError() : asked->error());
        return std::nullopt;
    }
    const QString joined
        = QDPXDefinition()->replaceExternalPrefixOfPath(path, m_externalSourcesBasePath);
    if (joined.isEmpty())
        return std::nullopt;
    return insideChosenFolder(path, joined, error);
}

std::optional<QString> VKTImportQDPXProjectFromFile::URLForAbsolutePath(const QString &path,
                                                                        Platform::Error *error)
{
    // Never the place the file names: a hostile file could pull a private file into a shared
    // project. The part below the project's base path (else the file name) is looked for in the
    // chosen folder.
    QString rest = path.mid(QStringLiteral("absolute://").size());
    if (rest.isEmpty())
        return std::nullopt;
    const VKTActionResultPtr asked = askForExternalSourcesBasePath();
    if (asked->hasNotCompleted()) {
        Platform::setError(error, asked->error().isNull() ? sourcesError() : asked->error());
        return std::nullopt;
    }
    // Both sides are cleaned before they are compared, so a base of "/data/./study/" still matches
    // "/data/study/a.txt".
    QString base = QDir::cleanPath(m_externalSourcesBasePathFromProject);
    const QString clean = QDir::cleanPath(rest);
    // With the base "/data/study", "/data/study/docs/a.txt" gives "docs/a.txt", while
    // "/data/study2/a.txt" gives "a.txt", because the added slash keeps the longer folder name
    // from matching. The member is tested for being empty since an empty base plus a slash would
    // match every rooted path.
    QString relative;
    if (!m_externalSourcesBasePathFromProject.isEmpty() && clean.startsWith(base + u'/'))
        relative = clean.mid(base.size() + 1);
    else
        relative = clean.section(u'/', -1);
    if (relative.isEmpty())
        return std::nullopt;
    return insideChosenFolder(path, m_externalSourcesBasePath + u'/' + relative, error);
}

std::optional<QString> VKTImportQDPXProjectFromFile::insideChosenFolder(const QString &path,
                                                                        const QString &joined,
                                                                        Platform::Error *error)
{
    // The file must lie inside the chosen folder: "relative:///../../x" names nothing.
    // A file that exists is compared by its canonical path (links followed), a missing one by
    // its cleaned path.
    const QFileInfo target(joined);
    // Qt returns an empty canonical path for a file that does not exist, and that decides which
    // form both sides take below.
    const QString canonical = target.canonicalFilePath();
    // The folder takes the same form as the file. If the chosen folder is a link to "/data", its
    // file resolves to "/data/a.txt" and has to be compared with "/data", not with the path of the
    // link.
    const QString folder = canonical.isEmpty()
        ? QDir::cleanPath(QDir(m_externalSourcesBasePath).absolutePath())
        : QDir(m_externalSourcesBasePath).canonicalPath();
    const QString resolved
        = canonical.isEmpty() ? QDir::cleanPath(target.absoluteFilePath()) : canonical;
    // The slash keeps "/data/study2/a.txt" from passing as inside "/data/study". An empty folder
    // path is refused first, because a bare slash would accept every rooted path.
    if (folder.isEmpty() || !resolved.startsWith(folder + u'/')) {
        addSummaryItem(VKTQDPXSummaryError, path,
                       sourcesLocalized("Document not imported. The path leads outside the "
                                        "chosen folder."));
        Platform::setError(error, sourcesError());
        return std::nullopt;
    }
    // The path that was compared is the one returned, so the import opens the target that was
    // checked and not the link leading to it.
    return resolved;
}

// Asks for the folder and keeps the answer for the following sources. A refusal is not kept, so
// the next linked source asks again.
VKTActionResultPtr VKTImportQDPXProjectFromFile::askForExternalSourcesBasePath()
{
    if (!m_externalSourcesBasePath.isEmpty())
        return VKTActionResult::unchanged();
    // Written inside the interaction and read right after it, so performUserInteraction must not
    // return before the question has been answered.
    std::optional<QString> chosen;
    if (m_folderQuestion) {
        const QString message = sourcesLocalized("Choose folder for linked documents");
        const QString start = m_externalSourcesBasePathFromProject;
        const FolderQuestion question = m_folderQuestion;
        VKTProgressMonitor *monitor = m_monitor;
        // The question runs on the main thread while the import waits for its answer.
        m_childActionContext.performUserInteraction([&] {
            // The import may be cancelled while the question waits for its turn on the main
            // thread. The dialog is then not shown, and the empty answer counts as cancelled.
            if (monitor && monitor->isCancelled())
                return;
            chosen = question(message, start);
        });
    }
    // No question set, a cancelled import, a refused dialog and an empty answer end alike. An
    // empty folder must not be stored, since it is the sign that nothing has been chosen yet.
    if (!chosen || chosen->isEmpty())
        return VKTActionResult::cancelled();
    m_externalSourcesBasePath = *chosen;
    return VKTActionResult::success();
}
