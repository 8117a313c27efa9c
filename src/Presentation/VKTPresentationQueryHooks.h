#pragma once

/*!
    Connects the query engine to the presentation: installs the engine's presentation hooks
    (Query/VKTQueryPresentationHooks.h) with the text content and renderer types of documents,
    quotations and memos and the default orders of the result types.
    VKTPresentationModelHooks::install() calls it.
*/
namespace VKTPresentationQueryHooks {

void install();

} // namespace VKTPresentationQueryHooks
