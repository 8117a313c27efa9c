/*
 * Turns a VKTTelemetryAlert into a Platform::Alert, runs it and answers its response as an
 * integer. The HTML view under the texts is built when the description names a resource. If the
 * application is about to quit when the run ends, the answer is 0, which matches no button since
 * their responses start at 1000.
 */
#include "ShellUI/VKTTelemetryAlertPresenter.h"

#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "ShellUI/VKTBundleHTML.h"

#include <QScrollArea>
#include <QTextBrowser>

#include <memory>

using namespace Qt::StringLiterals;

QWidget *VKTTelemetryAlertPresenter::newAccessoryView(const QString &resource)
{
    // The text view scrolls itself: a vertical scroller and a line border, 500 × 250.
    auto *textView = new QTextBrowser;
    textView->setObjectName(u"telemetryAccessoryTextView"_s);
    textView->setReadOnly(true);
    textView->setOpenLinks(false);
    textView->setFrameShape(QFrame::Box);
    textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView->setFixedSize(500, 250);
    textView->setHtml(VKTBundleHTML::resourceHTML(resource));
    return textView;
}

int VKTTelemetryAlertPresenter::runModal(const VKTTelemetryAlert &description)
{
    Platform::Alert alert;
    alert.setAlertStyle(description.style == VKTTelemetryAlert::Style::Warning
                            ? Platform::AlertStyle::Warning
                            : Platform::AlertStyle::Informational);
    alert.setMessageText(description.message);
    alert.setInformativeText(description.informativeText);
    for (const QString &title : description.buttons)
        alert.addButton(title);
    // Declared after the alert and so destroyed before it. Were the order reversed, an alert that
    // had taken the view as its child would delete it first, and this pointer would delete it
    // again.
    std::unique_ptr<QWidget> accessory;
    if (!description.accessoryResource.isEmpty()) {
        accessory.reset(newAccessoryView(description.accessoryResource));
        alert.setAccessoryView(accessory.get());
    }
    const int response = int(alert.runModal());
    // A modal run ended by the quitting application answers a button nobody chose.
    if (Platform::Application::shared().isTerminationApproved())
        return 0;
    return response;
}
