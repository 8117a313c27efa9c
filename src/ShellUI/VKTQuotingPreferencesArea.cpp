/*
 * Shows one check box for the direct-quoting setting of an application state. loadView() reads the
 * setting once; after that each toggle is written straight to the state, and a change made
 * elsewhere does not come back to the box.
 */
#include "ShellUI/VKTQuotingPreferencesArea.h"

#include "Externals/WZFoundation/Views/WZView.h"
#include "Shell/VKTApplicationState.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString quotingPreferencesText(const char *text)
{
    return QCoreApplication::translate("VKTQuotingPreferencesArea", text);
}

} // namespace

// A null state selects the shared instance, so loadView() can use m_state unchecked.
VKTQuotingPreferencesArea::VKTQuotingPreferencesArea(VKTApplicationState *state, QObject *parent)
    : VKTArea(u"VKTQuotingPreferencesArea"_s, parent)
    , m_state(state ? state : &VKTApplicationState::sharedInstance())
{
    setTitle(quotingPreferencesText("Quoting"));
    setTitleImage(QApplication::style()->standardIcon(QStyle::SP_DirHomeIcon));
    setMinSize(QSizeF(300, 400));
}

VKTQuotingPreferencesArea::~VKTQuotingPreferencesArea() = default;

void VKTQuotingPreferencesArea::loadView()
{
    auto *view = new WZView;
    VKTApplicationState *state = m_state;
    auto *box = new QCheckBox(quotingPreferencesText("Quote directly"), view);
    box->setObjectName(u"directQuoting"_s);
    // Set before connecting, so that showing the stored value does not write it back.
    box->setChecked(state->directQuoting());
    // The connection ends with the box, but the state is captured by plain pointer and must
    // outlive it.
    QObject::connect(box, &QCheckBox::toggled, box,
                     [state](bool on) { state->setDirectQuoting(on); });
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(box);
    layout->addStretch();
    setView(view);
}
