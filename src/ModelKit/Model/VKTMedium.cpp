#include "ModelKit/Model/VKTMedium.h"

#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/Foundation/Assertions.h"

#include <QFile>

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTMedium::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTMedium>(u"VKTMedium"_s).build();
    return info;
}

VKTMediumMetadatum *VKTMedium::metadatumWithName(const QString &name) const
{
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
    if (!url.isLocalFile())
        return std::nullopt;
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}
