/*
 * Gives the interface's virtual destructor its one out-of-line definition.
 */
#include "Library/VKTProjectControlling.h"

VKTProjectControlling::~VKTProjectControlling() = default;
