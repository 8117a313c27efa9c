#include "Platform/Foundation/MainThread.h"

#include <QCoreApplication>
#include <QThread>

namespace Platform {

bool isMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString mainThreadOnlyMessage()
{
    return QStringLiteral("Method should only be executed on the main thread");
}

QString expectedMainThreadMessage()
{
    return QStringLiteral("Expected call on the main thread");
}

QVariantMap &threadDictionary()
{
    thread_local QVariantMap dictionary;
    return dictionary;
}

} // namespace Platform
