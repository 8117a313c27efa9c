#pragma once

#include "Shell/Launch/VKTLaunchPresenter.h"

/*!
    \brief What the launch chain shows in graphical mode, with the platform's widgets: its
    critical alerts (Platform::Alert), the progress window of the actions it runs (the perform
    pipeline on the application object), the errors it presents, the "Missing library" question
    and the open panel that chooses a library bundle.

    \note Main thread.
*/
class VKTAppLaunchPresenter : public VKTLaunchPresenter
{
public:
    VKTAppLaunchPresenter();
    ~VKTAppLaunchPresenter() override;

    qint64 runCriticalAlert(const VKTLaunchAlert &alert) override;
    VKTActionResultPtr performActionWithProgressWindow(const VKTActionPtr &action) override;
    void presentError(const Platform::Error &error) override;
    MissingLibraryChoice missingLibraryChoice(const QString &libraryName) override;
    std::optional<QUrl> chooseLibrary() override;
};
