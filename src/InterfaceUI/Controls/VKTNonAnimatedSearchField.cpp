/*
 * Passes the parent on to the base class, which supplies all behaviour.
 */
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"

VKTNonAnimatedSearchField::VKTNonAnimatedSearchField(QWidget *parent)
    : Platform::SearchField(parent)
{ }

VKTNonAnimatedSearchField::~VKTNonAnimatedSearchField() = default;
