#pragma once

/*!
    The interface's registered value transformers. A static library drops object files that
    nothing references, and with them their registration at load, so whoever starts the program
    (the application, a test suite) calls registerTransformers() once.
*/
namespace VKTValueTransformers {

// Registers "VKTOneBasedNumberTransformerName", "VKTIsNotSuperuserTransformerName",
// "VKTRendererTypeTransformerName" and "VKTIsNotEmptyTransformerName" (again).
void registerTransformers();

} // namespace VKTValueTransformers
