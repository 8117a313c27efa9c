#include "DataImport/VKTImportStoredFiles.h"

#include "DataImport/DataImportLogging.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "Platform/Foundation/Log.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

void storedFilesNoteContent(QSet<QString> &paths, const VKTContent *content)
{
    if (!content || !content->isInserted())
        return;
    const QUrl url = content->currentURL();
    if (url.isLocalFile())
        paths.insert(url.toLocalFile());
}

} // namespace

void VKTImportStoredFiles::noteContentHandle(const VKTContentHandle *handle)
{
    if (!handle)
        return;
    storedFilesNoteContent(m_paths, handle->mainContent());
    for (const VKTContent *content : handle->subContents())
        storedFilesNoteContent(m_paths, content);
}

void VKTImportStoredFiles::notePath(const QString &path)
{
    if (!path.isEmpty())
        m_paths.insert(path);
}

qsizetype VKTImportStoredFiles::removeAll()
{
    qsizetype removed = 0;
    for (const QString &path : std::as_const(m_paths)) {
        const QFileInfo info(path);
        if (!info.isFile() || info.isSymLink())
            continue;
        if (QFile::remove(path))
            ++removed;
        else
            TAVREL_LOG(lcDataImport, Warning).noquote()
                << u"Could not remove the file %1 of a run that did not complete"_s.arg(path);
    }
    m_paths.clear();
    return removed;
}
