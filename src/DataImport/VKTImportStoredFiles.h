#pragma once

#include <QList>
#include <QSet>
#include <QString>

class VKTContentHandle;

/*!
    \brief The content files one import run placed in the library, so that a run that fails or
    is cancelled takes them away again: the discarded contexts forget the contents, but their
    files would stay behind in the library's content folder.

    Only contents the run itself inserted count (a content the library already had, found again
    by its bytes, is another run's and stays). removeAll() deletes the noted files that are still
    regular files and forgets them; forget() drops the notes of a run that landed.

    \note Thread: one at a time (the run's, then the finishing main thread).
*/
class VKTImportStoredFiles
{
public:
    // Notes the main and sub content files of \a handle that the run's library context inserted.
    void noteContentHandle(const VKTContentHandle *handle);
    // Notes one file the run wrote (a photo, a copied document).
    void notePath(const QString &path);
    // Removes the noted files; answers how many were removed.
    qsizetype removeAll();
    void forget() { m_paths.clear(); }
    bool isEmpty() const { return m_paths.isEmpty(); }
    QList<QString> paths() const { return m_paths.values(); }

private:
    QSet<QString> m_paths;
};
