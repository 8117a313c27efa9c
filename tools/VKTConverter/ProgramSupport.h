#pragma once

#include <QString>
#include <QStringList>

namespace VKTConverterProgram {

// Whether \a path is a folder of this user that nobody else can enter (mode 0700 or stricter),
// not a link; \a problem says why not.
bool isPrivateFolder(const QString &path, QString *problem);
// Whether \a path lies inside \a folder once both are resolved.
bool liesInside(const QString &path, const QString &folder);

// On SIGTERM (or SIGINT, SIGHUP) the program ends its running children first, then itself.
void installTerminationHandler();
// Runs \a program with \a arguments as a child that ends with this program (PR_SET_PDEATHSIG)
// and that a SIGTERM of this program ends too; its output goes to this program's standard
// error. Answers its exit code, or -1 when it could not start or crashed.
int runChild(const QString &program, const QStringList &arguments);

// Whether the font cache that FONTCONFIG_FILE names is stale: the configuration or a font
// folder changed since the caches were written.
bool fontCacheIsStale();

} // namespace VKTConverterProgram
