#pragma once

#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowController.h"

#include <QLabel>
#include <QPointer>
#include <QTextBrowser>

#include <memory>

class VKTAcknowledgmentsWindowController;

/*!
    \brief The About window: the application's icon, name, version and build, the credits and
    the copyright, read from the bundle when the window loads (once; every showing reuses the
    window and its text).

    The text is built from five pieces: the bundle name (bold, 30 pt), "\nVersion %1 (%2)\n\n\n"
    with the short version and the build number (bold, 12 pt), the bundle resource "Credits"
    (HTML, as stored), "\n\n" and the copyright (9 pt). A button opens the acknowledgments window,
    created on the first request and kept.

    \note Main thread. The application delegate creates one on first use and keeps it.
*/
class VKTAboutWindowController : public Platform::WindowController
{
    Q_OBJECT

public:
    explicit VKTAboutWindowController(QObject *parent = nullptr);
    ~VKTAboutWindowController() override;

    // The copyright line (the design's Info dictionary value).
    static QString humanReadableCopyright();

    void showAboutWindow(QObject *sender);
    void hideAboutWindow(QObject *sender);
    // Not visible: key and front; visible and key: ordered out; visible, not key: key and front.
    void toggleAboutWindow(QObject *sender);
    void close(QObject *sender);
    void cancelOperation(QObject *sender);
    void showAcknowledgments(QObject *sender);

    // Outlets.
    QLabel *imageView() const { return m_imageView; }
    QTextBrowser *textView() const { return m_textView; }
    VKTAcknowledgmentsWindowController *acknowledgmentsWindowController() const
    {
        return m_acknowledgmentsWindowController.get();
    }

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    QPointer<QLabel> m_imageView;
    QPointer<QTextBrowser> m_textView;
    std::unique_ptr<VKTAcknowledgmentsWindowController> m_acknowledgmentsWindowController;
};
