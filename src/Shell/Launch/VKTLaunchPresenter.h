#pragma once

#include "Actions/VKTAction.h"
#include "Actions/VKTActionResult.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace Platform {
class Error;
}

// A critical alert of the launch chain: message, informative text and the buttons in the order
// they are added (the first is the default).
struct VKTLaunchAlert
{
    QString messageText;
    QString informativeText;
    QStringList buttons;
};

// The first button's answer of an alert (Platform::Alert's numbering: 1000 + the button's index).
inline constexpr qint64 VKTLaunchAlertFirstButtonReturn = 1000;

/*!
    \brief What the launcher shows in graphical mode: its critical alerts, the progress window of
    the actions it runs, the errors it presents and the choice of a missing library folder.

    The launcher is core and shows no widget itself; the application delegate implements this with
    Platform::Alert, the open panel and the perform pipeline's progress window. A headless
    launcher never calls it.

    \note Main thread.
*/
class VKTLaunchPresenter
{
public:
    enum class MissingLibraryChoice { UseDefaultLocation, ChooseLibrary, Cancel };

    virtual ~VKTLaunchPresenter();

    // Runs \a alert modally (critical style) and answers 1000 + the index of the chosen button.
    virtual qint64 runCriticalAlert(const VKTLaunchAlert &alert) = 0;
    // Performs \a action through the pipeline on the application object with a progress window,
    // no HUD, no error presentation and no sender; answers its result.
    virtual VKTActionResultPtr performActionWithProgressWindow(const VKTActionPtr &action) = 0;
    // Presents \a error as an application alert.
    virtual void presentError(const Platform::Error &error) = 0;
    // The informational alert "Missing library" / "Could not load library "%@"" (\a libraryName)
    // with "Use Default Library Location", "Choose Library…" and "Cancel".
    virtual MissingLibraryChoice missingLibraryChoice(const QString &libraryName) = 0;
    // The open panel "Choose Tavrel Library" (one library bundle, no folders of other kinds);
    // nothing when it is cancelled.
    virtual std::optional<QUrl> chooseLibrary() = 0;
};
