#pragma once

/*!
    Connects the data model to the query engine: installs the model's hooks
    (ModelKit/VKTQueryHooks.h) with the engine's implementations. Whoever starts the application
    calls install() once before opening a store; the query suite's tests do the same.
*/
namespace VKTQueryModelHooks {

void install();

} // namespace VKTQueryModelHooks
