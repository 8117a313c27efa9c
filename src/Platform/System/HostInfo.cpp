#include "Platform/System/HostInfo.h"

#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

#include <unistd.h>

namespace Platform::HostInfo {

namespace {

QByteArray hostInfoFile(const QString &root, const QString &relativePath)
{
    QString path = root;
    if (!path.endsWith(u'/'))
        path += u'/';
    QFile file(path + relativePath);
    // sysfs and procfs report no size: read up to a bound.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(1 << 20);
}

} // namespace

QString machineModel(const QString &root)
{
    const QString model
        = QString::fromUtf8(hostInfoFile(root, QStringLiteral("sys/class/dmi/id/product_name")))
              .trimmed();
    return model.isEmpty() ? QStringLiteral("Unknown") : model;
}

quint64 memorySize()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return quint64(pages) * quint64(pageSize);
}

int processorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? int(count) : 1;
}

quint64 processorFrequency(const QString &root)
{
    bool ok = false;
    const quint64 kiloHertz
        = hostInfoFile(root, QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"))
              .trimmed()
              .toULongLong(&ok);
    if (ok && kiloHertz > 0)
        return kiloHertz * 1000;
    const QList<QByteArray> lines = hostInfoFile(root, QStringLiteral("proc/cpuinfo")).split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("cpu MHz"))
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const double megaHertz = line.mid(colon + 1).trimmed().toDouble(&ok);
        if (ok && megaHertz > 0)
            return quint64(megaHertz * 1e6);
    }
    return 0;
}

QList<Screen> screens()
{
    QList<Screen> result;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return result;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const double scale = screen->devicePixelRatio();
        result.append({ screen->geometry(), (QSizeF(screen->size()) * scale).toSize(), scale });
    }
    return result;
}

QStringList preferredLanguages()
{
    return QLocale::system().uiLanguages();
}

} // namespace Platform::HostInfo
