#pragma once

#include "Platform/AppKit/Responder.h"
#include "Platform/AppKit/WindowDelegate.h"

#include <QObject>
#include <QPointer>

namespace Platform {

class Window;

/*!
    \brief Owns a window, made on first use: from the builder named by windowNibName(), or by an
    override of loadWindow(). It is the window's next responder and, unless another delegate was
    set, its delegate: override the WindowDelegate members (windowShouldClose() may refuse a
    user close; windowDidClose() comes on the pass after the close).

        auto *controller = new MyWindowController;   // nothing built yet
        controller->showWindow(nullptr);             // loads, windowDidLoad(), key and front

    \note Main thread only. The controller deletes its window when it goes.
*/
class WindowController : public QObject, public Responder, public WindowDelegate
{
    Q_OBJECT

public:
    explicit WindowController(Window *window = nullptr, QObject *parent = nullptr);
    explicit WindowController(const QString &windowNibName, QObject *parent = nullptr);
    ~WindowController() override;

    QObject *responderObject() override { return this; }

    QString windowNibName() const { return m_windowNibName; }

    // The window, loaded first when needed (windowWillLoad(), loadWindow(), windowDidLoad());
    // null when loading yields none.
    Window *window();
    bool isWindowLoaded() const { return m_window != nullptr; }
    // Takes ownership of \a window (the old one is deleted unless it is the same).
    void setWindow(Window *window);

    // Loads the window and makes it key and front.
    virtual void showWindow(QObject *sender);
    // Closes the window without asking the delegate.
    virtual void close();

protected:
    virtual void windowWillLoad() { }
    // Builds the window: by default through Nib with windowNibName().
    virtual void loadWindow();
    virtual void windowDidLoad() { }

private:
    QString m_windowNibName;
    QPointer<Window> m_window;
    bool m_loading = false;
};

} // namespace Platform
