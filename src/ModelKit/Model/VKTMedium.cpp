/*
 * Turns a medium's stored references into usable values and decides whether the medium may be
 * inserted or updated. A metadatum is found by name and followed through its content handle and
 * content to a local file, which is read anew on each call. Both validation entry points end in
 * the same consistency check.
 */
#include "ModelKit/Model/VKTMedium.h"

#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTModelErrors.h"
#include "Platform/Foundation/Assertions.h"

#include <QFile>

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTMedium::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTMedium>(u"VKTMedium"_s)
                                 .readOnly(u"contentHandleUUID"_s, &VKTMedium::contentHandleUUID)
                                 .affecting(u"contentHandleUUID"_s, { u"contentHandleUUIDData"_s })
                                 .build();
    return info;
}

QUuid VKTMedium::contentHandleUUID() const
{
    return UUIDFromData(contentHandleUUIDData());
}

void VKTMedium::setContentHandleUUID(const QUuid &uuid)
{
    setContentHandleUUIDData(dataFromUUID(uuid));
}

bool VKTMedium::validateForInsert(Platform::Error *error)
{
    const bool inherited = _VKTMediumReferrer::validateForInsert(error);
    // The check stands left of &&, so a failed inherited validation cannot short-circuit it.
    return validateConsistency(error) && inherited;
}

bool VKTMedium::validateForUpdate(Platform::Error *error)
{
    const bool inherited = _VKTMediumReferrer::validateForUpdate(error);
    return validateConsistency(error) && inherited;
}

bool VKTMedium::validateConsistency(Platform::Error *error)
{
    if (!documents().isEmpty() || !successors().isEmpty())
        return true;
    VKTModelErrors::addError(error, VKTModelErrors::mediumWithoutDocumentOrSuccessor());
    return false;
}

VKTMediumMetadatum *VKTMedium::metadatumWithName(const QString &name) const
{
    // Deleted metadata are passed over; among equal names the first in the relationship's order
    // wins.
    for (VKTMediumMetadatum *metadatum : metadata()) {
        if (!metadatum->isDeleted() && metadatum->name() == name)
            return metadatum;
    }
    return nullptr;
}

std::optional<QByteArray> VKTMedium::dataOfMetadatumWithName(const QString &name)
{
    Platform::ManagedObjectContext *context = managedObjectContext();
    TAVREL_ASSERT(context && VKTModel::libraryManagedObjectContext(context),
                  u"Missing library context"_s);
    VKTMediumMetadatum *metadatum = metadatumWithName(name);
    VKTContentHandle *handle = metadatum ? metadatum->contentHandle() : nullptr;
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    const QUrl url = content ? content->currentURL() : QUrl();
    // A gap anywhere in the chain left an empty URL, which is not local, so this one test covers
    // missing steps and remote URLs alike.
    if (!url.isLocalFile())
        return std::nullopt;
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = file.readAll();
    // readAll can return part of a file without signalling failure, so the error state decides. An
    // empty file gives an empty array, not nullopt.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}
