#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace Platform {

/*!
    \brief What the machine is: model, memory, processors, screens and preferred languages.

    - machineModel: the DMI product name (sysfs "class/dmi/id/product_name"), else "Unknown".
    - memorySize: the physical memory in bytes (sysconf).
    - processorCount: the processors online (sysconf), at least 1.
    - processorFrequency: the nominal frequency of the first processor in Hz, from cpufreq's
      "cpuinfo_max_freq" (kHz), else the first "cpu MHz" line of /proc/cpuinfo; 0 when neither
      is readable.
    - screens: each screen's frame in points, its size in device pixels and its scale factor; empty
   without a QGuiApplication.
    - preferredLanguages: the system locale's interface languages, most preferred first.

    The readers of sysfs and procfs take the root folder, so tests can give a tree of their own.
    Any thread except screens(), which is main-thread only (Qt Gui).
*/
namespace HostInfo {

struct Screen
{
    // The frame in device-independent pixels (points), in the virtual desktop.
    QRect frame;
    QSize pixelSize;
    double scaleFactor = 1.0;
};

QString machineModel(const QString &root = QStringLiteral("/"));
quint64 memorySize();
int processorCount();
quint64 processorFrequency(const QString &root = QStringLiteral("/"));
QList<Screen> screens();
QStringList preferredLanguages();

} // namespace HostInfo

} // namespace Platform
