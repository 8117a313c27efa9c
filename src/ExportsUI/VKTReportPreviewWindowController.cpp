/*
 * Shows a finished HTML report in a web view and lets the user save it with its stylesheet folders
 * or print it. The text in m_htmlString feeds both the page load and the saved file, while
 * stylesheetFiles() supplies the pictures and styles to both, read from disk anew on each call.
 * Title and text may be set before the window exists: loadWindow() and windowDidLoad() pick them
 * up, and later changes go straight to the window. The controller deletes itself after its window
 * has closed.
 */
#include "ExportsUI/VKTReportPreviewWindowController.h"

#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Externals/WZFoundation/Sheet/NSSavePanel+WZBlocks.h"
#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/PrintInfo.h"
#include "Platform/AppKit/PrintOperation.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/WebView.h"
#include "Platform/AppKit/Window.h"
#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Bundle.h"
#include "ProjectController/VKTProjectController.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Decoded as UTF-8 because texts such as "Print…" hold characters outside ASCII.
QString previewLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The folders of the stylesheet resources that a report page refers to.
const QStringList previewFolders = { u"images"_s, u"styles"_s };

// Has no slash at its end; stylesheetFiles() counts on that when it cuts the root off each path.
QString previewStylesheetFolder()
{
    return Platform::Bundle::mainBundle().resourcePath() + u"/Stylesheets"_s;
}

} // namespace

// Passes a null window to the base, so loadWindow() builds it later. The handlers serve actions
// sent by name; the buttons and the shortcut call the same methods directly.
VKTReportPreviewWindowController::VKTReportPreviewWindowController(QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
{
    addActionHandler(u"save:"_s, [this](QObject *sender) { save(sender); });
    addActionHandler(u"printDocument:"_s, [this](QObject *sender) { printDocument(sender); });
    addActionHandler(u"close:"_s, [this](QObject *sender) { close(sender); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancelOperation(sender); });
}

VKTReportPreviewWindowController::~VKTReportPreviewWindowController() = default;

QString VKTReportPreviewWindowController::windowNibName() const
{
    return u"VKTReportPreviewWindowController"_s;
}

Platform::WebView *VKTReportPreviewWindowController::webView() const
{
    return m_webView;
}

// Before the window loads the title is only kept. An empty title leaves the text already on the
// window, but proposedFileName() then drops its title part.
void VKTReportPreviewWindowController::setTitle(const QString &title)
{
    m_title = title;
    if (isWindowLoaded() && !title.isEmpty())
        window()->setWindowTitle(title);
}

void VKTReportPreviewWindowController::setHTMLString(const QString &htmlString)
{
    if (htmlString == m_htmlString)
        return;
    m_htmlString = htmlString;
    // An unloaded window needs nothing here, since windowDidLoad() loads whatever text is current
    // by then.
    if (isWindowLoaded())
        loadPage();
}

// Goes through both folders with their subfolders, hidden files included. A file that cannot be
// opened is left out without an error, and a folder that does not exist adds nothing.
QList<std::pair<QString, QByteArray>> VKTReportPreviewWindowController::stylesheetFiles()
{
    const QString root = previewStylesheetFolder();
    QList<std::pair<QString, QByteArray>> files;
    for (const QString &folder : previewFolders) {
        QDirIterator entries(root + u'/' + folder, QDir::Files | QDir::Hidden,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString path = entries.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // With the root "/app/Stylesheets" (16 characters), the path
            // "/app/Stylesheets/images/a.svg" is cut from position 17, past the slash, and gives
            // "images/a.svg". This is the form in which the page refers to it.
            files.append({ path.mid(root.size() + 1), file.readAll() });
        }
    }
    // QDirIterator promises no order, so the sort makes the result the same for the same files.
    std::sort(files.begin(), files.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    return files;
}

void VKTReportPreviewWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setWindowTitle(m_title.isEmpty() ? previewLocalized("Report") : m_title);
    auto *content = new Platform::View;
    auto *layout = new QVBoxLayout(content);
    m_webView = new Platform::WebView(content);
    layout->addWidget(m_webView, 1);

    auto *buttons = new QHBoxLayout;
    auto *print = new QPushButton(previewLocalized("Print…"), content);
    connect(print, &QPushButton::clicked, this, [this] { printDocument(nullptr); });
    buttons->addWidget(print);
    buttons->addStretch(1);
    auto *saveButton = new QPushButton(previewLocalized("Save…"), content);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(nullptr); });
    buttons->addWidget(saveButton);
    auto *closeButton = new QPushButton(previewLocalized("Close"), content);
    // Return closes the window; saving and printing take a deliberate click.
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, [this] { close(nullptr); });
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);

    // Escape also while the page has the keyboard: the web engine keeps its key events from
    // the responder chain.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { cancelOperation(nullptr); });

    window->setContentView(content);
    window->resize(800, 700);
    setWindow(window);
}

void VKTReportPreviewWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    loadPage();
}

void VKTReportPreviewWindowController::loadPage()
{
    // The web view is set by loadWindow() and held in a QPointer, so it is null before that and
    // again once the view has been destroyed.
    if (!m_webView)
        return;
    QHash<QString, QByteArray> subContents;
    for (const auto &[name, bytes] : stylesheetFiles())
        subContents.insert(name, bytes);
    m_webView->load(m_htmlString.toUtf8(), subContents);
}

// A project "Study" with the title "Codes" gives "Study-Codes". Without a project controller the
// first part is empty. The cleaning comes last so that it covers both parts.
QString VKTReportPreviewWindowController::proposedFileName() const
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    QString name = controller ? controller->displayName() : QString();
    if (!m_title.isEmpty())
        name += u"-"_s + m_title;
    return VKTAdditions::vkt_filesystemCompatibleString(name);
}

void VKTReportPreviewWindowController::save(QObject *)
{
    auto panel = std::make_shared<Platform::SavePanel>();
    panel->setNameFieldStringValue(proposedFileName());
    panel->setNameFieldLabel(previewLocalized("Export as:"));
    panel->setAllowedFileTypes({ u"html"_s });
    // The answer comes after save() has returned, when the controller may be gone, hence the
    // guarded pointer. The handler shares ownership of the panel so that its path can still be
    // read then.
    const QPointer<VKTReportPreviewWindowController> alive(this);
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *panel, window(), [alive, panel](Platform::ModalResponse response) {
            if (alive && response == Platform::ModalResponseOK)
                alive->writeToPath(panel->path());
        });
}

// The page goes first, so a failure there leaves the folders beside it untouched. A failure at a
// folder does not take back what was written before it.
bool VKTReportPreviewWindowController::writeReport(const QString &htmlString, const QString &path,
                                                   Platform::Error *error)
{
    if (!Platform::FileSystem::writeDataAtomically(htmlString.toUtf8(), path, error))
        return false;
    const QList<std::pair<QString, QByteArray>> files = stylesheetFiles();
    const QString beside = QFileInfo(path).absolutePath();
    for (const QString &folder : previewFolders) {
        QList<std::pair<QString, QByteArray>> inFolder;
        // The folder writer gets names relative to its folder: "images/a.svg" becomes "a.svg" for
        // "images". The slash in the test keeps a name that merely starts with the same letters
        // from matching.
        for (const auto &[name, bytes] : files)
            if (name.startsWith(folder + u'/'))
                inFolder.append({ name.mid(folder.size() + 1), bytes });
        if (!Platform::FileSystem::atomicWriteFolder(beside + u'/' + folder, inFolder, error))
            return false;
    }
    return true;
}

void VKTReportPreviewWindowController::writeToPath(const QString &path)
{
    Platform::Error error;
    // A failure that brings no error has nothing to present and ends here as well.
    if (writeReport(m_htmlString, path, &error) || error.isNull())
        return;
    presentError(error, window(), {});
}

void VKTReportPreviewWindowController::printDocument(QObject *)
{
    // One print at a time: a second request while the page is printing only beeps, as does one
    // without a web view.
    if (!m_webView || m_webView->isPrinting()) {
        Platform::Application::shared().beep();
        return;
    }
    // The report's margins, kept for the prints after it.
    Platform::PrintInfo info = Platform::PrintInfo::sharedPrintInfo();
    info.setLeftMargin(0);
    info.setRightMargin(0);
    info.setTopMargin(36);
    info.setBottomMargin(36);
    Platform::PrintInfo::setSharedPrintInfo(info);
    m_webView->setPrintsBackgrounds(true);
    Platform::PrintOperation::runWebPrintOperation(m_webView, info, m_title, window(), {});
}

void VKTReportPreviewWindowController::close(QObject *)
{
    // Asking for window() could build it just to close it, so an unloaded window ends the call
    // first.
    if (!isWindowLoaded())
        return;
    if (window()->isSheet()) {
        WZBlocks::wz_endSheetWithReturnCode(*this, 1);
        return;
    }
    window()->closeWindow();
}

void VKTReportPreviewWindowController::windowDidClose(Platform::Window *window)
{
    VKTWindowController::windowDidClose(window);
    // Deferred because this runs while the window is still reporting its close. The controller
    // must therefore be created with new, and whoever keeps a pointer to it needs a guarded one.
    deleteLater();
}

void VKTReportPreviewWindowController::cancelOperation(QObject *sender)
{
    close(sender);
}
