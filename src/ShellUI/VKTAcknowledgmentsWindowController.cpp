/*
 * Shows the bundle's acknowledgments HTML in a read-only browser that fills the window.
 * loadWindow() creates the browser and windowDidLoad() fills it, so the resource is read when the
 * window loads and not at each showing. Both the close and the cancel action end in
 * performClose().
 */
#include "ShellUI/VKTAcknowledgmentsWindowController.h"

#include "Platform/AppKit/Window.h"
#include "ShellUI/VKTBundleHTML.h"

#include <QCoreApplication>
#include <QTextBrowser>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

VKTAcknowledgmentsWindowController::VKTAcknowledgmentsWindowController(QObject *parent)
    : Platform::WindowController(u"VKTAcknowledgmentsWindowController"_s, parent)
{
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancelOperation(sender); });
    addActionHandler(u"close:"_s, [this](QObject *sender) { close(sender); });
}

VKTAcknowledgmentsWindowController::~VKTAcknowledgmentsWindowController() = default;

void VKTAcknowledgmentsWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setWindowTitle(
        QCoreApplication::translate("VKTAcknowledgmentsWindowController", "Acknowledgments"));
    m_textView = new QTextBrowser(window);
    m_textView->setObjectName(u"textView"_s);
    m_textView->setReadOnly(true);
    // A followed link would replace the acknowledgments, and this window has no control to go
    // back.
    m_textView->setOpenLinks(false);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_textView);
    window->resize(560, 420);
    setWindow(window);
}

void VKTAcknowledgmentsWindowController::windowDidLoad()
{
    // Needs the m_textView that loadWindow() has set.
    m_textView->setHtml(VKTBundleHTML::resourceHTML(u"Acknowledgments"_s));
}

void VKTAcknowledgmentsWindowController::cancelOperation(QObject *sender)
{
    window()->performClose(sender);
}

void VKTAcknowledgmentsWindowController::close(QObject *sender)
{
    window()->performClose(sender);
}
