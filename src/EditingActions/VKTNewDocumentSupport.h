#pragma once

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

} // namespace VKTNewDocumentSupport
