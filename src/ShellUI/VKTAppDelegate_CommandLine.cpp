/*
 * Interprets the command line and keeps the marker file that switches updates off.
 * dispatchArguments() passes the process arguments and the marker's location to handleArguments(),
 * which carries out each option in turn and gives back an exit status, or none if there was no
 * option. Only dispatchArguments() ends the process, so the functions below it can be called with
 * any argument list and marker location. Creating the marker takes two steps, writing the empty
 * file and then setting its group and mode.
 */
#include "ShellUI/VKTAppDelegate.h"

#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Bundle.h"
#include "Shell/VKTConstants.h"
#include "ShellUI/VKTOutputToConsole.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// The group of the no-updates marker: the administrators' group of the machine-wide folder.
constexpr const char *appDelegateNoUpdatesMarkerGroup = "staff";

// The marker's group and mode, set through a descriptor of the file just written: the
// machine-wide folder is writable by its group, and a name swapped for a link between the write
// and these calls must not hand another file's ownership and mode over.
bool appDelegateSetMarkerAttributes(const QString &path, Platform::Error *error)
{
    // The re-entrant lookup keeps the entry's strings in this buffer. A failed lookup gives a
    // nonzero result, while a group that is merely absent gives zero with a null pointer, so both
    // are tested.
    std::vector<char> buffer(16384);
    group entry {};
    group *found = nullptr;
    const int lookup = ::getgrnam_r(appDelegateNoUpdatesMarkerGroup, &entry, buffer.data(),
                                    buffer.size(), &found);
    if (lookup != 0 || !found) {
        return Platform::setError(
            error,
            Platform::Error::make(u"NSCocoaErrorDomain"_s, 513,
                                  u"The group \u201cstaff\u201d does not exist."_s));
    }
    // O_NOFOLLOW makes the open fail when the last part of the path is a link. Read access is
    // enough, since changing group and mode depends on who owns the file and not on how it was
    // opened.
    const int descriptor
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return Platform::setError(
            error,
            Platform::FileSystem::fileError(errno, path, Platform::FileSystem::Access::Write));
    }
    struct stat status
    {
    };
    // Keeps the first error until after close(), which may itself change errno. Anything but a
    // regular file is reported as EINVAL, and the owner argument of -1 leaves the file's owner as
    // it is.
    int failure = 0;
    if (::fstat(descriptor, &status) != 0)
        failure = errno;
    else if (!S_ISREG(status.st_mode))
        failure = EINVAL;
    else if (::fchown(descriptor, uid_t(-1), found->gr_gid) != 0 || ::fchmod(descriptor, 0644) != 0)
        failure = errno;
    ::close(descriptor);
    if (failure != 0) {
        return Platform::setError(
            error,
            Platform::FileSystem::fileError(failure, path, Platform::FileSystem::Access::Write));
    }
    return true;
}
} // namespace

QUrl VKTAppDelegate::noUpdatesURL()
{
    // An unset and an empty variable both select the usual marker. With the folder "/tmp/t" and
    // the identifier "a.b" the result is "/tmp/t/.a.b.no-updates".
    const QString folder = qEnvironmentVariable("VKT_NO_UPDATES_DIRECTORY");
    if (folder.isEmpty())
        return VKTConstants::URLForNoUpdates();
    return QUrl::fromLocalFile(folder + u"/."_s + VKTResourceManager::bundleInfo().identifier
                               + u".no-updates"_s);
}

QString VKTAppDelegate::helpText()
{
    return u"Usage: %1 [options] arguments ..."_s.arg(Platform::Bundle::mainBundle().bundleName())
        + u"\n"_s + u"\nOptions:"_s
        + u"\n-h, --help                    show this help message and exit"_s
        + u"\n--version                     show application version"_s
        + u"\n--disable-updates             disable automatic updates for admins"_s
        + u"\n--enable-updates              enable automatic updates"_s;
}

QString VKTAppDelegate::versionText()
{
    const Platform::Bundle &bundle = Platform::Bundle::mainBundle();
    // All three values are inserted in a single pass, so a "%2" inside the bundle name would be
    // kept as text and not be replaced.
    return u"%1 Version %2 (%3)"_s.arg(bundle.bundleName(), bundle.shortVersionString(),
                                       bundle.bundleVersion());
}

bool VKTAppDelegate::disableUpdates(const QUrl &noUpdatesURL, Platform::Error *error)
{
    const QString path = noUpdatesURL.toLocalFile();
    // An existing marker is a success and is not written again, so giving the option twice does no
    // harm.
    if (Platform::FileSystem::exists(path))
        return true;
    if (!Platform::FileSystem::writeDataAtomically({}, path, error))
        return false;
    return appDelegateSetMarkerAttributes(path, error);
}

bool VKTAppDelegate::enableUpdates(const QUrl &noUpdatesURL, Platform::Error *error)
{
    const QString path = noUpdatesURL.toLocalFile();
    // exists() follows links and is false for a link without a target, so links are tested
    // separately and such a leftover is removed too. With nothing at the path, updates are already
    // enabled.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return true;
    return Platform::FileSystem::removeItem(path, error);
}

bool VKTAppDelegate::argumentsHoldOption(const QStringList &arguments)
{
    // These spellings must match the branches of handleArguments(). An argument has to be equal as
    // a whole: "--version=1" is no option.
    static const QStringList options
        = { u"-h"_s, u"--help"_s, u"--version"_s, u"--disable-updates"_s, u"--enable-updates"_s };
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        if (options.contains(arguments.at(index)))
            return true;
    }
    return false;
}

std::optional<int> VKTAppDelegate::handleArguments(const QStringList &arguments,
                                                   const QUrl &noUpdatesURL)
{
    // Two flags are needed because "no option" and "success" differ for the caller. For {"Tavrel",
    // "--version", "x", "--disable-updates"} with a marker that cannot be written, the version is
    // printed, "x" is skipped, the error is printed and the result is 1.
    bool handled = false;
    bool failed = false;
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        if (argument == u"-h"_s || argument == u"--help"_s) {
            VKTOutputToConsole(u"%@"_s, { helpText() });
        } else if (argument == u"--version"_s) {
            VKTOutputToConsole(u"%@"_s, { versionText() });
        } else if (argument == u"--disable-updates"_s) {
            Platform::Error error;
            if (disableUpdates(noUpdatesURL, &error)) {
                VKTOutputToConsole(u"Disabled automatic updates."_s);
            } else {
                VKTOutputToConsole(u"Unable to disable automatic updates: %@"_s,
                                   { error.localizedDescription() });
                // A failure does not stop the loop: later options still run, and their success
                // does not clear the flag.
                failed = true;
            }
        } else if (argument == u"--enable-updates"_s) {
            Platform::Error error;
            if (enableUpdates(noUpdatesURL, &error)) {
                VKTOutputToConsole(u"Enabled automatic updates."_s);
            } else {
                VKTOutputToConsole(u"Unable to enable automatic updates: %@"_s,
                                   { error.localizedDescription() });
                failed = true;
            }
        } else {
            // Skips the assignment below, so an unknown argument alone does not count as handled.
            continue;
        }
        handled = true;
    }
    if (!handled)
        return std::nullopt;
    return failed ? 1 : 0;
}

QStringList VKTAppDelegate::filesInArguments(const QStringList &arguments)
{
    QStringList files;
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        // Whatever starts with a dash is taken for an option, even if a file has that name; such a
        // file can be given as "./-name".
        if (argument.isEmpty() || argument.startsWith(u'-'))
            continue;
        // Relative names are resolved against the current folder now, so they stay valid if it
        // changes before the files are opened. Existing folders pass this test as well.
        const QFileInfo info(argument);
        if (info.exists())
            files.append(info.absoluteFilePath());
    }
    return files;
}

bool VKTAppDelegate::dispatchArguments()
{
    const std::optional<int> status
        = handleArguments(QCoreApplication::arguments(), noUpdatesURL());
    // No status means that no option was given, which is different from the status 0.
    if (!status)
        return true;
    exitProcess(*status);
    return false;
}
