/*
 * Keeps a process-wide table from name to builder function, which instantiate() looks up and runs.
 */
#include "Platform/AppKit/Nib.h"

#include <QHash>
#include <QWidget>

namespace Platform {

namespace {
QHash<QString, Nib::Builder> &builders()
{
    // Created on first use, so builders can be registered during static initialization.
    static QHash<QString, Nib::Builder> registry;
    return registry;
}
} // namespace

void Nib::registerBuilder(const QString &name, Builder builder)
{
    if (builder)
        builders().insert(name, std::move(builder));
    else
        builders().remove(name);
}

bool Nib::hasBuilder(const QString &name)
{
    return builders().contains(name);
}

QWidget *Nib::instantiate(const QString &name, QObject *owner)
{
    const auto found = builders().constFind(name);
    if (found == builders().constEnd())
        return nullptr;
    // Copied because the builder may itself change the registry, which would invalidate the
    // iterator.
    const Builder builder = found.value();
    return builder(owner);
}

} // namespace Platform
