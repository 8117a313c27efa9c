#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace VKTConverterProgram {

/*!
    \brief A request as the command line gives it.

    "-showVersion", "-buildfontcache" or "-endWarmOffice" alone; otherwise a file request: the input
    file and the request folder (the first two arguments, whatever they hold), then options. An
    option key='value' has the value between the first "='" and the argument's last "'" (quotes
    inside stay); key=value the text after the first "="; a bare word is a mode ("importExcel"). An
    import mode with "=," or "=;" carries its CSV separator.
*/
struct ConverterRequest
{
    enum class Kind { Invalid, ShowVersion, BuildFontCache, EndWarmOffice, File };
    Kind kind = Kind::Invalid;
    QString inputPath;
    QString requestFolder;
    // In the order given: key and value (a bare word: its text and an empty value).
    QList<QPair<QString, QString>> options;
    QStringList words;
    // Why the command line is not a request (Kind::Invalid).
    QString problem;

    // The value of the first option \a key, or nothing.
    std::optional<QString> option(const QString &key) const;
    // The import mode ("importExcel", "importCodeBook", "importDocumentGroups", "survey",
    // "transcriptF4"), bare or with a separator; empty for an office import.
    QString mode() const;
    // The CSV separator given with the mode ("," or ";"), else a null QChar.
    QChar separator() const;
    // The request's target option ("writeExcelXML", "exportPDF", "convertHTMLTo" …) or empty.
    QString targetKey() const;
};

// Parses the arguments after the program name.
ConverterRequest parseArguments(const QStringList &arguments);

// The import modes the protocol names.
const QStringList &importModes();
// The target options of writer requests.
const QStringList &targetKeys();

} // namespace VKTConverterProgram
