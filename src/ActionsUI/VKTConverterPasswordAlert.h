#pragma once

#include "Conversion/VKTConverterPasswordPrompting.h"

class VKTProgressWindowController;

/*!
    \brief The password prompt of a protected document being imported: the alert "Password
    Protected Document" with a password field and the buttons "Continue" and "Cancel", shown on
    the main thread through the progress window's hand-over while the import waits on its
    background thread.

    The entered password is handed to the import and not kept here: the field is emptied as soon
    as the alert has ended, and nothing of it is logged.
*/
class VKTConverterPasswordAlert : public VKTConverterPasswordPrompting
{
public:
    // Shows the alert through \a controller's hand-over (its run must be in progress).
    explicit VKTConverterPasswordAlert(VKTProgressWindowController &controller);

    // Background thread only (the hand-over waits for the main thread).
    std::optional<QString> promptForPassword(const QString &documentName) override;

    // The alert itself: the entered text after "Continue", nothing after "Cancel". Main thread.
    static std::optional<QString> runPasswordAlert(const QString &documentName);

    // Installs one prompter for the shared progress window, for the life of the process. Main
    // thread.
    static void installForSharedProgressWindow();

private:
    VKTProgressWindowController &m_controller;
};
