/*
 * Offers three actions as radio buttons and keeps the choice in m_option, which is the single
 * source of truth. A click copies the button's tag to m_option, showOption() then sets all the
 * buttons from it, and the wizard window is asked to refresh its own buttons.
 */
#include "ShellUI/VKTSwitchLibraryStage2Controller.h"

#include "Platform/AppKit/View.h"
#include "ProjectControllerUI/VKTWizardWindow.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

VKTSwitchLibraryStage2Controller::VKTSwitchLibraryStage2Controller(QObject *parent)
    : VKTViewController(QString(), parent)
{ }

VKTSwitchLibraryStage2Controller::~VKTSwitchLibraryStage2Controller() = default;

void VKTSwitchLibraryStage2Controller::loadView()
{
    auto *view = new Platform::View;
    auto *layout = new QVBoxLayout(view);
    auto *question = new QLabel(tr("What would you like to do?"), view);
    question->setWordWrap(true);
    layout->addWidget(question);
    const auto makeButton = [&](const QString &text, int tag) {
        auto *button = new QRadioButton(text, view);
        // The buttons follow the option, so none is on before a choice.
        button->setAutoExclusive(false);
        button->setProperty("tag", tag);
        connect(button, &QRadioButton::clicked, this, [this, button] { chooseOption(button); });
        layout->addWidget(button);
        return button;
    };
    m_libraryExistingButton = makeButton(tr("Open an existing library"), 1);
    m_libraryMoveButton = makeButton(tr("Move the current library to a new location"), 2);
    m_libraryNewButton = makeButton(tr("Create a new empty library"), 3);
    layout->addStretch(1);
    setView(view);
}

void VKTSwitchLibraryStage2Controller::viewDidLoad()
{
    VKTViewController::viewDidLoad();
    setTitle(tr("Choose Action"));
    setShortTitle(tr("Action"));
}

void VKTSwitchLibraryStage2Controller::viewDidInstall()
{
    VKTViewController::viewDidInstall();
    showOption();
}

// An option of 0 matches no tag and leaves all three off; with 2 only the move button is on.
void VKTSwitchLibraryStage2Controller::showOption()
{
    for (QRadioButton *button :
         { m_libraryExistingButton, m_libraryMoveButton, m_libraryNewButton }) {
        if (button)
            button->setChecked(button->property("tag").toUInt() == m_option);
    }
}

void VKTSwitchLibraryStage2Controller::chooseOption(QObject *sender)
{
    if (!sender)
        return;
    // A sender without a tag yields 0, which means no choice.
    m_option = sender->property("tag").toUInt();
    // Without auto-exclusion a click on the button that is already on switches it off; this puts
    // it back on and clears the others. setChecked() does not emit clicked, so there is no
    // recursion.
    showOption();
    if (auto *window = dynamic_cast<VKTWizardWindow *>(view()->platformWindow()))
        window->updateButtons();
}
