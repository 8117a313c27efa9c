#pragma once

// What the text editor benchmarks share: a project controller without a window of its own, a
// bounded pump of the event loop, and a text editor shown in a window of its own.

#include "Areas/VKTAreaHost.h"
#include "EditorsUI/VKTTextDocumentEditorArea.h"
#include "Platform/AppKit/Window.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QRect>

#include <functional>

// A project controller the benchmark owns, shown in no window.
class BenchProject : public VKTWindowedProjectController
{
public:
    BenchProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

// Turns the event loop until \a condition holds or \a milliseconds have passed; answers whether
// it holds.
inline bool benchPumpUntil(const std::function<bool()> &condition, int milliseconds = 60000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

// An editor in a window of its own, shown, until it goes (the editor with it).
struct ShownEditor
{
    explicit ShownEditor(VKTTextDocumentEditorArea *editor)
        : editor(editor)
    {
        window.setContentView(host);
        window.resize(900, 700);
        if (editor)
            host->setArea(editor);
        window.show();
    }
    ~ShownEditor()
    {
        host->setArea(nullptr);
        delete editor.data();
        window.close();
        QCoreApplication::processEvents();
    }
    ShownEditor(const ShownEditor &) = delete;
    ShownEditor &operator=(const ShownEditor &) = delete;

    Platform::Window window;
    VKTAreaHost *host = new VKTAreaHost(QRect(0, 0, 900, 700));
    QPointer<VKTTextDocumentEditorArea> editor;
};
