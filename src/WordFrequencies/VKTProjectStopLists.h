#pragma once

#include <QUrl>

#include <memory>

namespace Platform {
class Error;
}
class VKTStopList;

/*!
    \brief The stop list of each open project, kept here for its project controller: read from
    the project's "Stoplist.plist" (the working copy's) on first use, written back there when it
    is replaced.

    A project is named by its controller (\a owner, any object the controller's shared pointer
    owns): the entry lives while that controller lives and goes with it, so a project opened
    again reads its file anew.

    \note Main thread (the controller's), as the lists themselves.
*/
class VKTProjectStopLists
{
public:
    // The list of \a owner's project, read from \a fileURL (with the default entries when the
    // file gives none) the first time it is asked for. Callers change a copy and hand it back
    // through replaceStopList().
    static std::shared_ptr<const VKTStopList> stopList(const std::shared_ptr<const void> &owner,
                                                       const QUrl &fileURL);
    // Makes \a list the project's list and writes it to \a fileURL. False with \a error (the
    // list is still the project's, and the failure logged) when the file cannot be written.
    static bool replaceStopList(const std::shared_ptr<const void> &owner,
                                std::shared_ptr<const VKTStopList> list, const QUrl &fileURL,
                                Platform::Error *error = nullptr);
};
