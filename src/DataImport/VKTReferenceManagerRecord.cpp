#include "DataImport/VKTReferenceManagerRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

enum class ReferenceEntryType { File, Folder, Other };

struct ReferenceEntry
{
    QByteArray name;
    ReferenceEntryType type;
};

QByteArray referenceChildPath(const QByteArray &folder, const QByteArray &name)
{
    QByteArray path = folder;
    if (!path.endsWith('/'))
        path += '/';
    return path + name;
}

// One folder's entries as the file system lists them: each name with its type, read from the
// directory entry where it tells (most file systems do), else from lstat (a link is never
// followed). The folder is closed before its subfolders are read, so no depth of tree runs out
// of descriptors.
std::vector<ReferenceEntry> referenceEntriesOf(const QByteArray &folder)
{
    std::vector<ReferenceEntry> entries;
    DIR *directory = ::opendir(folder.constData());
    if (!directory)
        return entries;
    while (const dirent *entry = ::readdir(directory)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        ReferenceEntryType type = ReferenceEntryType::Other;
        unsigned char kind = entry->d_type;
        if (kind == DT_UNKNOWN) {
            struct stat status;
            const QByteArray path = referenceChildPath(folder, name);
            if (::lstat(path.constData(), &status) == 0)
                kind = S_ISREG(status.st_mode) ? DT_REG : S_ISDIR(status.st_mode) ? DT_DIR : DT_LNK;
        }
        if (kind == DT_REG)
            type = ReferenceEntryType::File;
        else if (kind == DT_DIR)
            type = ReferenceEntryType::Folder;
        entries.push_back({ QByteArray(name), type });
    }
    ::closedir(directory);
    return entries;
}

// The regular files below \a folder by NFD name, the first of each name in the walk's order: a
// folder's entries as the file system lists them, a subfolder's contents right after it. A link
// is never taken: not into another folder (a loop, or a tree far from the export), not to a file
// elsewhere; nor is anything that is neither a file nor a folder.
QHash<QString, QString> referenceFilesBelow(const QString &folder)
{
    QHash<QString, QString> names;
    if (!QFileInfo(folder).isDir())
        return names;
    struct Frame
    {
        QByteArray path;
        std::vector<ReferenceEntry> entries;
        size_t next = 0;
    };
    std::vector<Frame> stack;
    const QByteArray top = QFile::encodeName(folder);
    stack.push_back({ top, referenceEntriesOf(top) });
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next >= frame.entries.size()) {
            stack.pop_back();
            continue;
        }
        const ReferenceEntry &entry = frame.entries[frame.next++];
        if (entry.type == ReferenceEntryType::Folder) {
            QByteArray inner = referenceChildPath(frame.path, entry.name);
            std::vector<ReferenceEntry> entries = referenceEntriesOf(inner);
            stack.push_back({ std::move(inner), std::move(entries) });
            continue;
        }
        if (entry.type != ReferenceEntryType::File)
            continue;
        const QString name = QFile::decodeName(entry.name).normalized(QString::NormalizationForm_D);
        if (!names.contains(name))
            names.insert(name, QFile::decodeName(referenceChildPath(frame.path, entry.name)));
    }
    return names;
}

} // namespace

QString VKTReferenceManagerFileIndex::find(const QString &folder, const QString &name)
{
    return namesBelow(folder).value(name.normalized(QString::NormalizationForm_D));
}

const QHash<QString, QString> &VKTReferenceManagerFileIndex::namesBelow(const QString &folder)
{
    const QString key = QDir::cleanPath(QDir(folder).absolutePath());
    auto found = m_folders.find(key);
    if (found == m_folders.end())
        found = m_folders.insert(key, referenceFilesBelow(key));
    return found.value();
}

QString VKTReferenceManagerRecord::fileNameOfPDFURLString(const QString &string)
{
    QString name = string;
    if (string.contains(u"internal-pdf://"_s)) {
        QStringView path(string);
        while (path.endsWith(u'/'))
            path.chop(1);
        const qsizetype slash = path.lastIndexOf(u'/');
        name = (slash < 0 ? path : path.sliced(slash + 1)).toString();
    }
    if (name == u"internal-pdf:")
        return {};
    return name;
}

bool VKTReferenceManagerRecord::checkFilesWithPath(const QString &folder,
                                                   VKTReferenceManagerFileIndex *index)
{
    m_loadableDocumentURL.clear();
    if (m_PDFURLStrings.isEmpty())
        return false;
    VKTReferenceManagerFileIndex ownIndex;
    VKTReferenceManagerFileIndex &names = index ? *index : ownIndex;
    const QString parent = QFileInfo(QDir::cleanPath(folder)).path();
    for (const QString &string : std::as_const(m_PDFURLStrings)) {
        const QString name = fileNameOfPDFURLString(string);
        if (name.isEmpty())
            continue;
        if (findfile(name, folder, &names) || findfile(name, parent, &names))
            return true;
    }
    return false;
}

bool VKTReferenceManagerRecord::findfile(const QString &name, const QString &folderPath,
                                         VKTReferenceManagerFileIndex *index)
{
    VKTReferenceManagerFileIndex ownIndex;
    const QString path = (index ? *index : ownIndex).find(folderPath, name);
    if (path.isEmpty())
        return false;
    m_loadableDocumentURL = QUrl::fromLocalFile(path);
    return true;
}
