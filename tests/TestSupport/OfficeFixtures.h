#pragma once

// Office documents made by the tests themselves through the headless office.

#include <QString>
#include <QStringList>

namespace TavrelTest {

// Stores the document at \a source as \a target with the office filter \a filter ("writer8",
// "MS Word 97", "MS Word 2007 XML": an encrypted OOXML package), protected by \a password, through
// the office's UNO bridge with the private profile folder \a profileURL (a file URL). Answers an
// empty text on success, else what went wrong.
QString storeWithPassword(const QString &source, const QString &target, const QString &filter,
                          const QString &password, const QString &profileURL);

// Converts the document at \a source with the headless office into \a format ("docx", "rtf",
// "csv:<filter>:<options>") in \a folder, with the private profile folder \a profileURL (a file
// URL) and the office's \a extraArguments before the conversion ("--infilter=…"). Answers the
// path of the written file, or an empty text when none was written.
QString convertWithOffice(const QString &source, const QString &format, const QString &folder,
                          const QString &profileURL, const QStringList &extraArguments = {});

} // namespace TavrelTest
