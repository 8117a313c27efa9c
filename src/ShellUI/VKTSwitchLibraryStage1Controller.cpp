/*
 * Builds a text page that explains the library switch and shows the path of the current library.
 * The path is kept in m_currentURL and copied into the label by updateCurrentLocation(), which
 * runs both when the view has loaded and when the URL changes, so the two may happen in either
 * order.
 */
#include "ShellUI/VKTSwitchLibraryStage1Controller.h"

#include "Platform/AppKit/View.h"

#include <QLabel>
#include <QVBoxLayout>

VKTSwitchLibraryStage1Controller::VKTSwitchLibraryStage1Controller(QObject *parent)
    : VKTViewController(QString(), parent)
{ }

VKTSwitchLibraryStage1Controller::~VKTSwitchLibraryStage1Controller() = default;

void VKTSwitchLibraryStage1Controller::loadView()
{
    auto *view = new Platform::View;
    auto *layout = new QVBoxLayout(view);
    auto *introduction = new QLabel(
        tr("This assistant switches Tavrel to another project library. You can open an "
           "existing library, create a new empty one, or move the current library to another "
           "place, optionally keeping a copy where it is now.\n\nTavrel closes the current "
           "library and its projects before it switches."),
        view);
    introduction->setWordWrap(true);
    layout->addWidget(introduction);
    m_currentLocationLabel = new QLabel(view);
    // A folder's name is shown as written, never read as markup.
    m_currentLocationLabel->setTextFormat(Qt::PlainText);
    m_currentLocationLabel->setWordWrap(true);
    m_currentLocationLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_currentLocationLabel);
    layout->addStretch(1);
    setView(view);
}

void VKTSwitchLibraryStage1Controller::viewDidLoad()
{
    VKTViewController::viewDidLoad();
    setTitle(tr("Choose Library Location"));
    setShortTitle(tr("Introduction"));
    updateCurrentLocation();
}

// May be called before the view exists: the URL is kept and viewDidLoad() shows it later.
void VKTSwitchLibraryStage1Controller::setCurrentURL(const QUrl &url)
{
    m_currentURL = url;
    updateCurrentLocation();
}

void VKTSwitchLibraryStage1Controller::updateCurrentLocation()
{
    // The label is null until loadView() has run. An empty URL has an empty local path, so the
    // text then ends after the colon.
    if (m_currentLocationLabel)
        m_currentLocationLabel->setText(tr("Current library: %1").arg(m_currentURL.toLocalFile()));
}
