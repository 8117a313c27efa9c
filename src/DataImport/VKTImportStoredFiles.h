#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class VKTContent;
class VKTContentHandle;

namespace Platform {
class ManagedObjectContext;
}

/*!
    \brief The content files one import run placed in the library, so that a run that fails or
    is cancelled takes them away again: the discarded contexts forget the contents, but their
    files would stay behind in the library's content folder.

    Only contents the run itself inserted count (a content the library already had, found again
    by its bytes, is another run's and stays). removeAll() deletes the noted files that are still
    regular files and forgets them; forget() drops the notes of a run that landed.

    Another run of the same library (another project's window) that did not see this run's unsaved
    contents may have stored one of the same name and saved it: that file is the other run's now.
    So, given the library context, removeAll() keeps every noted content file that a content saved
    in the library's store names (the store is asked, not the run's context, which may still hold
    this run's own unsaved contents), or one inserted in the library's top context that the other
    run saved into and that has yet to save; when the store cannot be asked, it keeps them all.

    \note Thread: one at a time (the run's, then the finishing main thread).
*/
class VKTImportStoredFiles
{
public:
    // Notes the main and sub content files of \a handle that the run's library context inserted.
    void noteContentHandle(const VKTContentHandle *handle);
    // Notes the file of \a content, when the run's library context inserted it.
    void noteContent(const VKTContent *content);
    // Notes one file the run wrote (a photo, a copied document).
    void notePath(const QString &path);
    // Removes the noted files, but for the content files a content saved in the store of
    // \a library names (without \a library: all of them); answers how many were removed.
    qsizetype removeAll(Platform::ManagedObjectContext *library = nullptr);
    void forget()
    {
        m_paths.clear();
        m_contents.clear();
    }
    bool isEmpty() const { return m_paths.isEmpty(); }
    QList<QString> paths() const { return m_paths.values(); }

private:
    // Which content a noted content file is the file of.
    struct ContentName
    {
        QByteArray hash;
        QString extension;
    };

    QSet<QString> m_paths;
    QHash<QString, ContentName> m_contents;
};
