/*
 * Builds the class description once, on first use, and lets the lifecycle base add its observable
 * property to it; construction is simply forwarded to that base.
 */
#include "Externals/WZFoundation/ViewController/WZViewController.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &WZViewController::staticObjectClass()
{
    static const auto info = [] {
        Platform::ObjectClass::Builder<WZViewController> builder(u"WZViewController"_s);
        return viewInstalledProperty(builder).build();
    }();
    return info;
}

WZViewController::WZViewController(const QString &nibName, QObject *parent)
    : WZViewControllerLifecycle(nibName, parent)
{ }

WZViewController::~WZViewController() = default;
