#pragma once

#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowController.h"

#include <QPointer>
#include <QTextBrowser>

/*!
    \brief A window with the acknowledgments of the bundle (the HTML resource
    "Acknowledgments": the open-source components this build links, with their licences),
    opened from the About window.

    \note Main thread.
*/
class VKTAcknowledgmentsWindowController : public Platform::WindowController
{
    Q_OBJECT

public:
    explicit VKTAcknowledgmentsWindowController(QObject *parent = nullptr);
    ~VKTAcknowledgmentsWindowController() override;

    void cancelOperation(QObject *sender);
    void close(QObject *sender);

    QTextBrowser *textView() const { return m_textView; }

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    QPointer<QTextBrowser> m_textView;
};
