#pragma once

#include <QString>

/*!
    The rich texts the shell shows (the consent text, the credits, the acknowledgments) are HTML
    resources of the bundle ("<name>.html"): Qt shows no RTF.
*/
namespace VKTBundleHTML {

// The HTML of the bundle resource \a name (UTF-8), or an empty string when there is none.
QString resourceHTML(const QString &name);

} // namespace VKTBundleHTML
