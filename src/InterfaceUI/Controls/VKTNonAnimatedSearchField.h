#pragma once

#include "Platform/AppKit/SearchField.h"

/*!
    \brief The search field of the lists, navigators and editors: placeholder and search icon
    always at the leading edge, never centred or animated, and no link to a previous responder.

    The platform's search field already keeps both at the leading edge and has no previous
    responder, so this class adds nothing but its name.

    \note Main thread only.
*/
class VKTNonAnimatedSearchField : public Platform::SearchField
{
    Q_OBJECT

public:
    explicit VKTNonAnimatedSearchField(QWidget *parent = nullptr);
    ~VKTNonAnimatedSearchField() override;
};
