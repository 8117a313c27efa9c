/*
 * Looks up an HTML resource in the main bundle and returns its whole text decoded as UTF-8; a
 * resource that cannot be opened gives an empty string, like a missing one.
 */
#include "ShellUI/VKTBundleHTML.h"

#include "Platform/Foundation/Bundle.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace VKTBundleHTML {

QString resourceHTML(const QString &name)
{
    const QString path = Platform::Bundle::mainBundle().pathForResource(name, u"html"_s);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace VKTBundleHTML
