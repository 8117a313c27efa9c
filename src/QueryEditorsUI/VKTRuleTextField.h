#pragma once

#include "Platform/AppKit/TextField.h"

// A text field for rule rows that adds nothing to the platform's; kept for hosts that name it.
class VKTRuleTextField : public Platform::TextField
{
    Q_OBJECT

public:
    using Platform::TextField::TextField;
    ~VKTRuleTextField() override;
};
