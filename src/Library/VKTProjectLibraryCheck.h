#pragma once

#include <QUrl>

namespace Platform {
class Error;
}

/*!
    \brief Checks, and on request repairs, the data folder of the project library: its
    "Contents" and "Projects" folders, the library store and the store of every project found in
    "Projects" (a folder named by a UUID, or by a UUID followed by " Working Copy"; other names,
    such as copies set aside by the store manager, are ignored).

    Works through the store managers' check and repair; never opens a store for use. The first
    failure ends a run; what was repaired before it stays repaired.

    \note Runs on the caller's thread while no store of the library is open.
*/
class VKTProjectLibraryCheck
{
public:
    // The data folder of the application files folder (VKTResourceManager) unless given.
    explicit VKTProjectLibraryCheck(bool useAllModelVersions, const QUrl &dataURL = {});

    bool checkWithError(Platform::Error *error = nullptr) const;
    bool repairWithError(Platform::Error *error = nullptr) const;

    bool useAllModelVersions() const { return m_useAllModelVersions; }
    void setUseAllModelVersions(bool use) { m_useAllModelVersions = use; }

private:
    bool visit(bool repair, Platform::Error *error) const;

    bool m_useAllModelVersions;
    QUrl m_dataURL;
};
