/*
 * Fills the wizard's confirmation page afresh each time it is shown. loadView() makes the labels,
 * with only the title visible, and viewDidInstall() then works from the option, copy flag and URLs
 * set beforehand: it writes the texts, shows the labels that apply and stacks them. The labels'
 * own hidden state is the record of which ones apply; stackedViews() reads it back and
 * stackViews() places the result. The questions about the destination's volume come from one
 * replaceable set shared by the whole process.
 */
#include "ShellUI/VKTSwitchLibraryStage4Controller.h"

#include "Library/NSURL+VKTAdditions.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Assertions.h"
#include "ShellUI/VKTSwitchLibraryStage3Controller.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

VKTSwitchLibraryStage4Controller::VolumeTests &installedSwitchLibraryVolumeTests()
{
    // Made on first use, with empty members until setVolumeTests() assigns through the returned
    // reference.
    static VKTSwitchLibraryStage4Controller::VolumeTests tests;
    return tests;
}

const VKTSwitchLibraryStage4Controller::VolumeTests &defaultSwitchLibraryVolumeTests()
{
    static const VKTSwitchLibraryStage4Controller::VolumeTests tests {
        [](const QUrl &url) { return VKTAdditions::vkt_isLocal(url); },
        [](const QUrl &url) { return VKTAdditions::vkt_isInternal(url); },
        [](const QUrl &url) { return VKTAdditions::vkt_isSynced(url); },
    };
    return tests;
}

constexpr int switchLibraryStageMargin = 12;

} // namespace

const VKTSwitchLibraryStage4Controller::VolumeTests &VKTSwitchLibraryStage4Controller::volumeTests()
{
    const VolumeTests &installed = installedSwitchLibraryVolumeTests();
    // All three or none: a set with only isSynced filled is passed over whole, and the defaults
    // answer every question. Calling an empty std::function would throw.
    if (installed.isLocal && installed.isInternal && installed.isSynced)
        return installed;
    return defaultSwitchLibraryVolumeTests();
}

void VKTSwitchLibraryStage4Controller::setVolumeTests(const VolumeTests &tests)
{
    installedSwitchLibraryVolumeTests() = tests;
}

VKTSwitchLibraryStage4Controller::VKTSwitchLibraryStage4Controller(QObject *parent)
    : VKTViewController(QString(), parent)
{ }

VKTSwitchLibraryStage4Controller::~VKTSwitchLibraryStage4Controller() = default;

void VKTSwitchLibraryStage4Controller::loadView()
{
    auto *view = new Platform::View;
    view->setFlipped(true);
    const auto makeLabel = [view] {
        auto *label = new QLabel(view);
        // The confirmations name folders: shown as written, never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        // An explicit hide, because stackedViews() goes by isHidden(): the label stays out of the
        // stack until viewDidInstall() shows it.
        label->hide();
        return label;
    };
    m_titleLabel = makeLabel();
    m_titleLabel->setText(tr("Please check what will happen when you press Finish:"));
    m_titleLabel->show();
    m_confirmCreateView = makeLabel();
    m_confirmOpenView = makeLabel();
    m_confirmCopyView = makeLabel();
    m_confirmMoveView = makeLabel();
    m_networkWarningView = makeLabel();
    m_networkWarningView->setText(
        tr("The new location is on a network volume. Libraries on network volumes can be slow "
           "and may lose data when the connection drops."));
    m_publicWarningView = makeLabel();
    m_publicWarningView->setText(
        tr("The new location is on an external volume. Keep the volume connected while Tavrel "
           "runs."));
    m_syncWarningView = makeLabel();
    m_syncWarningView->setText(
        tr("The new location lies in a folder that a cloud service synchronises. Synchronising "
           "a library while Tavrel uses it damages it: please choose another location."));
    setView(view);
}

void VKTSwitchLibraryStage4Controller::viewDidLoad()
{
    VKTViewController::viewDidLoad();
    setTitle(tr("Confirm Library Location"));
    setShortTitle(tr("Confirmation"));
}

// Writes all four confirmations whatever the option is. It reads m_destinationURLIsDefault, so
// that flag must be up to date before the call.
void VKTSwitchLibraryStage4Controller::fillTexts()
{
    const QString current = m_currentURL.toLocalFile();
    const QString destination = m_destinationURL.toLocalFile();
    const QString defaultNote
        = m_destinationURLIsDefault ? tr(" (the default location)") : QString();
    // Both values go into one arg() call, so a folder name that itself contains "%2" stays as
    // written; chained calls would replace it.
    m_confirmCreateView->setText(
        tr("Tavrel will close the current library and create a new empty library at %1%2.")
            .arg(destination, defaultNote));
    m_confirmOpenView->setText(
        tr("Tavrel will close the current library and open the library at %1.").arg(destination));
    m_confirmCopyView->setText(tr("Tavrel will copy the current library from %1 to %2%3 and "
                                  "then use the copy. The library at %1 stays where it is.")
                                   .arg(current, destination, defaultNote));
    m_confirmMoveView->setText(tr("Tavrel will move the current library from %1 to %2%3.")
                                   .arg(current, destination, defaultNote));
}

void VKTSwitchLibraryStage4Controller::viewDidInstall()
{
    VKTViewController::viewDidInstall();
    TAVREL_ASSERT(m_destinationURL.isValid() && !m_destinationURL.isEmpty(),
                  u"Missing destination URL"_s);

    const QUrl defaultURL
        = VKTResourceManager::sharedResourceManager().defaultApplicationFilesURL();
    // Worked out at every showing, since the user can go back and change the destination, and
    // before fillTexts(), which uses the destination's flag.
    m_currentURLIsDefault
        = VKTSwitchLibraryStage3Controller::isSameLocation(m_currentURL, defaultURL);
    m_destinationURLIsDefault
        = VKTSwitchLibraryStage3Controller::isSameLocation(m_destinationURL, defaultURL);
    fillTexts();

    // At most one confirmation shows: option 2 is split by the copy flag, and option 0 shows none.
    // Setting each label both ways also clears what an earlier showing left visible.
    m_confirmCreateView->setVisible(m_option == 3);
    m_confirmOpenView->setVisible(m_option == 1);
    m_confirmCopyView->setVisible(m_option == 2 && m_libraryCopy);
    m_confirmMoveView->setVisible(m_option == 2 && !m_libraryCopy);

    const VolumeTests &tests = volumeTests();
    // The warnings are independent and can appear together: a destination that is neither local
    // nor internal gets the first two.
    m_networkWarningView->setVisible(!tests.isLocal(m_destinationURL));
    m_publicWarningView->setVisible(!tests.isInternal(m_destinationURL));
    m_syncWarningView->setVisible(tests.isSynced(m_destinationURL));
    stackViews();
}

QList<QLabel *> VKTSwitchLibraryStage4Controller::stackedViews() const
{
    QList<QLabel *> shown;
    for (QLabel *label :
         { m_confirmCreateView, m_confirmOpenView, m_confirmCopyView, m_confirmMoveView,
           m_networkWarningView, m_publicWarningView, m_syncWarningView }) {
        // isHidden() and not !isVisible(): a label that has been shown still counts as invisible
        // while its window is not on screen, and would then be missing from the stack.
        if (label && !label->isHidden())
            shown.append(label);
    }
    return shown;
}

void VKTSwitchLibraryStage4Controller::stackViews()
{
    // A view 400 wide gives labels of 376; below 124 the width stays at 100, so word wrap keeps a
    // usable line.
    const int width = qMax(100, view()->width() - 2 * switchLibraryStageMargin);
    const auto place = [width](QLabel *label, int top) {
        label->setGeometry(switchLibraryStageMargin, top, width, label->heightForWidth(width));
        // QRect::bottom() is the last row inside the rectangle, hence the 1. A title at 12 with
        // height 16 ends in row 27 and returns 28, so the next label starts at 48.
        return label->geometry().bottom() + 1;
    };
    int bottom = place(m_titleLabel, switchLibraryStageMargin);
    int spacing = 20;
    for (QLabel *label : stackedViews()) {
        bottom = place(label, bottom + spacing);
        spacing = 8;
    }
}
