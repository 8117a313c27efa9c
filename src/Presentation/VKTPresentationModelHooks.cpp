#include "Presentation/VKTPresentationModelHooks.h"

namespace VKTPresentationModelHooks {

void install() { }

} // namespace VKTPresentationModelHooks
