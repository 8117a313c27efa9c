#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace VKTConverterProgram {

// Whether \a path is a folder of this user that nobody else can enter (mode 0700 or stricter),
// not a link; \a problem says why not.
bool isPrivateFolder(const QString &path, QString *problem);
// Whether \a path lies inside \a folder once both are resolved.
bool liesInside(const QString &path, const QString &folder);

// On SIGTERM (or SIGINT, SIGHUP) the program ends its running children first, then itself.
void installTerminationHandler();
// The file that a termination removes before the program ends (a result not yet in place);
// an empty path: none.
void setPendingFile(const QString &path);
// Runs \a program with \a arguments as a child that ends with this program (PR_SET_PDEATHSIG)
// and that a SIGTERM of this program ends too; its output goes to this program's standard
// error. Answers its exit code, or -1 when it could not start or crashed.
int runChild(const QString &program, const QStringList &arguments);

// How runChild() starts a child besides.
struct ChildOptions
{
    // The child leads a process group of its own, which a SIGTERM of this program ends (after a
    // second, by SIGKILL) and which is ended when the child has exited: what it started goes
    // with it.
    bool ownProcessGroup = false;
    // Written to the child's standard input, which is then closed.
    std::optional<QByteArray> standardInput;
};
int runChild(const QString &program, const QStringList &arguments, const ChildOptions &options);

// Whether the font cache that FONTCONFIG_FILE names is stale: the configuration or a font
// folder changed since the caches were written.
bool fontCacheIsStale();

} // namespace VKTConverterProgram
