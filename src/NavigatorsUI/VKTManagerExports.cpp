/*
 * Keeps one process-wide exports object in a function-local static, created on first use;
 * installed() yields null until install() has supplied an object.
 */
#include "NavigatorsUI/VKTManagerExports.h"

#include <QCoreApplication>

namespace {

std::shared_ptr<VKTManagerExports> &installedExports()
{
    static std::shared_ptr<VKTManagerExports> exports;
    return exports;
}

} // namespace

VKTManagerExports::~VKTManagerExports() = default;

void VKTManagerExports::install(std::shared_ptr<VKTManagerExports> exports)
{
    // Drops the reference to the previous object; passing null leaves nothing installed.
    installedExports() = std::move(exports);
}

VKTManagerExports *VKTManagerExports::installed()
{
    // The raw pointer does not keep the object alive across a later install().
    return installedExports().get();
}

QString VKTManagerExports::unavailableToolTip()
{
    return QCoreApplication::translate("VKTEntityBrowserWindowController",
                                       "Exports and reports are not available in this version.");
}
