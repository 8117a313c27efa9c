/*
 * Translates a menu item's platform-style settings into the QAction state that Qt's menus display
 * and match keys against. Title setters store escaped text and send change events to the widgets
 * showing the action, so that they measure and draw it again. Either key setter stores its half of
 * the key equivalent, then rebuilds the whole shortcut from both halves. A block item is its own
 * target, so its action and its validation both come back to callbacks held in the item.
 */
#include "Platform/AppKit/MenuItem.h"

#include "Platform/AppKit/MainMenu.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/UserInterfaceValidation.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Text/AttributedString.h"

#include <QActionEvent>
#include <QCoreApplication>
#include <QSet>

namespace Platform {

namespace {

// What QAction::setText() sends the widgets showing \a item when its text changes.
void tellMenusOfChange(QAction *item)
{
    for (QObject *object : item->associatedObjects()) {
        if (auto *widget = qobject_cast<QWidget *>(object)) {
            // sendEvent() delivers before it returns, so the event can live on the stack.
            QActionEvent event(QEvent::ActionChanged, item);
            QCoreApplication::sendEvent(widget, &event);
        }
    }
}

// The platform's function-key characters.
enum : char16_t {
    UpArrowFunctionKey = 0xF700,
    DownArrowFunctionKey = 0xF701,
    LeftArrowFunctionKey = 0xF702,
    RightArrowFunctionKey = 0xF703,
    F1FunctionKey = 0xF704,
    F12FunctionKey = 0xF70F,
    DeleteFunctionKey = 0xF728,
    HomeFunctionKey = 0xF729,
    EndFunctionKey = 0xF72B,
    PageUpFunctionKey = 0xF72C,
    PageDownFunctionKey = 0xF72D,
};

// Answers 0 when a character has no Qt key; keySequence() turns that into an empty sequence.
int qtKeyFor(char16_t c)
{
    switch (c) {
    case u'\r':
    case u'\n':
        return Qt::Key_Return;
    case 0x03:
        return Qt::Key_Enter;
    case 0x1B:
        return Qt::Key_Escape;
    case u'\t':
        return Qt::Key_Tab;
    case 0x08:
    case 0x7F:
        return Qt::Key_Backspace;
    case u' ':
        return Qt::Key_Space;
    case UpArrowFunctionKey:
        return Qt::Key_Up;
    case DownArrowFunctionKey:
        return Qt::Key_Down;
    case LeftArrowFunctionKey:
        return Qt::Key_Left;
    case RightArrowFunctionKey:
        return Qt::Key_Right;
    case DeleteFunctionKey:
        return Qt::Key_Delete;
    case HomeFunctionKey:
        return Qt::Key_Home;
    case EndFunctionKey:
        return Qt::Key_End;
    case PageUpFunctionKey:
        return Qt::Key_PageUp;
    case PageDownFunctionKey:
        return Qt::Key_PageDown;
    default:
        break;
    }
    // F1 to F12 are consecutive in both numberings: 0xF708 lies 4 past F1FunctionKey and gives
    // Qt::Key_F5.
    if (c >= F1FunctionKey && c <= F12FunctionKey)
        return Qt::Key_F1 + (c - F1FunctionKey);
    if (c < 0x20 || (c >= 0xF700 && c <= 0xF8FF))
        return 0; // other control and function keys have no equivalent here
    // Qt's codes for Latin letters are those of the capitals, so "n" and "N" both give Qt::Key_N;
    // keySequence() adds the Shift that tells them apart.
    return QChar(c).toUpper().unicode();
}

} // namespace

MenuItem::MenuItem(QObject *parent)
    : ValidatedAction(parent)
{ }

MenuItem::MenuItem(const QString &title, const QString &selector, const QString &keyEquivalent,
                   QObject *parent)
    : ValidatedAction(parent)
{
    setTitle(title);
    setSelector(selector);
    setKeyEquivalent(keyEquivalent);
}

MenuItem::MenuItem(const QString &title, const QString &keyEquivalent, Block block,
                   ValidationBlock validation, QObject *parent)
    : ValidatedAction(parent)
    , m_block(std::move(block))
    , m_validation(std::move(validation))
{
    // Checks the member, since the parameter has already been moved from.
    TAVREL_PARAMETER_ASSERT(m_block);
    setTitle(title);
    setSelector(performBlockSelector());
    setTarget(this);
    addActionHandler(performBlockSelector(), [this](QObject *) {
        const Block block = m_block; // the block may replace the item's contents
        block(*this);
    });
    setKeyEquivalent(keyEquivalent);
}

MenuItem::~MenuItem()
{
    UserInterfaceValidation::forgetAction(this);
    // The pointer is null when the submenu has already been destroyed elsewhere, and deleting null
    // does nothing.
    delete m_ownedSubmenu.data();
}

MenuItem *MenuItem::separatorItem(QObject *parent)
{
    auto *item = new MenuItem(parent);
    item->setSeparator(true);
    return item;
}

QString MenuItem::performBlockSelector()
{
    return QStringLiteral("performBlock:");
}

QString MenuItem::title() const
{
    // Undoes the escaping of setTitle(): the text "Cut && Paste" reads back as "Cut & Paste".
    QString shown = text();
    return shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void MenuItem::setTitle(const QString &title)
{
    // Read before the reset, which would otherwise hide that the item was drawn in runs.
    const bool hadRuns = m_attributedTitle != nullptr;
    m_attributedTitle.reset();
    QString escaped = title;
    escaped.replace(u'&', QStringLiteral("&&"));
    // setText() tells the menus only when the text changes; without the runs the item is drawn
    // and measured anew all the same.
    if (hadRuns && escaped == text())
        tellMenusOfChange(this);
    else
        setText(escaped);
}

void MenuItem::setAttributedTitle(const AttributedString &title)
{
    // Has to come before the runs are stored, because setTitle() drops them. Its own change event
    // therefore finds no runs; the one sent at the end lets Menu::actionEvent() see them and
    // install the drawing style.
    setTitle(title.string());
    m_attributedTitle = std::make_shared<const AttributedString>(title);
    // The runs may have changed alone.
    tellMenusOfChange(this);
}

void MenuItem::setKeyEquivalent(const QString &keyEquivalent)
{
    m_keyEquivalent = keyEquivalent;
    updateShortcut();
}

void MenuItem::setKeyEquivalentModifierMask(ModifierFlags mask)
{
    m_keyEquivalentModifierMask = mask & KeyEquivalentModifierMask;
    updateShortcut();
}

void MenuItem::updateShortcut()
{
    const QKeySequence sequence = keySequence(m_keyEquivalent, m_keyEquivalentModifierMask);
    setShortcut(sequence);
    // Runs on each change that leaves a usable shortcut, so addAction() can be called repeatedly
    // for the same item.
    if (!sequence.isEmpty())
        UserInterfaceValidation::shared().addAction(this);
}

// Depth first through the main menu's items and their submenus; a menu met twice (a submenu
// shared by two items) is walked once.
static bool menuTreeContains(const Menu *menu, const MenuItem *item, QSet<const Menu *> &seen)
{
    // Null ends the descent at items without a submenu. The set also stops the recursion if menus
    // ever contain one another.
    if (!menu || seen.contains(menu))
        return false;
    seen.insert(menu);
    const QList<MenuItem *> items = menu->items();
    for (const MenuItem *candidate : items) {
        if (candidate == item || menuTreeContains(candidate->submenu(), item, seen))
            return true;
    }
    return false;
}

bool MenuItem::isInMainMenu() const
{
    QSet<const Menu *> seen;
    return menuTreeContains(MainMenu::menu(), this, seen);
}

Menu *MenuItem::submenu() const
{
    // Null as well for a menu that is a plain QMenu.
    return qobject_cast<Menu *>(QAction::menu());
}

void MenuItem::setSubmenu(Menu *submenu)
{
    // Ownership is decided by the parent at this moment. Menu::addSubmenu() sets the parent first,
    // so submenus added that way are not owned here.
    QObject *owned = submenu && !submenu->parent() ? static_cast<QObject *>(submenu) : nullptr;
    // Setting the same parentless submenu again keeps it; null or a different one deletes the old.
    if (m_ownedSubmenu && m_ownedSubmenu != owned)
        delete m_ownedSubmenu.data();
    m_ownedSubmenu = owned;
    QAction::setMenu(static_cast<QMenu *>(submenu));
}

QKeySequence MenuItem::keySequence(const QString &keyEquivalent, ModifierFlags mask)
{
    // The size counts UTF-16 units, so a character outside the basic plane (two units) gives no
    // shortcut, just like "ab" or an empty string.
    if (keyEquivalent.size() != 1)
        return {};
    const char16_t c = keyEquivalent.at(0).unicode();
    const int key = qtKeyFor(c);
    if (!key)
        return {};
    ModifierFlags flags = mask & KeyEquivalentModifierMask;
    const QChar character(c);
    // With the Command mask, "N" becomes Command and Shift with Qt::Key_N, while "n" stays without
    // Shift.
    if (character.isLetter() && character.isUpper())
        flags |= ModifierFlag::Shift;
    return QKeySequence(QKeyCombination(qtModifiersFromFlags(flags), Qt::Key(key)));
}

bool MenuItem::validateUserInterfaceItem(UserInterfaceItem &item)
{
    // Answers only for the item itself; other senders, and block items without a validation
    // callback, get the inherited answer.
    if (m_block && item.senderObject() == this && m_validation) {
        const ValidationBlock validation = m_validation;
        return validation(*this);
    }
    return Responder::validateUserInterfaceItem(item);
}

} // namespace Platform
