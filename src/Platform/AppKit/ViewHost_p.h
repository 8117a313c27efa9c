#pragma once

#include <QWidget>

namespace Platform {

// The helper object of type \a Host that a view carries as a direct child named \a name (the
// keeper of its tracking areas, of its cursor rectangles); made with `new Host(view)` when
// \a create is set and there is none. Main thread.
template<class Host> Host *viewHost(const QWidget *view, const QString &name, bool create)
{
    auto *host = view->findChild<Host *>(name, Qt::FindDirectChildrenOnly);
    if (!host && create)
        host = new Host(const_cast<QWidget *>(view));
    return host;
}

} // namespace Platform
