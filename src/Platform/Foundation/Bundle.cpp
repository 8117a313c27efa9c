/*
 * Maps resource names to paths below one root folder and carries the program's identity strings.
 * Lookups pass through resolved(), which joins a relative name to the root and answers an empty
 * string for one that staysInside() refuses. The public methods pass that on as an empty path, URL
 * or list, so callers test for emptiness instead of handling an error.
 */
#include "Platform/Foundation/Bundle.h"

#include "Platform/Foundation/BundleInfo.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

// Compares whole components: "a..b" passes, while "a/../b" is refused although it would end up
// inside. A leading colon is refused because it starts a Qt resource path.
bool staysInside(const QString &relative)
{
    if (relative.startsWith(u'/') || relative.startsWith(u':'))
        return false;
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    return !parts.contains(u".."_s);
}

} // namespace

Bundle::Bundle(const QString &resourceRoot, const QString &name, const QString &identifier,
               const QString &shortVersion, const QString &buildNumber)
    : m_resourceRoot(resourceRoot)
    , m_name(name)
    , m_identifier(identifier)
    , m_shortVersion(shortVersion)
    , m_buildNumber(buildNumber)
{ }

const Bundle &Bundle::mainBundle()
{
    // Built on first use and shared from then on; the identity strings are fixed at compile time.
    static const Bundle bundle(u":/Resources"_s, QStringLiteral(TAVREL_BUNDLE_NAME),
                               QStringLiteral(TAVREL_BUNDLE_IDENTIFIER),
                               QStringLiteral(TAVREL_BUNDLE_SHORT_VERSION),
                               QStringLiteral(TAVREL_BUNDLE_BUILD_NUMBER));
    return bundle;
}

QString Bundle::resolved(const QString &relative) const
{
    if (!staysInside(relative))
        return {};
    return relative.isEmpty() ? m_resourceRoot : m_resourceRoot + u'/' + relative;
}

QString Bundle::pathForResource(const QString &name, const QString &type,
                                const QString &subdirectory) const
{
    if (name.isEmpty())
        return {};
    // "English" of type "plist" in "WordLists" becomes "WordLists/English.plist".
    QString relative = subdirectory.isEmpty() ? name : subdirectory + u'/' + name;
    if (!type.isEmpty())
        relative += u'.' + type;
    if (!staysInside(subdirectory))
        return {};
    const QString path = resolved(relative);
    // isFile() turns away folders as well as missing entries.
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

QUrl Bundle::URLForResource(const QString &name, const QString &type,
                            const QString &subdirectory) const
{
    const QString path = pathForResource(name, type, subdirectory);
    // The path brings its own colon: ":/Resources/a.png" becomes "qrc:/Resources/a.png". This
    // relies on a root that starts with ":".
    return path.isEmpty() ? QUrl() : QUrl(u"qrc"_s + path);
}

QStringList Bundle::pathsForResourcesOfType(const QString &type, const QString &subdirectory) const
{
    const QString folder = resolved(subdirectory);
    if (folder.isEmpty())
        return {};
    // An empty filter list makes QDir accept every name.
    const QStringList filters = type.isEmpty() ? QStringList() : QStringList { u"*."_s + type };
    QStringList paths;
    const QDir dir(folder);
    for (const QString &file : dir.entryList(filters, QDir::Files, QDir::Name))
        paths.append(dir.filePath(file));
    return paths;
}

} // namespace Platform
