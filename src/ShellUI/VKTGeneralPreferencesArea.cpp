/*
 * Builds a preferences pane of three check boxes over one settings object. loadView() gives each
 * box the value its setting has at that moment, and from then on data go one way, from the box to
 * the setter; a setting changed elsewhere does not move the box.
 */
#include "ShellUI/VKTGeneralPreferencesArea.h"

#include "Externals/WZFoundation/Views/WZView.h"
#include "Shell/VKTApplicationState.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QStyle>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

QString generalPreferencesText(const char *text)
{
    return QCoreApplication::translate("VKTGeneralPreferencesArea", text);
}

QCheckBox *generalPreferencesCheckBox(QWidget *parent, const char *objectName, const char *title,
                                      bool value, std::function<void(bool)> store)
{
    auto *box = new QCheckBox(generalPreferencesText(title), parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setChecked(value);
    // Connected after setChecked(), so that a stored value of true is not written back as if the
    // user had just ticked the box. The box is also the context object, so the connection ends
    // with it.
    QObject::connect(box, &QCheckBox::toggled, box, std::move(store));
    return box;
}

} // namespace

VKTGeneralPreferencesArea::VKTGeneralPreferencesArea(VKTApplicationState *state, QObject *parent)
    : VKTArea(u"VKTGeneralPreferencesArea"_s, parent)
    , m_state(state ? state : &VKTApplicationState::sharedInstance())
{
    setTitle(generalPreferencesText("General"));
    setTitleImage(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    setMinSize(QSizeF(300, 300));
}

VKTGeneralPreferencesArea::~VKTGeneralPreferencesArea() = default;

void VKTGeneralPreferencesArea::loadView()
{
    auto *view = new WZView;
    // The setters capture this pointer and not the area, so they depend only on the settings
    // object, which must outlive the view.
    VKTApplicationState *state = m_state;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(generalPreferencesCheckBox(view, "showUndoRedo", "Show undo and redo notices",
                                                 state->showUndoRedo(),
                                                 [state](bool on) { state->setShowUndoRedo(on); }));
    layout->addWidget(generalPreferencesCheckBox(
        view, "findWrapAround", "Wrap around when finding", state->findWrapAround(),
        [state](bool on) { state->setFindWrapAround(on); }));
    layout->addWidget(generalPreferencesCheckBox(
        view, "openExternally", "Open exported files after saving", state->openExternally(),
        [state](bool on) { state->setOpenExternally(on); }));
    layout->addStretch();
    setView(view);
}
