#include "Externals/WZFoundation/Views/WZValidatedButton.h"

#include "Externals/WZFoundation/Views/WZValidatedControl_p.h"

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

WZValidatedButton::~WZValidatedButton()
{
    // The state goes first, so that no observation outlives the item it validates.
    delete m_state;
}

void WZValidatedButton::setUp()
{
    m_state = new WZValidatedControlState(this, this, u"WZValidatedButton DI"_s);
    connect(this, &QPushButton::clicked, m_state, [this] { m_state->sendAction(); });
}

Platform::Responder *WZValidatedButton::weakTarget() const { return m_state->weakTarget(); }
void WZValidatedButton::setTarget(Platform::Responder *target) { m_state->setTarget(target); }
void WZValidatedButton::setAction(const QString &action) { m_state->setAction(action); }
void WZValidatedButton::setTag(qint64 tag) { m_state->setTag(tag); }
bool WZValidatedButton::autovalidates() const { return m_state->autovalidates(); }
void WZValidatedButton::setAutovalidates(bool on) { m_state->setAutovalidates(on); }
bool WZValidatedButton::isInstalled() const { return m_state->isInstalled(); }
WZDelayedInvocation &WZValidatedButton::delayedInvocation() const
{
    return m_state->delayedInvocation();
}
void WZValidatedButton::validateButton() { m_state->validate(); }
QString WZValidatedButton::action() const { return m_state->action(); }
qint64 WZValidatedButton::tag() const { return m_state->tag(); }
