// Writes a data folder as an earlier version of Tavrel left it, through the builder, for runs of
// the real program on older data:
//   LegacyLibraryGenerator <data folder> <migration number | -> <library version> <project version>
//                          <project name>...
// "-" writes no version record. The folder must not exist yet. Exit status 1 on bad arguments
// or when the library store was not written.

#include "LegacyLibraryBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    QTextStream err(stderr);
    if (arguments.size() < 5) {
        err << "usage: LegacyLibraryGenerator <data folder> <migration number | -> "
               "<library version> <project version> <project name>...\n";
        return 1;
    }
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(arguments.at(0)));
    if (QFileInfo::exists(folder)) {
        err << "LegacyLibraryGenerator: " << folder << " exists already\n";
        return 1;
    }
    LegacyLibraryBuilder::Options options;
    if (arguments.at(1) != u"-"_s) {
        bool isNumber = false;
        options.migrationNumber = arguments.at(1).toULongLong(&isNumber);
        if (!isNumber) {
            err << "LegacyLibraryGenerator: not a migration number: " << arguments.at(1) << '\n';
            return 1;
        }
    }
    options.libraryIdentifier = arguments.at(2);
    options.projectIdentifier = arguments.at(3);
    options.projectNames = arguments.mid(4);
    const LegacyLibraryBuilder::Library library
        = LegacyLibraryBuilder::build(QUrl::fromLocalFile(folder + u'/'), options);
    if (!QFileInfo(folder + u"/Library/Library.sqlite"_s).isFile()) {
        err << "LegacyLibraryGenerator: the library store was not written\n";
        return 1;
    }
    QTextStream out(stdout);
    for (const QUuid &uuid : library.projects)
        out << uuid.toString(QUuid::WithoutBraces) << '\n';
    return 0;
}
