#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace Platform {

/*!
    \brief One posted notification: a name, the sender's identity and the user info.

    The sender is an identity only (an object's address, or null for none); observers compare it
    and never dereference it through the centre.
*/
struct Notification
{
    QString name;
    const void *object = nullptr;
    QVariantMap userInfo;
};

/*!
    \brief Named notifications delivered synchronously to block observers.

        auto token = Platform::NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("VKTGlobalFiltersDidChangeNotification"), nullptr,
            [](const Platform::Notification &n) { ... });
        ...
        Platform::NotificationCenter::defaultCenter().removeObserver(token);

    post() calls every observer registered for the name whose sender filter is null (any sender)
    or equals the posted sender, in registration order, on the posting thread, before it returns.

    \note Thread-safe. Delivery works on a snapshot of the registry, so observers may add and
    remove observers (themselves included) while a notification is delivered: an observer added
    during a post is not called by that post; an observer removed on the posting thread during a
    post is not called after its removal. Removal from another thread does not wait for a post
    that is delivering at that moment: a call that has already begun, or is just beginning,
    may still run once. Remove observers on the thread that posts to them where that matters.
*/
class NotificationCenter
{
public:
    // A registration; 0 is never a valid token.
    using ObserverToken = quint64;

    // What the debug listing shows of one observer.
    struct ObserverInfo
    {
        ObserverToken token = 0;
        QString name;
        const void *object = nullptr; // the sender filter; null means any sender
        QString label; // what the registering code called it, may be empty
    };

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    // The process-wide centre.
    static NotificationCenter &defaultCenter();

    /*!
        Registers \a callback for notifications named \a name (mandatory: a hard parameter
        assertion fails on an empty name or callback) from \a object (null: from any sender).
        \a label only serves the debug listing.
    */
    ObserverToken addObserver(const QString &name, const void *object,
                              std::function<void(const Notification &)> callback,
                              const QString &label = {});
    // Removes one registration; unknown or already removed tokens are ignored.
    void removeObserver(ObserverToken token);

    void post(const Notification &notification);
    void post(const QString &name, const void *object = nullptr, const QVariantMap &userInfo = {});

    // Every registration, oldest first, for the debug listing.
    QList<ObserverInfo> observers() const;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

} // namespace Platform
