/*
 * Lets the user pick where the library goes: the default place or a folder chosen in a panel, with
 * an optional copy. m_location, m_libraryCopy, m_option and m_destinationURL hold the state, and
 * showChoices() redraws the widgets from it. A path from either panel goes to takeChosenURL(),
 * which asks refusalForChosenURL() for a verdict and either shows an alert or stores the
 * destination. The path tests underneath work on cleaned path components, not on raw strings.
 */
#include "ShellUI/VKTSwitchLibraryStage3Controller.h"

#include "Externals/WZFoundation/Sheet/NSSavePanel+WZBlocks.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Log.h"
#include "ProjectControllerUI/VKTWizardWindow.h"
#include "ShellUI/ShellUILogging.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString switchLibraryExtension = u"tavrellibrary"_s;

// The components of an absolute path, "/" first; empty for an empty or relative path, which
// names no place and so neither holds nor equals one.
QStringList switchLibraryPathComponents(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return {};
    // The path "/a//b/../c/" gives "/", "a", "c". The leading "/" keeps the root from being an
    // empty list, so "/" still counts as a place that holds every absolute path.
    QStringList components { u"/"_s };
    components.append(QDir::cleanPath(path).split(u'/', Qt::SkipEmptyParts));
    return components;
}

// A place as the folder URL the library code uses (a trailing "/").
QUrl switchLibraryFolderURL(const QString &path)
{
    QString folder = QDir::cleanPath(path);
    // cleanPath() drops a trailing slash except for the root, so the test keeps "/" from becoming
    // "//".
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return QUrl::fromLocalFile(folder);
}

void showSwitchLibraryAlert(Platform::Window *window, const QString &message, const QString &text)
{
    auto alert = std::make_shared<Platform::Alert>();
    alert->setAlertStyle(Platform::AlertStyle::Informational);
    alert->setMessageText(message);
    alert->setInformativeText(text);
    alert->addButton(QObject::tr("OK"));
    // The handler keeps the alert alive until its sheet has gone; it does nothing else.
    alert->beginSheetModalForWindow(window, [alert](Platform::ModalResponse) {});
}

} // namespace

// A marker that carries "this name is taken" from panelUserEnteredFilename() to
// refusalForChosenURL(). Both must use this one function, or an existing library would no longer
// be recognised.
QString VKTSwitchLibraryStage3Controller::existingLibraryPlaceholderName()
{
    return u"Tavrel-ef123i1037eafrliew"_s;
}

VKTSwitchLibraryStage3Controller::VKTSwitchLibraryStage3Controller(QObject *parent)
    : VKTViewController(QString(), parent)
{ }

VKTSwitchLibraryStage3Controller::~VKTSwitchLibraryStage3Controller() = default;

void VKTSwitchLibraryStage3Controller::loadView()
{
    auto *view = new Platform::View;
    auto *layout = new QVBoxLayout(view);
    const auto makeButton = [&](const QString &text, int tag) {
        auto *button = new QRadioButton(text, view);
        // The buttons follow m_location through showChoices(), so both can be off before a choice.
        button->setAutoExclusive(false);
        button->setProperty("tag", tag);
        connect(button, &QRadioButton::clicked, this, [this, button] { chooseLocation(button); });
        layout->addWidget(button);
        return button;
    };
    m_locationDefaultButton = makeButton(tr("The default library location"), 1);
    m_locationCustomButton = makeButton(tr("A location of my choice:"), 2);

    auto *placeRow = new QHBoxLayout;
    m_destinationURLControl = new QLabel(tr("No location chosen"), view);
    // A folder's name is shown as written, never read as markup.
    m_destinationURLControl->setTextFormat(Qt::PlainText);
    m_destinationURLControl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_destinationURLControl->setWordWrap(true);
    placeRow->addWidget(m_destinationURLControl, 1);
    m_chooseLocationButton = new QPushButton(tr("Choose\u2026"), view);
    connect(m_chooseLocationButton, &QPushButton::clicked, this,
            [this] { chooseLocationLocation(m_chooseLocationButton); });
    placeRow->addWidget(m_chooseLocationButton);
    layout->addLayout(placeRow);

    m_locationCopyButton
        = new QCheckBox(tr("Copy the library and leave the current one in place"), view);
    // clicked is emitted for the user's clicks and not by setChecked(), so showChoices() can set
    // the box without coming back here.
    connect(m_locationCopyButton, &QCheckBox::clicked, this,
            [this] { chooseLocationCopy(m_locationCopyButton); });
    layout->addWidget(m_locationCopyButton);
    layout->addStretch(1);
    setView(view);
}

void VKTSwitchLibraryStage3Controller::viewDidLoad()
{
    VKTViewController::viewDidLoad();
    // A title set before the view was loaded is kept; the short title is replaced regardless.
    if (m_title.isEmpty())
        setTitle(tr("Choose Library Location"));
    setShortTitle(tr("Destination"));
    showChoices();
}

void VKTSwitchLibraryStage3Controller::setDestinationURL(const QUrl &url)
{
    m_destinationURL = url;
    showDestination();
}

void VKTSwitchLibraryStage3Controller::viewDidInstall()
{
    VKTViewController::viewDidInstall();
    // m_option may have changed since the view was loaded, and it decides whether the copy box
    // shows.
    showChoices();
    updateWindowButtons();
}

void VKTSwitchLibraryStage3Controller::showChoices()
{
    // Stands for all the widgets: loadView() creates them together, and before that there is
    // nothing to update.
    if (!m_locationDefaultButton)
        return;
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    // The default place cannot be picked while the current library is already there. If either URL
    // is invalid, isSameLocation() is false and the button stays enabled.
    m_locationDefaultButton->setEnabled(
        !isSameLocation(resources.applicationFilesURL(), resources.defaultApplicationFilesURL()));
    m_locationDefaultButton->setChecked(m_location == 1);
    m_locationCustomButton->setChecked(m_location == 2);
    m_locationCopyButton->setChecked(m_libraryCopy);
    // Copying is offered only for a move. Hiding the box leaves m_libraryCopy as it was.
    m_locationCopyButton->setVisible(m_option == 2);
    // Only location 1 disables the row, so the chooser can be used while the location is still 0.
    const bool custom = m_location != 1;
    m_destinationURLControl->setEnabled(custom);
    m_chooseLocationButton->setEnabled(custom);
    showDestination();
}

void VKTSwitchLibraryStage3Controller::showDestination()
{
    if (!m_destinationURLControl)
        return;
    m_destinationURLControl->setText(m_destinationURL.isValid() ? m_destinationURL.toLocalFile()
                                                                : tr("No location chosen"));
}

void VKTSwitchLibraryStage3Controller::updateWindowButtons()
{
    // Setters can run before the view is loaded, when there is no window to update.
    if (!isViewLoaded())
        return;
    if (auto *window = dynamic_cast<VKTWizardWindow *>(view()->platformWindow()))
        window->updateButtons();
}

void VKTSwitchLibraryStage3Controller::chooseLocation(QObject *sender)
{
    if (!sender)
        return;
    m_location = sender->property("tag").toUInt();
    showChoices();
    updateWindowButtons();
}

// Reads the box and not the sender; without a box the answer is false.
void VKTSwitchLibraryStage3Controller::chooseLocationCopy(QObject *)
{
    m_libraryCopy = m_locationCopyButton && m_locationCopyButton->isChecked();
}

// Swaps a confirmed name for the marker when something already exists at the panel's path. While
// the name is unconfirmed, or when the path is free, the name comes back unchanged.
QString VKTSwitchLibraryStage3Controller::panelUserEnteredFilename(const Platform::SavePanel &panel,
                                                                   const QString &filename,
                                                                   bool confirmed) const
{
    if (confirmed && !panel.path().isEmpty() && QFileInfo::exists(panel.path()))
        return existingLibraryPlaceholderName();
    return filename;
}

void VKTSwitchLibraryStage3Controller::chooseLocationLocation(QObject *)
{
    Platform::Window *window = view()->platformWindow();
    if (!window)
        return;
    // The stage may be gone when the panel ends, so the handlers check this pointer first. They
    // also hold the panel itself, since they read its path after this function's own reference may
    // have ended.
    QPointer<VKTSwitchLibraryStage3Controller> stage(this);
    // Moving and creating need a place for a new folder, hence a save panel; any other option
    // picks an existing library.
    if (m_option == 2 || m_option == 3) {
        auto panel = std::make_shared<Platform::SavePanel>();
        panel->setNameFieldStringValue(u"Tavrel"_s);
        panel->setNameFieldLabel(tr("New Location:"));
        panel->setAllowedFileTypes({ switchLibraryExtension });
        WZBlocks::wz_beginSheetModalForWindow(
            *panel, window, [stage, panel](Platform::ModalResponse response) {
                if (!stage || response != Platform::ModalResponseOK)
                    return;
                // The panel has no delegate here: the confirmed name is checked once chosen.
                QString path = panel->path();
                const QFileInfo chosen(path);
                const QString name
                    = stage->panelUserEnteredFilename(*panel, chosen.fileName(), true);
                // If "/v/Tavrel.tavrellibrary" exists, the path becomes one in "/v" with the
                // marker as base name and the same extension. That is the form in which
                // refusalForChosenURL() detects it.
                if (name != chosen.fileName())
                    path = chosen.dir().filePath(name + u'.' + switchLibraryExtension);
                stage->takeChosenURL(path, true);
            });
    } else {
        auto panel = std::make_shared<Platform::OpenPanel>();
        panel->setAllowedFileTypes({ switchLibraryExtension });
        // Library bundles are folders on this system: the panel picks folders.
        panel->setCanChooseFiles(false);
        panel->setCanChooseDirectories(true);
        panel->setAllowsMultipleSelection(false);
        panel->setTitle(tr("Open Tavrel Library"));
        WZBlocks::wz_beginSheetModalForWindow(
            *panel, window, [stage, panel](Platform::ModalResponse response) {
                if (!stage || response != Platform::ModalResponseOK)
                    return;
                stage->takeChosenURL(panel->path(), false);
            });
    }
}

// Turns the path into a folder URL and accepts it only when there is no refusal. Each refusal
// returns early, so an earlier destination stays in place. newFolder is true for a path from the
// save panel and adds the checks that apply only to a library yet to be created.
void VKTSwitchLibraryStage3Controller::takeChosenURL(const QString &path, bool newFolder)
{
    const QUrl chosen = switchLibraryFolderURL(path);
    TAVREL_LOG(lcShellUI, Info).noquote() << u"URL: %1"_s.arg(chosen.toString());
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const Refusal refusal = refusalForChosenURL(chosen, newFolder, resources.applicationFilesURL(),
                                                resources.applicationSupportURL());
    Platform::Window *window = view()->platformWindow();
    switch (refusal) {
    case Refusal::LibraryExists:
        showSwitchLibraryAlert(window, tr("A Library already exists at this location."),
                               tr("Please choose a different name or remove the file in the "
                                  "Finder."));
        return;
    case Refusal::InvalidLocation:
        showSwitchLibraryAlert(window, tr("Invalid location"),
                               tr("Please choose a different location."));
        return;
    case Refusal::LibraryInUse:
        showSwitchLibraryAlert(window, tr("Library already in use."),
                               tr("Tavrel already uses this library."));
        return;
    case Refusal::None:
        break;
    }
    setDestinationURL(chosen);
    updateWindowButtons();
}

// A folder counts as inside itself. Comparing whole components keeps "/a/bc" out of "/a/b", which
// a plain string prefix would let in. An empty or relative folder holds nothing, and an empty or
// relative path is inside nothing.
bool VKTSwitchLibraryStage3Controller::pathIsInsideFolder(const QString &path,
                                                          const QString &folder)
{
    const QStringList pathComponents = switchLibraryPathComponents(path);
    const QStringList folderComponents = switchLibraryPathComponents(folder);
    if (folderComponents.isEmpty() || folderComponents.size() > pathComponents.size())
        return false;
    return pathComponents.mid(0, folderComponents.size()) == folderComponents;
}

// Ignores a trailing slash, so "/a/b" and "/a/b/" are the same place. Two URLs without a local
// path are not the same, because an empty component list equals nothing here.
bool VKTSwitchLibraryStage3Controller::isSameLocation(const QUrl &first, const QUrl &second)
{
    if (!first.isValid() || !second.isValid())
        return false;
    const QStringList firstComponents = switchLibraryPathComponents(first.toLocalFile());
    return !firstComponents.isEmpty()
        && firstComponents == switchLibraryPathComponents(second.toLocalFile());
}

// Gives the first refusal that applies, without showing anything. With the current library at
// "/a/lib", opening "/a/lib" is LibraryInUse, "/a/lib/x" and "/a" are InvalidLocation, and
// "/a/lib2" is accepted.
VKTSwitchLibraryStage3Controller::Refusal VKTSwitchLibraryStage3Controller::refusalForChosenURL(
    const QUrl &chosen, bool newFolder, const QUrl &currentURL, const QUrl &applicationSupportURL)
{
    const QString chosenPath = chosen.toLocalFile();
    const QString currentPath = currentURL.toLocalFile();
    if (newFolder) {
        // cleanPath() removes the folder URL's trailing slash; with it QFileInfo would see an
        // empty file name. completeBaseName() then cuts off only the last suffix.
        if (QFileInfo(QDir::cleanPath(chosenPath)).completeBaseName()
            == existingLibraryPlaceholderName())
            return Refusal::LibraryExists;
        const QString supportPath = applicationSupportURL.toLocalFile();
        // Tested both ways: a new library may neither lie in the support folder nor contain it.
        if (pathIsInsideFolder(chosenPath, supportPath)
            || pathIsInsideFolder(supportPath, chosenPath))
            return Refusal::InvalidLocation;
    }
    // Must precede the nesting test below, since equal paths count as inside each other and would
    // be reported as an invalid location.
    if (isSameLocation(chosen, currentURL))
        return Refusal::LibraryInUse;
    // An empty current path has no components, so it refuses nothing.
    if (pathIsInsideFolder(chosenPath, currentPath) || pathIsInsideFolder(currentPath, chosenPath))
        return Refusal::InvalidLocation;
    return Refusal::None;
}
