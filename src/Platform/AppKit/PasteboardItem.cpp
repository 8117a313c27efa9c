/*
 * Stores an item's types, bytes and outstanding promises in one Data block that copies of the item
 * share. Setters record a type in the ordered list and then either store bytes or register a
 * provider; dataForType() redeems a promise on the first read, and the string and property-list
 * readers build on it. A type is in data or in promised, not in both.
 */
#include "Platform/AppKit/PasteboardItem.h"

#include "Platform/AppKit/Pasteboard.h"
#include "Platform/Archiving/PropertyList.h"

#include <QHash>
#include <QPointer>

namespace Platform {

struct PasteboardItem::Data
{
    QStringList types;
    QHash<QString, QByteArray> data;
    // Promised types and who provides them (an empty provider: declared without data).
    QHash<QString, PasteboardDataProvider> promised;
    QPointer<Pasteboard> pasteboard;

    void addType(const QString &type)
    {
        if (!types.contains(type))
            types.append(type);
    }
};

PasteboardItem::PasteboardItem()
    : d(std::make_shared<Data>())
{ }

QStringList PasteboardItem::types() const
{
    return d->types;
}

void PasteboardItem::setData(const QByteArray &data, const QString &type)
{
    d->addType(type);
    // Written data settles the promise; otherwise the next read would run the provider and could
    // overwrite it.
    d->promised.remove(type);
    d->data.insert(type, data);
}

void PasteboardItem::setString(const QString &string, const QString &type)
{
    setData(string.toUtf8(), type);
}

bool PasteboardItem::setPropertyList(const QVariant &value, const QString &type)
{
    // An empty result means the value could not be converted, and the item is left as it was.
    const QByteArray data = PropertyList::toData(value, PropertyList::Format::XML);
    if (data.isEmpty())
        return false;
    setData(data, type);
    return true;
}

void PasteboardItem::setDataProvider(PasteboardDataProvider provider, const QStringList &types)
{
    for (const QString &type : types) {
        d->addType(type);
        // Existing data wins over a new promise.
        if (!d->data.contains(type))
            d->promised.insert(type, provider);
    }
}

QByteArray PasteboardItem::dataForType(const QString &type) const
{
    const auto promise = d->promised.constFind(type);
    if (promise != d->promised.constEnd()) {
        // Taken out first: a provider that reads the type again, or writes nothing, is not
        // asked twice.
        const PasteboardDataProvider provider = promise.value();
        d->promised.erase(promise);
        if (provider) {
            // The copy shares this item's Data, so what the provider sets on it is found by the
            // lookup below.
            PasteboardItem self = *this;
            provider(d->pasteboard.data(), self, type);
        }
    }
    return d->data.value(type);
}

QString PasteboardItem::stringForType(const QString &type) const
{
    if (!hasType(type))
        return {};
    const QByteArray data = dataForType(type);
    // Keeps missing data (null string) apart from stored empty text (empty but not null).
    return data.isNull() ? QString() : QString::fromUtf8(data);
}

QVariant PasteboardItem::propertyListForType(const QString &type) const
{
    const QByteArray data = dataForType(type);
    if (data.isEmpty())
        return {};
    return PropertyList::fromData(data);
}

void PasteboardItem::setPasteboard(Pasteboard *pasteboard)
{
    d->pasteboard = pasteboard;
}

} // namespace Platform
