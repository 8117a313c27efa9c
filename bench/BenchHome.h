#pragma once

// A benchmark's own throwaway home: the preferences and caches the application writes go into a
// temporary folder, removed when the process ends. The preferences are written once more when
// they are destroyed, after main: the folder goes after that, by a handler registered before
// they exist (handlers run in reverse order).

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

inline void useThrowawayHome(const QString &name)
{
    QTemporaryDir home(QDir::tempPath() + u'/' + name + QStringLiteral("-home-XXXXXX"));
    home.setAutoRemove(false);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    static QString homePath;
    homePath = home.path();
    std::atexit([] { QDir(homePath).removeRecursively(); });
}
