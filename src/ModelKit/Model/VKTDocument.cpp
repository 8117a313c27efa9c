/*
 * Gives documents their order by number, their initial renderer type and the uniqueness check of
 * their number. The check is registered for the key "number" during static initialization;
 * validateNumber() then decides from the context's settings whether to count at all.
 */
#include "ModelKit/Model/VKTDocument.h"

#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTModelErrors.h"
#include "ModelKit/Validation/VKTEntityNumberMap.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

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

void VKTDocument::awakeFromInsert()
{
    _VKTDocument::awakeFromInsert();
    setRendererType(VKTRendererTypeUndefined);
}

int VKTDocument::compare(const VKTEntity &other) const
{
    const auto *document = dynamic_cast<const VKTDocument *>(&other);
    if (!document)
        return _VKTDocument::compare(other);
    // Compared rather than subtracted, because the numbers are unsigned: 3 minus 5 would wrap to a
    // huge value instead of giving -1.
    const quint64 mine = numberValue();
    const quint64 theirs = document->numberValue();
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

bool VKTDocument::validateNumber(QVariant &value, Platform::Error *error)
{
    Q_UNUSED(validatorsRegistered);
    Platform::ManagedObjectContext *context = managedObjectContext();
    // A document without a context or without a number passes, and the cheap conditions come
    // before the count of numbers.
    if (!context || !value.isValid() || value.isNull() || !VKTModel::useExtendedValidations(context)
        || VKTModel::modelVersion(context) < 8)
        return true;
    // Pending changes count: two new documents with one number are as much a clash as a new
    // and a saved one.
    if (!VKTEntityNumberCounts::anotherCarriesNumber(*this, quint64(value.toLongLong())))
        return true;
    // The caller may pass no error; the result is false either way.
    if (error)
        *error = VKTModelErrors::nonUniqueDocumentNumber(name());
    return false;
}
