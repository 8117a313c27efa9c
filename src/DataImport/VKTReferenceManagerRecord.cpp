#include "DataImport/VKTReferenceManagerRecord.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The regular files below \a folder by NFD name, the first of each name in the walk's order: a
// folder's entries as the file system lists them, a subfolder's contents right after it.
QHash<QString, QString> referenceFilesBelow(const QString &folder)
{
    QHash<QString, QString> names;
    const QFileInfo root(folder);
    if (!root.isDir())
        return names;
    const QDir::Filters filters
        = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    struct Frame
    {
        QFileInfoList entries;
        qsizetype next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({ QDir(folder).entryInfoList(filters, QDir::Unsorted) });
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next >= frame.entries.size()) {
            stack.pop_back();
            continue;
        }
        const QFileInfo entry = frame.entries.at(frame.next++);
        // A link is never taken: not into another folder (a loop, or a tree far from the
        // export), not to a file elsewhere.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            QFileInfoList inner = QDir(entry.filePath()).entryInfoList(filters, QDir::Unsorted);
            stack.push_back({ std::move(inner) });
            continue;
        }
        if (!entry.isFile())
            continue;
        const QString name = entry.fileName().normalized(QString::NormalizationForm_D);
        if (!names.contains(name))
            names.insert(name, entry.filePath());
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
