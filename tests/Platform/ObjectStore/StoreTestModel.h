#pragma once

// A small model in the shape of the application's data, for the object-store tests: documents
// with layers and quotations (cascades), colours referenced without inverse, tags many-to-many,
// terms with an ordered to-many, lists with an ordered many-to-many, links with sub-entities, and
// codes that deny their deletion while links point at them.

#include "Platform/ObjectStore/ObjectModel.h"

#include <QString>

namespace StoreTest {

Platform::ObjectModel model();
// The same model built anew: classes registered on it leave the suite's model() alone.
Platform::ObjectModel freshModel();
// A later version: Document gains "pageCount" (Integer32, default 7) and loses "scratch" and
// its to-manys other than layers; Quotation loses "rating", "color" and "links" and gains
// "label"; the other entities are gone.
Platform::ObjectModel nextModel();
// The shape of model() under the version identifier \a identifier (same version hash).
Platform::ObjectModel modelWithIdentifier(const QString &identifier);

} // namespace StoreTest
