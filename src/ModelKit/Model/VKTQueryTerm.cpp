#include "ModelKit/Model/VKTQueryTerm.h"

#include "ModelKit/ModelLogging.h"
#include "Platform/Foundation/Log.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTQueryTerm::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTQueryTerm>(u"VKTQueryTerm"_s).build();
    return info;
}

std::optional<VKTQueryOperation> VKTQueryTerm::queryOperationFromValue(quint64 value)
{
    switch (value) {
    case VKTQueryOperationUndefined:
    case VKTQueryOperationGroup:
    case VKTQueryOperationTag:
    case VKTQueryOperationComplement:
    case VKTQueryOperationIntersection:
    case VKTQueryOperationUnion:
    case VKTQueryOperationExactlyOneOf:
    case VKTQueryOperationAllDescendants:
    case VKTQueryOperationAllAncestors:
    case VKTQueryOperationSiblings:
    case VKTQueryOperationCooccurrence:
    case VKTQueryOperationEncloses:
    case VKTQueryOperationIsEnclosedBy:
    case VKTQueryOperationOverlapsAtStart:
    case VKTQueryOperationOverlapsAtEnd:
    case VKTQueryOperationFollows:
    case VKTQueryOperationPrecedes:
    case VKTQueryOperationEmpty:
        return VKTQueryOperation(value);
    default:
        return std::nullopt;
    }
}

std::optional<VKTQueryOperation> VKTQueryTerm::queryOperation() const
{
    const quint64 value = operationValue();
    const std::optional<VKTQueryOperation> operation = queryOperationFromValue(value);
    if (!operation)
        TAVREL_LOG(lcModel, Warning).noquote()
            << u"Query term %1 has an unknown operation: %2"_s
                   .arg(objectID().uriRepresentation().toString())
                   .arg(value);
    return operation;
}
