/*
 * Builds the About window once and fills it from the main bundle. loadWindow() creates the widgets
 * and hands the window over, and windowDidLoad() then puts the icon and the text into them, so it
 * relies on the outlets set before. Showing, hiding, toggling and closing all act on that one
 * window and leave its text as it is. The constructor registers these methods under action names,
 * so a sent action and a direct call run the same code.
 */
#include "ShellUI/VKTAboutWindowController.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Bundle.h"
#include "ShellUI/VKTAcknowledgmentsWindowController.h"
#include "ShellUI/VKTBundleHTML.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The context is the class name, so translations must be filed under it; a text without a
// translation comes back unchanged.
QString aboutText(const char *text)
{
    return QCoreApplication::translate("VKTAboutWindowController", text);
}

QTextCharFormat aboutPieceFormat(int pointSize, bool bold, const QColor &color)
{
    QTextCharFormat format;
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    format.setFont(font);
    // An invalid colour, such as the QColor() passed for the gap after the credits, leaves the
    // foreground unset, and the text keeps the view's default colour.
    if (color.isValid())
        format.setForeground(color);
    return format;
}

} // namespace

VKTAboutWindowController::VKTAboutWindowController(QObject *parent)
    : VKTWindowController(u"VKTAboutWindowController"_s, parent)
{
    addActionHandler(u"showAboutWindow:"_s, [this](QObject *s) { showAboutWindow(s); });
    addActionHandler(u"hideAboutWindow:"_s, [this](QObject *s) { hideAboutWindow(s); });
    addActionHandler(u"toggleAboutWindow:"_s, [this](QObject *s) { toggleAboutWindow(s); });
    addActionHandler(u"close:"_s, [this](QObject *s) { close(s); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *s) { cancelOperation(s); });
    addActionHandler(u"showAcknowledgments:"_s, [this](QObject *s) { showAcknowledgments(s); });
}

// Defaulted here and not in the header, because the unique_ptr member needs the complete
// acknowledgments class to delete it and the header only declares that class.
VKTAboutWindowController::~VKTAboutWindowController() = default;

QString VKTAboutWindowController::humanReadableCopyright()
{
    return aboutText("Copyright © 2026 The Tavrel developers. All rights reserved.");
}

void VKTAboutWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(aboutText("About %1").arg(Platform::Bundle::mainBundle().bundleName()));
    // The widgets are children of the window, which deletes them; the members are QPointers and
    // turn null when that happens.
    m_imageView = new QLabel(window);
    m_imageView->setObjectName(u"imageView"_s);
    m_imageView->setFixedSize(128, 128);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_textView = new QTextBrowser(window);
    m_textView->setObjectName(u"textView"_s);
    m_textView->setReadOnly(true);
    // Without this, a click on a link in the credits would make the browser load the target in
    // place of the About text.
    m_textView->setOpenLinks(false);
    m_textView->setFrameShape(QFrame::NoFrame);
    auto *acknowledgments = new QPushButton(aboutText("Acknowledgments"), window);
    connect(acknowledgments, &QPushButton::clicked, this,
            [this, acknowledgments] { showAcknowledgments(acknowledgments); });

    auto *text = new QVBoxLayout;
    text->addWidget(m_textView);
    text->addWidget(acknowledgments, 0, Qt::AlignRight);
    auto *layout = new QHBoxLayout(window);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(m_imageView, 0, Qt::AlignTop);
    layout->addLayout(text);
    window->resize(560, 340);
    setWindow(window);
}

void VKTAboutWindowController::windowDidLoad()
{
    const Platform::Bundle &bundle = Platform::Bundle::mainBundle();
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon(bundle.pathForResource(u"Icons/VKTNewIcon_Project"_s, u"svg"_s));
    m_imageView->setPixmap(icon.pixmap(128, 128));

    // Each piece is inserted at the cursor, which moves on behind it, so the order of these calls
    // is the order on screen. With version 1.2 and build 345 the second piece reads "Version 1.2
    // (345)".
    QTextCursor cursor(m_textView->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(
        bundle.bundleName() + u"\n"_s,
        aboutPieceFormat(30, true, VKTInterfaceColor::aboutWindowCreditsApplicationNameText()));
    cursor.insertText(
        u"\nVersion %1 (%2)\n\n\n"_s.arg(bundle.shortVersionString(), bundle.bundleVersion()),
        aboutPieceFormat(12, true, VKTInterfaceColor::aboutWindowCreditsVersionText()));
    cursor.insertHtml(VKTBundleHTML::resourceHTML(u"Credits"_s));
    // The gap has its own format because a plain insertText() would continue with the one the
    // credits end in.
    cursor.insertText(u"\n\n"_s, aboutPieceFormat(12, true, QColor()));
    cursor.insertText(
        humanReadableCopyright(),
        aboutPieceFormat(9, false, VKTInterfaceColor::aboutWindowCreditsCopyrightText()));
    // The view's own cursor moved along with the text inserted at its place; the window opens
    // on the name.
    m_textView->moveCursor(QTextCursor::Start);
}

void VKTAboutWindowController::showAboutWindow(QObject *)
{
    window()->makeKeyAndOrderFront();
    window()->makeFirstResponder(nullptr);
}

void VKTAboutWindowController::hideAboutWindow(QObject *)
{
    // The qualified call is needed: close(QObject *) of this class hides the base class's close()
    // without arguments.
    VKTWindowController::close();
}

void VKTAboutWindowController::toggleAboutWindow(QObject *sender)
{
    Platform::Window *aboutWindow = window();
    // Being visible is not enough to hide it: a window lying behind another is brought forward by
    // the first toggle and ordered out by the second.
    if (aboutWindow->isVisible() && aboutWindow->isKeyWindow())
        aboutWindow->orderOut();
    else
        showAboutWindow(sender);
}

void VKTAboutWindowController::close(QObject *)
{
    window()->orderOut();
}

void VKTAboutWindowController::cancelOperation(QObject *sender)
{
    window()->performClose(sender);
}

void VKTAboutWindowController::showAcknowledgments(QObject *sender)
{
    // The controller gets no parent, so the unique_ptr is its only owner; later requests show the
    // same window again.
    if (!m_acknowledgmentsWindowController)
        m_acknowledgmentsWindowController = std::make_unique<VKTAcknowledgmentsWindowController>();
    m_acknowledgmentsWindowController->showWindow(sender);
}
