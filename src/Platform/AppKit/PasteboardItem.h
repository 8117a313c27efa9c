#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace Platform {

class Pasteboard;
class PasteboardItem;

// Writes the data of \a type into \a item (item.setData()) when a reader first asks for it. The
// pasteboard is null when the item is read outside one. Called on the main thread.
using PasteboardDataProvider
    = std::function<void(Pasteboard *pasteboard, PasteboardItem &item, const QString &type)>;

/*!
    \brief One item on a pasteboard: data under one or more types, some of them promised and
    provided on demand.

    A reference: copies share the same item. Types keep the order they were first added in,
    which is the order readers see (the writer's preference). A promised type is asked of its
    provider once, on the first read; a provider that writes nothing leaves the type without
    data (readers get an empty QByteArray) and is not asked again.

    \note Main thread only.
*/
class PasteboardItem
{
public:
    PasteboardItem();

    QStringList types() const;
    bool hasType(const QString &type) const { return types().contains(type); }

    void setData(const QByteArray &data, const QString &type);
    // UTF-8 text.
    void setString(const QString &string, const QString &type);
    // An XML property list; false (nothing written) when \a value is not a property list.
    bool setPropertyList(const QVariant &value, const QString &type);
    // Promises \a types; \a provider writes their data when one is read.
    void setDataProvider(PasteboardDataProvider provider, const QStringList &types);

    // Empty when the item has no data of \a type.
    QByteArray dataForType(const QString &type) const;
    // Null when there is no data of \a type; invalid UTF-8 gives replacement characters.
    QString stringForType(const QString &type) const;
    // Invalid when there is no data or it is not a property list.
    QVariant propertyListForType(const QString &type) const;

    bool operator==(const PasteboardItem &other) const { return d == other.d; }

private:
    friend class Pasteboard;
    void setPasteboard(Pasteboard *pasteboard);
    struct Data;
    std::shared_ptr<Data> d;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::PasteboardItem)
