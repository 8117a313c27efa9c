/*
 * Builds the bug-symbol debug menu, decides which of its items are enabled, and carries out its
 * commands. Menu items name their command by a selector string; installDebugCommands binds those
 * strings to methods, and validateDebugMenuItem sorts them through the two lists below, so a new
 * command must be spelled alike in all these places. injectDebugMenu adds the menu to the shared
 * main menu when a user default asks for it. The logging commands read and change the logger that
 * debugLogger picks, while the diagnostic ones write their findings to the log or, for migrations,
 * to an HTML page.
 */
#include "ShellUI/VKTAppDelegate.h"

#include "InterfaceUI/NSMenuItem+VKTBlocks.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Migration/VKTMigrationManager.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowDelegate.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Project/VKTUndoManager.h"
#include "Shell/VKTLogger.h"
#include "Shell/VKTTelemetryManager.h"
#include "ShellUI/ShellUILogging.h"
#include "ShellUI/VKTMainMenu.h"

#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QWidget>
#include <QWidgetAction>

using namespace Qt::StringLiterals;

namespace {

// Commands of the menu that need what this system does not have: no update feed. The test
// commands ("testLongRunningAction:", "newTestQuotations:",
// "modifyTestQuotations:") are shown and left to the responder chain: the project controller
// and the document editor answer them, and nobody else enables them.
const QStringList &debugHiddenSelectors()
{
    // Read twice: installDebugCommands gives each entry an empty handler, and
    // validateDebugMenuItem hides its item.
    static const QStringList selectors = { u"showReleaseNotes:"_s };
    return selectors;
}

// Commands that validation enables without a condition. "testCrash:" is left out because it
// depends on the telemetry manager. A selector missing from here is reported as not handled, even
// if a handler is installed for it.
const QStringList &debugEnabledSelectors()
{
    static const QStringList selectors = { u"logNotificationCenterObservers:"_s,
                                           u"showMigrations:"_s,
                                           u"checkUndoManager:"_s,
                                           u"traceResponderChain:"_s,
                                           u"changeLogLevel:"_s,
                                           u"changeLogFormat:"_s,
                                           u"changeSourceFileFilter:"_s };
    return selectors;
}

// Writes an address in hexadecimal without padding: address 255 gives "0xff", and null gives
// "(null)".
QString debugObjectText(const void *object)
{
    return object ? u"0x"_s + QString::number(quintptr(object), 16) : u"(null)"_s;
}

// Expects a non-null responder. The address printed is that of its QObject, which can differ from
// the responder's own address when a class inherits from both; without a QObject the responder's
// address stands alone. An object named "editor" reads like "<Class: 0x1f40> editor".
QString responderText(Platform::Responder *responder)
{
    QObject *object = responder->responderObject();
    if (!object)
        return debugObjectText(responder);
    QString text = u"<%1: %2>"_s.arg(QString::fromLatin1(object->metaObject()->className()),
                                     debugObjectText(object));
    if (!object->objectName().isEmpty())
        text += u" "_s + object->objectName();
    return text;
}

void logDebugInfo(const QString &line)
{
    // Without noquote, QDebug would put the string in quotes and escape its line breaks, which
    // would spoil the multi-line observer list.
    TAVREL_LOG(lcShellUI, Info).noquote() << line;
}

} // namespace

QString VKTAppDelegate::showDebugMenuDefaultsKey()
{
    return u"VKTShowDebugMenu"_s;
}

QString VKTAppDelegate::recreateMissingTextLookupTablesDefaultsKey()
{
    return u"VKTRecreateMissingTextLookupTablesUserDefaultsKey"_s;
}

Platform::Menu *VKTAppDelegate::mainMenu()
{
    // Built on first use and then kept, so every caller gets the same menu. The delegate keeps
    // ownership; callers must not delete the returned pointer.
    if (!m_mainMenu) {
        m_mainMenu = std::make_unique<Platform::Menu>();
        VKTMainMenu::build(*m_mainMenu);
    }
    return m_mainMenu.get();
}

VKTLogger &VKTAppDelegate::debugLogger() const
{
    // A logger set on this delegate takes precedence over the shared one. Menu marks and command
    // handlers both come through here, so they cannot end up talking to different loggers.
    return m_debugLogger ? *m_debugLogger : VKTLogger::sharedInstance();
}

void VKTAppDelegate::installDebugCommands()
{
    addCommandHandler(u"logNotificationCenterObservers:"_s,
                      &VKTAppDelegate::logNotificationCenterObservers);
    addCommandHandler(u"testCrash:"_s, &VKTAppDelegate::testCrash);
    addCommandHandler(u"showMigrations:"_s, &VKTAppDelegate::showMigrations);
    addCommandHandler(u"checkUndoManager:"_s, &VKTAppDelegate::checkUndoManager);
    addCommandHandler(u"traceResponderChain:"_s, &VKTAppDelegate::traceResponderChain);
    addCommandHandler(u"changeLogLevel:"_s, &VKTAppDelegate::changeLogLevel);
    addCommandHandler(u"changeLogFormat:"_s, &VKTAppDelegate::changeLogFormat);
    addCommandHandler(u"changeSourceFileFilter:"_s, &VKTAppDelegate::changeSourceFileFilter);
    // Answered (so that validation hides them) but never run.
    for (const QString &selector : debugHiddenSelectors())
        addActionHandler(selector, [](QObject *) {});
}

// The return value counts only when *handled is true. For "testLongRunningAction:", which is in
// neither list, *handled becomes false and the caller has to decide. The handled pointer is
// written unconditionally and must not be null.
bool VKTAppDelegate::validateDebugMenuItem(Platform::UserInterfaceItem &item, bool *handled)
{
    const QString action = item.action();
    *handled = true;
    if (debugHiddenSelectors().contains(action)) {
        item.setHidden(true);
        return false;
    }
    // The same condition guards testCrash itself, so the item is enabled exactly when the command
    // would do something.
    if (action == u"testCrash:"_s)
        return bool(m_telemetryManager);
    if (debugEnabledSelectors().contains(action))
        return true;
    *handled = false;
    return false;
}

Platform::MenuItem *VKTAppDelegate::injectDebugMenu()
{
    // Covers two cases with one return: a menu that is already installed gives its item back, so a
    // second call adds no duplicate, and a default that is off gives null. The default is read at
    // the time of the call; switching it on later needs another call, and switching it off does
    // not remove the menu.
    if (m_debugMenuItem
        || !Platform::UserDefaults::standardUserDefaults().boolForKey(showDebugMenuDefaultsKey()))
        return m_debugMenuItem;
    auto *menu = new Platform::Menu(u"🐞"_s);
    Platform::MenuItem *logging = menu->addSubmenu(createLogLevelMenu());
    logging->setTitle(u"Logging"_s);
    menu->addItemWithTitle(u"Log Notification Center Observers"_s,
                           u"logNotificationCenterObservers:"_s);
    menu->addSeparatorItem();
    menu->addItemWithTitle(u"💣 Crash"_s, u"testCrash:"_s);
    menu->addSeparatorItem();
    menu->addItemWithTitle(u"Show Migrations"_s, u"showMigrations:"_s);
    menu->addItemWithTitle(u"Check Undo Manager"_s, u"checkUndoManager:"_s);
    menu->addItemWithTitle(u"Trace Responder Chain"_s, u"traceResponderChain:"_s);
    // Both closures below copy the key, since they run long after this local variable is gone.
    const QString lookupKey = recreateMissingTextLookupTablesDefaultsKey();
    menu->addItem(VKTBlocks::makeMenuItem(
        u"Recreate Missing Text Lookup Tables"_s, {},
        [lookupKey](Platform::MenuItem &) {
            Platform::UserDefaults &defaults = Platform::UserDefaults::standardUserDefaults();
            // Flips the stored value and leaves the item alone; the second closure derives the
            // check mark from the default, so the mark also follows changes made elsewhere.
            defaults.setBool(!defaults.boolForKey(lookupKey), lookupKey);
        },
        [lookupKey](Platform::MenuItem &item) {
            Platform::ActionItem(&item).setState(
                Platform::UserDefaults::standardUserDefaults().boolForKey(lookupKey)
                    ? Platform::ControlState::On
                    : Platform::ControlState::Off);
            return true;
        }));
    menu->addItemWithTitle(u"Test Long Running Action"_s, u"testLongRunningAction:"_s);
    menu->addItemWithTitle(u"New Test Quotations"_s, u"newTestQuotations:"_s);
    menu->addItemWithTitle(u"Modify Test Quotations"_s, u"modifyTestQuotations:"_s);
    menu->addSeparatorItem();
    menu->addItemWithTitle(u"Release Notes"_s, u"showReleaseNotes:"_s);
    // Storing the item is what makes the guard at the top stop a second injection.
    m_debugMenuItem = mainMenu()->addSubmenu(menu);
    m_debugMenuItem->setTitle(u"🐞"_s);
    return m_debugMenuItem;
}

// Puts the symbol first and the name last, separated by a space. logLevelForTitle relies on this
// order to turn a menu title back into a level.
QString VKTAppDelegate::titleForLogLevel(unsigned level)
{
    return VKTLogger::symbolForLogLevel(level) + u' ' + VKTLogger::titleForLogLevel(level);
}

unsigned VKTAppDelegate::logLevelForTitle(const QString &title)
{
    // The last word is the level name, so "S Name" gives "Name" and the symbol is dropped; a title
    // without a symbol works too. This holds as long as a level name is a single word. An empty
    // title looks up an empty name.
    const QStringList words = title.split(u' ', Qt::SkipEmptyParts);
    return VKTLogger::logLevelForTitle(words.isEmpty() ? QString() : words.constLast());
}

Platform::Menu *VKTAppDelegate::createLogLevelMenu()
{
    auto *logging = new Platform::Menu(u"Logging"_s);

    auto *levels = new Platform::Menu(u"Minimum Log Level"_s);
    // Counts through the levels with both ends included, so the level constants must stay
    // consecutive, from verbose up to fatal.
    for (unsigned level = VKTLogLevelVerbose; level <= VKTLogLevelFatal; ++level) {
        Platform::MenuItem *item
            = levels->addItemWithTitle(titleForLogLevel(level), u"changeLogLevel:"_s);
        Platform::ActionItem::setTarget(item, this);
    }
    // Has to follow the loop, because it sets the marks on the items the menu holds at that
    // moment.
    updateLogLevelMenuItemsForMenu(levels);
    logging->addSubmenu(levels)->setTitle(u"Minimum Log Level"_s);

    auto *formats = new Platform::Menu(u"Log Format"_s);
    // The format is a set of bits, so several items can be checked at once, unlike the levels,
    // where one value is current.
    const unsigned format = debugLogger().logFormat();
    for (unsigned bit : { VKTLogFormatDate, VKTLogFormatTime, VKTLogFormatThread,
                          VKTLogFormatSourceFile, VKTLogFormatFunction }) {
        Platform::MenuItem *item
            = formats->addItemWithTitle(VKTLogger::titleForLogFormat(bit), u"changeLogFormat:"_s);
        Platform::ActionItem::setTarget(item, this);
        Platform::ActionItem(item).setState((format & bit) ? Platform::ControlState::On
                                                           : Platform::ControlState::Off);
    }
    logging->addSubmenu(formats)->setTitle(u"Log Format"_s);

    // The filter field: 200 x 26 with the field inset by 2 on every side.
    auto *holder = new QWidget;
    holder->setFixedSize(200, 26);
    auto *field = new QLineEdit(holder);
    field->setObjectName(u"sourceFileFilterField"_s);
    field->setGeometry(2, 2, 196, 22);
    const QString filter = debugLogger().sourceFileFilter();
    // The pattern shown for an empty filter is just text in the field: the logger goes on without
    // a filter until Return is pressed.
    field->setText(filter.isEmpty() ? u"(VKT|WZ)"_s : filter);
    connect(field, &QLineEdit::returnPressed, this, [this, field] {
        // The field itself is passed as the sender, because changeSourceFileFilter ignores
        // anything that is not a QLineEdit.
        guardedCommand(u"changeSourceFileFilter:"_s, [&] { changeSourceFileFilter(field); });
    });
    auto *fieldAction = new QWidgetAction(logging);
    // The action takes ownership of the holder, which has no parent of its own; the field is the
    // holder's child and goes with it.
    fieldAction->setDefaultWidget(holder);
    logging->addAction(fieldAction);
    return logging;
}

void VKTAppDelegate::changeLogLevel(QObject *sender)
{
    // The cast gives null for a null sender as well as for one of another type; either way the log
    // level stays as it is.
    auto *item = qobject_cast<Platform::MenuItem *>(sender);
    if (!item)
        return;
    debugLogger().setLogLevel(logLevelForTitle(item->title()));
    // The parent is expected to be the level menu that holds the item. With any other parent the
    // cast gives null and no marks are updated, though the level has changed.
    updateLogLevelMenuItemsForMenu(qobject_cast<Platform::Menu *>(item->parent()));
}

void VKTAppDelegate::updateLogLevelMenuItemsForMenu(Platform::Menu *menu)
{
    if (!menu)
        return;
    // Reads the level back from the logger instead of taking the chosen one, so the marks show
    // what is really in force. Every item is set, On or Off, which clears the mark of the previous
    // level.
    const unsigned level = debugLogger().logLevel();
    for (Platform::MenuItem *item : menu->items()) {
        if (item->isSeparator())
            continue;
        Platform::ActionItem(item).setState(logLevelForTitle(item->title()) == level
                                                ? Platform::ControlState::On
                                                : Platform::ControlState::Off);
    }
}

void VKTAppDelegate::changeLogFormat(QObject *sender)
{
    auto *item = qobject_cast<Platform::MenuItem *>(sender);
    if (!item)
        return;
    const unsigned bit = VKTLogger::logFormatForTitle(item->title());
    // The direction comes from the item's mark, not from the logger, so it must be read before the
    // mark is changed. Any state other than On counts as off and turns the bit on.
    const bool on = Platform::ActionItem::state(item) != Platform::ControlState::On;
    Platform::ActionItem(item).setState(on ? Platform::ControlState::On
                                           : Platform::ControlState::Off);
    VKTLogger &logger = debugLogger();
    const unsigned format = logger.logFormat();
    // Touches this one bit and keeps the rest: with format 5 and bit 2, switching on gives 7, and
    // switching off again gives 5.
    logger.setLogFormat(on ? (format | bit) : (format & ~bit));
}

void VKTAppDelegate::changeSourceFileFilter(QObject *sender)
{
    auto *field = qobject_cast<QLineEdit *>(sender);
    if (!field)
        return;
    // An invalid pattern clears the filter (the logger says so); the field keeps the text.
    debugLogger().setSourceFileFilter(field->text());
}

void VKTAppDelegate::logNotificationCenterObservers(QObject *)
{
    // The registrations come from the center's own bookkeeping; an observer is known by the
    // label its registering code gave it, never by a pointer that may be gone.
    const QList<Platform::NotificationCenter::ObserverInfo> observers
        = Platform::NotificationCenter::defaultCenter().observers();
    // A QMap keeps its keys sorted, so the groups are listed by label whatever the order of
    // registration; within a group that order is kept.
    QMap<QString, QStringList> grouped;
    int count = 0;
    for (const Platform::NotificationCenter::ObserverInfo &info : observers) {
        if (info.name == u"kCFLocaleCurrentLocaleDidChangeNotification"_s
            || info.name == u"CTFontManagerFontChangedNotification"_s)
            continue;
        if (!info.label.startsWith(u"VKT"_s) && !info.label.startsWith(u"WZ"_s))
            continue;
        // The three-argument form of arg fills all places in one pass, so a percent sign inside a
        // label or name is not taken for a placeholder.
        grouped[info.label].append(
            u"%1 %2 %3"_s.arg(info.label, info.name, debugObjectText(info.object)));
        ++count;
    }
    QStringList groups;
    for (auto it = grouped.cbegin(); it != grouped.cend(); ++it)
        groups.append(u"%1 = (\n    %2\n)"_s.arg(it.key(), it.value().join(u",\n    "_s)));
    // The first number counts the entries that passed both filters, the second all registrations:
    // 12 registrations of which 3 are skipped read as 9 and 12.
    logDebugInfo(u"🐞 NSNotificationCenter has %1 interesting observers(total %2):\n%3"_s.arg(
        QString::number(count), QString::number(observers.size()), groups.join(u'\n')));
}

void VKTAppDelegate::testCrash(QObject *)
{
    if (m_telemetryManager)
        m_telemetryManager->testCrash();
}

// Depends on its arguments alone. Headings and cells are escaped, so a "<" in the migration data
// shows as text and cannot break the table.
QString VKTAppDelegate::migrationsPage(const QStringList &headings, const QList<QStringList> &rows)
{
    QString page = u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>\n"
                   "body { font-family: Hack, Courier, monospace; font-size: 14px; }\n"
                   "table { border-collapse: collapse; }\n"
                   "td, th { border: 1px solid black; padding: 5px; }\n"
                   "tr:nth-child(even) { background-color: #eee; }\n"
                   "tr:nth-child(odd) { background-color: #fff; }\n"
                   "th { background-color: black; color: white; }\n"
                   ".right { text-align: right; }\n"
                   "</style></head><body>\n<table style=\"width:100%\">\n<tr>"_s;
    for (const QString &heading : headings)
        page += u"<th>"_s + heading.toHtmlEscaped() + u"</th>"_s;
    page += u"</tr>\n"_s;
    for (const QStringList &row : rows) {
        page += u"<tr>"_s;
        // The first three columns are right-aligned: a row of five cells gets three right-aligned
        // and two plain ones. The number of cells is taken from each row, not from the headings.
        for (qsizetype column = 0; column < row.size(); ++column)
            page += (column < 3 ? u"<td class=\"right\">"_s : u"<td>"_s)
                + row.at(column).toHtmlEscaped() + u"</td>"_s;
        page += u"</tr>\n"_s;
    }
    page += u"</table>\n</body></html>\n"_s;
    return page;
}

void VKTAppDelegate::showMigrations(QObject *)
{
    const VKTMigrationManager &manager = VKTMigrationManager::defaultManager();
    // The name is fixed, so each run replaces the page of the run before.
    const QString path
        = QDir(Platform::FileSystem::userFolder(Platform::FileSystem::UserFolder::Temporary))
              .filePath(u"migrations.html"_s);
    // The temporary folder is shared: a link left at the page's name by someone else is
    // replaced, never written through. A page that cannot be written is not shown; the menu
    // has nothing else to say.
    if (!Platform::FileSystem::writeDataAtomically(
            migrationsPage(VKTMigrationManager::debugTableHeadings(), manager.debugTable())
                .toUtf8(),
            path))
        return;
    Platform::Workspace::sharedWorkspace().openFile(path);
}

void VKTAppDelegate::checkUndoManager(QObject *)
{
    Platform::Window *keyWindow = Platform::Application::shared().keyWindow();
    if (!keyWindow)
        return;
    // When nothing in the key window has the focus, the search starts at the window itself.
    Platform::Responder *start = keyWindow->firstResponder();
    if (!start)
        start = keyWindow;
    // The undo manager is the one of the first window controller along the chain.
    Platform::UndoManager *undoManager = nullptr;
    int steps = 0;
    // The step limit ends the search if the chain loops back on itself. A window controller whose
    // undo manager is null does not stop it; the search moves on to the next responder.
    for (Platform::Responder *responder = start; responder && !undoManager && steps < 1000;
         responder = responder->nextResponder(), ++steps) {
        if (auto *controller = dynamic_cast<VKTWindowController *>(responder))
            undoManager = controller->undoManager();
    }
    if (!undoManager)
        return;
    logDebugInfo(u"UndoManager=%1"_s.arg(debugObjectText(undoManager)));
    logDebugInfo(u"Can Undo=%1 Can Redo=%2"_s.arg(undoManager->canUndo() ? 1 : 0)
                     .arg(undoManager->canRedo() ? 1 : 0));
    // Both titles go in with one arg call, as they are free text and might contain something like
    // "%2".
    logDebugInfo(u"UndoMenuItemTitle=%1 redoMenuItemTitle=%2"_s.arg(
        undoManager->undoMenuItemTitle(), undoManager->redoMenuItemTitle()));
}

// Logs one chain from the given responder onwards; a null responder logs nothing. The index is
// read and advanced through the pointer, so numbering runs on from one call to the next.
void VKTAppDelegate::traceChain(Platform::Responder *responder, long *chainIndex)
{
    // Ends the walk when a responder comes up again. The list belongs to one call, so a responder
    // reached in two sections of the trace is logged in both.
    QList<const Platform::Responder *> seen;
    for (; responder && !seen.contains(responder); responder = responder->nextResponder()) {
        seen.append(responder);
        logDebugInfo(u"Responder %1: %2"_s.arg(*chainIndex).arg(responderText(responder)));
        ++*chainIndex;
        // A window or the application with a delegate: the delegate comes next in the trace.
        const void *delegate = nullptr;
        Platform::Responder *delegateResponder = nullptr;
        if (auto *application = dynamic_cast<Platform::Application *>(responder)) {
            // Kept as a plain pointer too, because a delegate need not be a responder; in that
            // case its address is logged instead of its class.
            delegate = application->delegate();
            delegateResponder = dynamic_cast<Platform::Responder *>(application->delegate());
        } else if (auto *window = dynamic_cast<Platform::Window *>(responder)) {
            delegate = window->delegate();
            delegateResponder = dynamic_cast<Platform::Responder *>(window->delegate());
        }
        if (delegate) {
            // The delegate takes a number of its own, but the walk goes on from the window or
            // application, not from the delegate: a window at 1 has its delegate at 2 and its next
            // responder at 3.
            logDebugInfo(u"Responder %1 (delegate): %2"_s.arg(*chainIndex)
                             .arg(delegateResponder ? responderText(delegateResponder)
                                                    : debugObjectText(delegate)));
            ++*chainIndex;
        }
    }
}

void VKTAppDelegate::traceResponderChain(QObject *)
{
    Platform::Application &application = Platform::Application::shared();
    // Shared by all the sections below, so each number appears once in a trace.
    long chainIndex = 1;
    logDebugInfo(u"******** Begin Trace ********"_s);
    Platform::Window *keyWindow = application.keyWindow();
    logDebugInfo(u"Key window:"_s);
    if (keyWindow)
        traceChain(keyWindow->firstResponder(), &chainIndex);
    Platform::Window *mainWindow = application.mainWindow();
    // Left out when the key window is also the main window, which avoids the same chain twice. It
    // is also left out when there is neither; with a key window but no main window, the heading
    // stands with nothing under it.
    if (mainWindow != keyWindow) {
        logDebugInfo(u"Main window:"_s);
        if (mainWindow)
            traceChain(mainWindow->firstResponder(), &chainIndex);
    }
    logDebugInfo(u"NSApp:"_s);
    // Traced from the application itself, so it and its delegate are listed even when no window is
    // open.
    traceChain(&application, &chainIndex);
    // No document controller on this system: its section stays empty.
    logDebugInfo(u"Document controller:"_s);
    logDebugInfo(u"******** End Trace ********"_s);
}
