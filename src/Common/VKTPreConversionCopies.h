#pragma once

#include <QString>
#include <QUrl>
#include <QVariantList>

/*!
    \brief The copies of the files that a conversion could not convert, kept for the issue
    report of the conversion report window: one folder per run, named by a new UUID inside the
    user's temporary folder, that only the user may enter (0700), each copy only the user may
    read (0600). They hold the user's texts: they go when the issue report has been offered
    (sent or declined), and any left over from an earlier run at the next start.

    A folder is known as one of these by a marker file inside it; only such a folder, directly
    inside the temporary folder and owned by the user, is ever removed, so a record pointing
    elsewhere (a user's own file) never costs a file.

    \note One object per run, on one thread at a time; the static operations on any thread.
*/
class VKTPreConversionCopies
{
public:
    // The folder of this run's copies; empty until the first copy made it.
    QString folderPath() const { return m_folderPath; }

    // Copies the file \a file into the folder (made on first use, with any missing parent
    // folders) under its own name; answers the copy's URL, or an empty URL when there is no
    // file or the copy fails.
    QUrl makeTempCopyForFile(const QUrl &file);

    // Whether \a path is a folder of copies: a real folder (not a link) directly inside the
    // temporary folder, named by a UUID, owned by the user and holding the marker file.
    static bool isCopiesFolder(const QString &path);
    // Removes the folders of copies that the "preConversionURL" of \a records (variant maps)
    // point into; other files stay. Answers the number of folders removed.
    static int removeCopiesOfRecords(const QVariantList &records);
    // Removes every folder of copies in the temporary folder (left by an earlier run).
    static int removeLeftoverCopies();

    // The marker file's name.
    static QString markerFileName();

private:
    bool makeFolder();

    QString m_folderPath;
};
