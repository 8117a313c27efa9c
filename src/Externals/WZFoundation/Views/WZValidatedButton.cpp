#include "Externals/WZFoundation/Views/WZValidatedButton.h"

using namespace Qt::StringLiterals;

WZValidatedButton::WZValidatedButton(QWidget *parent)
    : QPushButton(parent)
{
    setUp();
}

WZValidatedButton::WZValidatedButton(const QString &title, QWidget *parent)
    : QPushButton(title, parent)
{
    setUp();
}

WZValidatedButton::~WZValidatedButton() = default;

void WZValidatedButton::setUp()
{
    setUpValidation(this, u"WZValidatedButton DI"_s);
    connect(this, &QPushButton::clicked, this, [this] { sendAction(); });
}
