#pragma once

// A graphical library started in a temporary folder with the library window's hooks installed,
// scripted alerts and sheets, a beep counter, and helpers that type into fields and run a
// command that shows an application-modal sheet while a script works the sheet.

#include "Library/VKTProjectLibraryController.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Error.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QLineEdit;
class VKTProjectController;
class VKTProjectLibraryWindowController;
class VKTProjectProxy;

namespace ShellUITest {

class BeepCounter : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

// Records every alert; sheets stay open until the test ends them with a button.
class ScriptedAlerts : public Platform::AlertPresenter
{
public:
    struct Shown
    {
        QString message;
        QString informative;
        QStringList buttons;
    };
    ScriptedAlerts() { Platform::Alert::setPresenter(this); }
    ~ScriptedAlerts() override { Platform::Alert::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::Alert &alert) override;
    void beginSheet(Platform::Alert &alert, Platform::Window *window,
                    std::function<void(Platform::ModalResponse)> done) override;
    qsizetype openSheets() const { return m_open.size(); }
    // Ends the oldest open sheet with the button at \a index.
    void finish(int index);

    QList<Shown> shown;

private:
    QList<std::function<void(Platform::ModalResponse)>> m_open;
};

class LibraryWindowFixture
{
public:
    LibraryWindowFixture();
    ~LibraryWindowFixture();

    VKTProjectLibraryWindowController *window() const;
    // The names in the list, top to bottom.
    QStringList listedNames() const;
    // A project made by the create action, with \a lastOpened seconds after a fixed date.
    VKTProjectProxy *createProject(const QString &name, int lastOpened = 0);
    VKTProjectProxy *projectNamed(const QString &name) const;
    bool isOpen(VKTProjectProxy *proxy) const;
    // Opens Alpha (made on the first call) with display from the library window, as the user
    // does: its controller, or null when it did not open as the only project.
    std::shared_ptr<VKTProjectController> openAlpha();

    // Types \a text into \a field as key presses (the field's edits reach its binding).
    static void typeInto(QLineEdit *field, const QString &text);
    static void pressReturn(QLineEdit *field);
    // Runs \a command, which shows an application-modal sheet, while \a script works the sheet
    // from the sheet's modal loop.
    static void runWithSheet(const std::function<void()> &command,
                             const std::function<void()> &script);
    // Shows a window that stands in for a project window: the library window closes after a
    // project opened only while another window that can be main shows.
    void showProjectWindowStandIn();

    std::shared_ptr<VKTProjectLibraryController> library;
    Platform::Error error;
    BeepCounter beeps;
    ScriptedAlerts alerts;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<Platform::Window> m_projectWindowStandIn;
};

} // namespace ShellUITest
