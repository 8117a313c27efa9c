#include "QueryEditorsUI/VKTRuleTextField.h"

VKTRuleTextField::~VKTRuleTextField() = default;
