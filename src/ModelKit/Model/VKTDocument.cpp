#include "ModelKit/Model/VKTDocument.h"

#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTModelErrors.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"

using namespace Qt::StringLiterals;

namespace {

const bool validatorsRegistered = [] {
    Platform::ManagedObject::registerKeyValidator<VKTDocument>(u"number"_s,
                                                               &VKTDocument::validateNumber);
    return true;
}();

} // namespace

const Platform::ObjectClass &VKTDocument::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTDocument>(u"VKTDocument"_s).build();
    return info;
}

bool VKTDocument::validateNumber(QVariant &value, Platform::Error *error)
{
    Q_UNUSED(validatorsRegistered);
    Platform::ManagedObjectContext *context = managedObjectContext();
    if (!context || !value.isValid() || !VKTModel::useExtendedValidations(context)
        || VKTModel::modelVersion(context) < 8)
        return true;
    // Pending changes count: two new documents with one number are as much a clash as a new
    // and a saved one.
    Platform::FetchRequest request(entityName(),
                                   Platform::Predicate::equal(u"number"_s, value.toLongLong()));
    request.includesPendingChanges = true;
    const std::optional<qint64> count = context->count(request);
    if (!count || *count <= 1)
        return true;
    if (error)
        *error = VKTModelErrors::nonUniqueDocumentNumber(name());
    return false;
}
