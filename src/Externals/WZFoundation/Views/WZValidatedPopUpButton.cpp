#include "Externals/WZFoundation/Views/WZValidatedPopUpButton.h"

#include "Externals/WZFoundation/Views/WZValidatedControl_p.h"

using namespace Qt::StringLiterals;

WZValidatedPopUpButton::WZValidatedPopUpButton(QWidget *parent)
    : QComboBox(parent)
    , m_state(new WZValidatedControlState(this, this, u"WZValidatedPopUpButton delayedInvocation"_s))
{
    connect(this, &QComboBox::activated, m_state, [this] { m_state->sendAction(); });
}

WZValidatedPopUpButton::~WZValidatedPopUpButton()
{
    delete m_state;
}

Platform::Responder *WZValidatedPopUpButton::weakTarget() const { return m_state->weakTarget(); }
void WZValidatedPopUpButton::setTarget(Platform::Responder *target) { m_state->setTarget(target); }
void WZValidatedPopUpButton::setAction(const QString &action) { m_state->setAction(action); }
void WZValidatedPopUpButton::setTag(qint64 tag) { m_state->setTag(tag); }
bool WZValidatedPopUpButton::autovalidates() const { return m_state->autovalidates(); }
void WZValidatedPopUpButton::setAutovalidates(bool on) { m_state->setAutovalidates(on); }
bool WZValidatedPopUpButton::isInstalled() const { return m_state->isInstalled(); }
WZDelayedInvocation &WZValidatedPopUpButton::delayedInvocation() const
{
    return m_state->delayedInvocation();
}
void WZValidatedPopUpButton::validateButton() { m_state->validate(); }
QString WZValidatedPopUpButton::action() const { return m_state->action(); }
qint64 WZValidatedPopUpButton::tag() const { return m_state->tag(); }
