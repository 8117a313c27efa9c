#pragma once

#include "Shell/VKTTelemetryManager.h"

#include <QString>

class QWidget;

/*!
    \brief Shows the telemetry manager's alerts (the consent question and the crash prompt) as
    modal Platform::Alert dialogs.

    An alert that names a bundle resource gets a 500 × 250 scrolling, read-only text view under
    its texts with that resource: the HTML file "<name>.html" of the bundle (Qt shows no RTF). A
    missing resource leaves the view empty; the alert still works. The answer is the button's
    response, 1000 + its index.

        VKTTelemetryAlertPresenter presenter;
        VKTTelemetryManager manager(defaults, presenter);

    \note Main thread.
*/
class VKTTelemetryAlertPresenter : public VKTTelemetryPresenter
{
public:
    int runModal(const VKTTelemetryAlert &alert) override;

    // The scrolling text view of \a resource (an HTML bundle resource; empty text when missing),
    // without a parent.
    static QWidget *newAccessoryView(const QString &resource);
};
