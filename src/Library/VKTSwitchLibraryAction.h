#pragma once

#include "Actions/VKTAction.h"

#include <QString>
#include <QUrl>

// The ways of switching to another application files folder.
enum VKTSwitchLibraryMode : unsigned {
    // Use the destination as it is (created when missing).
    VKTSwitchLibraryModeOpen = 0,
    // Create the destination, which must not exist, empty.
    VKTSwitchLibraryModeCreate = 1,
    // Copy the current folder to the destination, which must not exist.
    VKTSwitchLibraryModeCopy = 2,
    // Copy as above, then remove the current folder.
    VKTSwitchLibraryModeMove = 3,
};

// "Unable to switch library" (VKTErrorDomain).
inline constexpr qint64 VKTErrorCodeUnableToSwitchLibrary = 170;

/*!
    \brief Moves the application to another application files folder (the folder holding "Data",
    the lock and the window state): opens the one there, creates an empty one, or copies or moves
    the current one there, and then records the new location ("VKTApplicationFilesPath").

    Both folders are compared with their symbolic links resolved and "." and ".." removed: the
    same folder answers Unchanged; one inside the other (whole path components: "/x/Lib2" is not
    inside "/x/Lib") fails with 170, as does an existing destination for create, copy and move.
    Opening an existing folder that is not an application files folder (it holds items but no
    "Data" folder) fails with 170 too, instead of strewing the library's files among the user's.
    Copy and move refuse while the shared library controller has its store open (its unsaved
    work would not be in the copy, and a move would remove it). The location is recorded only
    once the destination is ready; in move mode the current folder is removed after that.

    \note Needs neither a library nor a project context; touches no object context. Any thread.
*/
class VKTSwitchLibraryAction : public VKTAction
{
public:
    // Hard assertion "Invalid parameter not satisfying: destinationURL" for an empty URL.
    VKTSwitchLibraryAction(const QUrl &destinationURL, unsigned mode);
    ~VKTSwitchLibraryAction() override;

    QUrl destinationURL() const { return m_destinationURL; }
    void setDestinationURL(const QUrl &url) { m_destinationURL = url; }
    unsigned mode() const { return m_mode; }
    void setMode(unsigned mode) { m_mode = mode; }

    bool requiresLibrary() const override;
    bool requiresProject() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    // Whether \a inner lies inside \a outer, compared by whole path components (both cleaned
    // absolute paths).
    static bool isPathInside(const QString &inner, const QString &outer);

private:
    QUrl m_destinationURL;
    unsigned m_mode;
};
