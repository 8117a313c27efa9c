#pragma once

#include "Platform/AppKit/Event.h"
#include "Platform/AppKit/Responder.h"
#include "Platform/AppKit/ValidatedAction.h"

#include <QKeySequence>
#include <QPointer>

#include <functional>
#include <memory>

namespace Platform {

class AttributedString;
class Menu;

/*!
    \brief A menu item: an action that sends an action message, with the item's tag,
    represented object, state column, key equivalent and alternate flag.

    Choosing the item sends its selector to its target, or with no target through the
    responder chain (Application::sendAction()). Validation (UserInterfaceValidation) runs
    before its menu opens and before its key equivalent fires; the item registers itself for
    the latter when it gets a key equivalent.

    Key equivalents are given as the platform writes them: a character ("n"; an upper-case
    letter implies Shift; "\r" Return, "\x1b" Escape, "\x7f" Backspace, and the function-key
    characters U+F700... for arrows, F1-F12, Home, End, Page Up/Down and Delete) and a modifier
    mask, Command by default. Command becomes Control and Option Alt (see Event.h).

    A block item runs a callback instead of a selector: it is its own target with the action
    "performBlock:", and its validation callback (none: always enabled) decides whether it is
    enabled; the callback gets the item and may set its state or title.

    An alternate item follows its primary item in a menu and takes its place while the held
    modifier keys are those of its mask that the primary's lacks (Menu does the swapping).

    \note Main thread. A submenu without a parent of its own belongs to the item and goes with
    it; one parented elsewhere (a menu's own submenu) stays its parent's.
*/
class MenuItem : public ValidatedAction, public Responder
{
    Q_OBJECT

public:
    using Block = std::function<void(MenuItem &item)>;
    using ValidationBlock = std::function<bool(MenuItem &item)>;

    explicit MenuItem(QObject *parent = nullptr);
    MenuItem(const QString &title, const QString &selector, const QString &keyEquivalent = {},
             QObject *parent = nullptr);
    // A block item. Hard parameter assertion on \a block.
    MenuItem(const QString &title, const QString &keyEquivalent, Block block,
             ValidationBlock validation = {}, QObject *parent = nullptr);
    ~MenuItem() override;

    [[nodiscard]] static MenuItem *separatorItem(QObject *parent = nullptr);

    // The action of block items.
    static QString performBlockSelector();

    QObject *responderObject() override { return this; }

    // The title as shown; an ampersand is shown as itself, not as a mnemonic marker.
    QString title() const;
    void setTitle(const QString &title);
    // The title drawn in runs of their own fonts and colours (a run without a colour takes the
    // menu's text colour); null when the item shows its plain title. Setting one makes its text
    // the plain title; setTitle() drops it.
    const AttributedString *attributedTitle() const { return m_attributedTitle.get(); }
    void setAttributedTitle(const AttributedString &title);

    QString keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const QString &keyEquivalent);
    ModifierFlags keyEquivalentModifierMask() const { return m_keyEquivalentModifierMask; }
    void setKeyEquivalentModifierMask(ModifierFlags mask);

    bool isAlternate() const { return m_alternate; }
    void setAlternate(bool alternate) { m_alternate = alternate; }

    Menu *submenu() const;
    void setSubmenu(Menu *submenu);

    // Whether the item belongs to the main menu's tree: walking from a menu the item is in up
    // through the items that hold each menu as their submenu reaches MainMenu::menu(). False for
    // a context menu's item and for an item in no menu.
    bool isInMainMenu() const;

    bool isBlockItem() const { return bool(m_block); }

    // The Qt shortcut of a key equivalent; empty for an empty or unknown one.
    static QKeySequence keySequence(const QString &keyEquivalent, ModifierFlags mask);

    bool validateUserInterfaceItem(UserInterfaceItem &item) override;

private:
    void updateShortcut();

    QString m_keyEquivalent;
    ModifierFlags m_keyEquivalentModifierMask = ModifierFlag::Command;
    bool m_alternate = false;
    Block m_block;
    ValidationBlock m_validation;
    QPointer<QObject> m_ownedSubmenu;
    std::shared_ptr<const AttributedString> m_attributedTitle;
};

} // namespace Platform
