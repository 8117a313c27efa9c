#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/ObjectStore/SortDescriptor.h"

#include <QList>
#include <QString>

#include <optional>

class VKTEntity;

/*!
    \brief What the query engine asks of the presentation, which sits above it: the text content
    and renderer type of entities (for the text and renderer-type tests of computation terms)
    and the default order of each result type (for the names in entity filter titles). The
    engine declares the hooks and calls them; the presentation installs them
    (VKTPresentationModelHooks::install(), called by whoever starts the application and by the
    suites' fixtures).

    Every hook may be null (nothing installed): the text and renderer-type tests then answer the
    empty set with the soft assertion "operation not available", and filter titles keep the
    entities in no particular order.

    \note Thread: install before any object context is used. The content hooks run inside a
    validation pass, on the queue of the pass's object context, with an entity of that context:
    they read only through that entity and its context.
*/
struct VKTQueryPresentationHooks
{
    // Whether a document, quotation or memo has text content (false for other entities).
    bool (*hasTextContent)(VKTEntity &entity) = nullptr;
    // The text content of a document, quotation or memo; a null string for none.
    QString (*textContent)(VKTEntity &entity) = nullptr;
    // The renderer type of a document, or of a quotation's document; a null string for none.
    QString (*rendererType)(VKTEntity &entity) = nullptr;
    // The default order of lists of a result type; none above entity type 15.
    std::optional<QList<Platform::SortDescriptor>> (*defaultSortDescriptorsForResultType)(
        const VKTResultType &resultType)
        = nullptr;
};

namespace VKTQueryPresentation {

void install(const VKTQueryPresentationHooks &hooks);
// The installed hooks; all null before install().
VKTQueryPresentationHooks installed();

} // namespace VKTQueryPresentation
