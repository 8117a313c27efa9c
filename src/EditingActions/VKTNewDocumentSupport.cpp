#include "EditingActions/VKTNewDocumentSupport.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTDocument.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <algorithm>

using namespace Qt::StringLiterals;

quint64 VKTNewDocumentSupport::highestDocumentNumber(Platform::ManagedObjectContext &context)
{
    quint64 highest = 0;
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(context, VKTDocument::entityName()))
        highest = std::max(highest, static_cast<VKTDocument *>(object)->numberValue());
    return highest;
}

QString VKTNewDocumentSupport::layerName(quint64 number)
{
    QString name = VKTProjectActionSupport::localized("Layer %lu for Document %lu");
    const qsizetype first = name.indexOf(u"%lu"_s);
    if (first >= 0)
        name.replace(first, 3, u"1"_s);
    const qsizetype second = name.indexOf(u"%lu"_s);
    if (second >= 0)
        name.replace(second, 3, QString::number(number));
    return name;
}

Platform::Error VKTNewDocumentSupport::unprocessableContentError(const QString &fileName)
{
    return Platform::Error(
        VKTErrorDomain, 262,
        { { Platform::LocalizedDescriptionKey,
            VKTProjectActionSupport::localized(
                "Could not process content of file %@. (Error code: %llu)")
                .replace(u"%@"_s, fileName)
                .replace(u"%llu"_s, u"516"_s) },
          { Platform::LocalizedRecoverySuggestionErrorKey,
            VKTProjectActionSupport::localized(
                "Please contact support and supply the file you were trying to import.") } });
}
