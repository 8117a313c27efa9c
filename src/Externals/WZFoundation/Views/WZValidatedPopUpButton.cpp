/*
 * Joins a combo box to the shared validation and sends its action when the user, not
 * setCurrentIndex(), picks an entry.
 */
#include "Externals/WZFoundation/Views/WZValidatedPopUpButton.h"

using namespace Qt::StringLiterals;

WZValidatedPopUpButton::WZValidatedPopUpButton(QWidget *parent)
    : QComboBox(parent)
{
    setUpValidation(this, u"WZValidatedPopUpButton delayedInvocation"_s);
    connect(this, &QComboBox::activated, this, [this] { sendAction(); });
}

WZValidatedPopUpButton::~WZValidatedPopUpButton() = default;
