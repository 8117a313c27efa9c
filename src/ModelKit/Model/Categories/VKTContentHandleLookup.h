#pragma once

#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QVariantList>

namespace VKTContentHandleLookup {

/*!
    Resolves the content handles of \a referrers (objects of \a context with a
    VKTContentHandleReferrer base: media, metadata, memos, comments) with one fetch in the
    library context per block of 500 UUIDs instead of one fetch each, and makes each referrer
    remember its handle, so that its next contentHandle() fetches nothing. A UUID that two handles
    carry (damaged data) and a UUID no handle carries are left to each referrer's own look-up.
    Answers the handles found, in no particular order. Nothing happens without a library context
    or when a fetch fails.
*/
template<class Referrer>
QList<VKTContentHandle *> resolveContentHandles(Platform::ManagedObjectContext &context,
                                                const QList<Referrer *> &referrers)
{
    QList<VKTContentHandle *> resolved;
    const std::shared_ptr<Platform::ManagedObjectContext> library
        = VKTModel::libraryManagedObjectContext(&context);
    if (!library)
        return resolved;
    QVariantList wanted;
    QSet<QByteArray> asked;
    for (Referrer *referrer : referrers) {
        const QByteArray data = referrer ? referrer->contentHandleUUIDData() : QByteArray();
        if (!data.isEmpty() && !asked.contains(data)) {
            asked.insert(data);
            wanted.append(data);
        }
    }
    QHash<QByteArray, VKTContentHandle *> handles;
    QSet<QByteArray> twice;
    constexpr qsizetype block = 500;
    for (qsizetype at = 0; at < wanted.size(); at += block) {
        const std::optional<Platform::Predicate> predicate = Platform::Predicate::parse(
            QStringLiteral("uuidData IN %@"), { QVariant(wanted.mid(at, block)) });
        if (!predicate)
            return resolved;
        const std::optional<QList<Platform::ManagedObject *>> found
            = library->fetch(Platform::FetchRequest(VKTContentHandle::entityName(), *predicate));
        if (!found)
            return resolved;
        for (Platform::ManagedObject *object : *found) {
            auto *handle = dynamic_cast<VKTContentHandle *>(object);
            if (!handle)
                continue;
            const QByteArray data = handle->dataValue(QStringLiteral("uuidData"));
            if (handles.contains(data))
                twice.insert(data);
            else
                handles.insert(data, handle);
        }
    }
    for (Referrer *referrer : referrers) {
        if (!referrer)
            continue;
        const QByteArray data = referrer->contentHandleUUIDData();
        if (!twice.contains(data))
            referrer->rememberContentHandle(handles.value(data));
    }
    resolved.reserve(handles.size());
    for (auto it = handles.cbegin(); it != handles.cend(); ++it) {
        if (!twice.contains(it.key()))
            resolved.append(it.value());
    }
    return resolved;
}

} // namespace VKTContentHandleLookup
