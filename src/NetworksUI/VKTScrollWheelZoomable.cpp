/*
 * Defining the destructor here gives the interface's virtual table one home.
 */
#include "NetworksUI/VKTScrollWheelZoomable.h"

VKTScrollWheelZoomable::~VKTScrollWheelZoomable() = default;
