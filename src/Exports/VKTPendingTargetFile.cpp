/*
 * Names a hidden sibling of a target and later swaps the finished file in with one rename; sharing
 * a folder keeps both names on one file system, which rename() needs.
 */
#include "Exports/VKTPendingTargetFile.h"

#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/Foundation/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace VKTPendingTargetFile {

QString pathBeside(const QString &target)
{
    const QFileInfo info(target);
    // The three-argument arg() substitutes in one pass, so a "%1" within a file name stays
    // literal. "/a/b.tar.gz" gives "/a/.b.tar.<12 hex digits>.gz".
    return info.absoluteDir().filePath(
        u".%1.%2.%3"_s.arg(info.completeBaseName(),
                           QUuid::createUuid().toString(QUuid::Id128).left(12), info.suffix()));
}

bool renameIntoPlace(const QString &pending, const QString &target, Platform::Error *error)
{
    using Platform::FileSystem::FaultStep;
    // A nonzero injected fault skips the rename and is reported like an errno value.
    int failure = Platform::FileSystem::injectedFault(FaultStep::RenameIntoPlace, target);
    if (!failure
        && std::rename(QFile::encodeName(pending).constData(),
                       QFile::encodeName(target).constData())
            != 0)
        failure = errno;
    if (failure) {
        *error = Platform::Error::posix(failure, target);
        return false;
    }
    // The rename itself lasts once the folder is synced.
    const int folder = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                              O_RDONLY | O_CLOEXEC);
    // Failing to open or sync the folder does not change the result, since the target is already
    // replaced.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace VKTPendingTargetFile
