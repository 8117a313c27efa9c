#pragma once

/*!
    Connects the data model to the presentation: installs the model's presentation hooks with
    this module's implementations, so that the derived keys lists read by key path
    ("displayName" and the others) answer. Whoever starts the application calls install() once
    before opening a store; the presentation suite's tests do the same.
*/
namespace VKTPresentationModelHooks {

void install();

} // namespace VKTPresentationModelHooks
