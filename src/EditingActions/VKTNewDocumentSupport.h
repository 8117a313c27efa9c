#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

namespace Platform {
class ManagedObjectContext;
}

/*!
    What the actions that make documents share: the next document number and the name of a new
    document's first layer.

    \note Thread: the context's queue.
*/
namespace VKTNewDocumentSupport {

// The highest number of the documents in \a context; 0 when there is none.
quint64 highestDocumentNumber(Platform::ManagedObjectContext &context);
// "Layer 1 for Document <number>" from the string tables' "Layer %lu for Document %lu".
QString layerName(quint64 number);
// A text whose lookup table cannot be made: VKTErrorDomain 262 "Could not process content of
// file <fileName>. (Error code: 516)" with the import-failure suggestion.
Platform::Error unprocessableContentError(const QString &fileName);

} // namespace VKTNewDocumentSupport
