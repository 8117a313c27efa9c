#pragma once

#include <QString>

#include <optional>

/*!
    \brief Asks the user for the password of a protected document ("Password Protected
    Document"). The alert is the widget layer's: it installs a prompter at start, which shows
    the alert on the main thread while the calling import waits.

    Without one installed (headless, tests) a protected document shows no prompt.
*/
class VKTConverterPasswordPrompting
{
public:
    virtual ~VKTConverterPasswordPrompting();
    // The password entered for the document named \a documentName ("Continue"), or nothing
    // ("Cancel"). Called on an import's background thread, never on the main thread.
    virtual std::optional<QString> promptForPassword(const QString &documentName) = 0;

    // Not owned; null removes the prompter.
    static void install(VKTConverterPasswordPrompting *prompter);
    static VKTConverterPasswordPrompting *installed();
};
