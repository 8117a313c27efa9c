#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace Platform {

/*!
    \brief The program's bundle: its resources by name, type and subfolder, and its name,
    identifier, short version and build number.

    The resources are the files of the source tree's resources/ folder, compiled into every
    executable through Qt's resource system under ":/Resources" (a file resources/WordLists/
    English.plist is ":/Resources/WordLists/English.plist"). A lookup names the resource without
    its type ("Colors", type "plist"); the name may carry subfolders ("WordLists/English"), and
    \a subdirectory adds one in front. Names that leave the resource folder (an absolute path, a
    ".." component) or that name a folder find nothing. The identity comes from CMake
    (BundleInfo.h.in): the project version is the short version, TAVREL_BUILD_NUMBER the build
    number.

    Immutable after construction; any thread.
*/
class Bundle
{
public:
    static const Bundle &mainBundle();

    // ":/Resources".
    QString resourcePath() const { return m_resourceRoot; }

    // The resource's path (for QFile and the platform's readers), or an empty string when the
    // bundle has no such file. An empty \a type takes \a name as the whole file name.
    QString pathForResource(const QString &name, const QString &type,
                            const QString &subdirectory = {}) const;
    // The same as a "qrc:" URL; empty when there is no such file.
    QUrl URLForResource(const QString &name, const QString &type,
                        const QString &subdirectory = {}) const;
    // The paths of every file of \a type (every file when empty) directly in \a subdirectory,
    // sorted by name.
    QStringList pathsForResourcesOfType(const QString &type,
                                        const QString &subdirectory = {}) const;

    QString bundleName() const { return m_name; }
    QString bundleIdentifier() const { return m_identifier; }
    QString shortVersionString() const { return m_shortVersion; }
    QString bundleVersion() const { return m_buildNumber; }

    Bundle(const QString &resourceRoot, const QString &name, const QString &identifier,
           const QString &shortVersion, const QString &buildNumber);

private:
    // The resource folder joined with \a relative, or nothing when \a relative leaves it.
    QString resolved(const QString &relative) const;

    QString m_resourceRoot;
    QString m_name;
    QString m_identifier;
    QString m_shortVersion;
    QString m_buildNumber;
};

} // namespace Platform
