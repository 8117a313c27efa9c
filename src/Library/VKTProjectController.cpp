/*
 * Anchors the defaulted destructor of the class in one translation unit.
 */
#include "Library/VKTProjectController.h"

VKTProjectController::~VKTProjectController() = default;
