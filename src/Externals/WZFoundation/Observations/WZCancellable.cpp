/*
 * Defines the interface's virtual destructor out of line, with default behaviour.
 */
#include "Externals/WZFoundation/Observations/WZCancellable.h"

WZCancellable::~WZCancellable() = default;
