#include "Platform/AppKit/Menu.h"

#include "Platform/AppKit/AttributedTextDocument.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/AppKit/UserInterfaceValidation.h"
#include "Platform/Text/AttributedString.h"

#include <QAbstractTextDocumentLayout>
#include <QActionEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTextDocument>
#include <QTimer>

#include <cmath>
#include <utility>

namespace Platform {

namespace {

// Set on a primary item while an alternate shows in its place.
const char *const HiddenForAlternateProperty = "tavrelHiddenForAlternate";

ModifierFlags flagOfModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
        return ModifierFlag::Shift;
    case Qt::Key_Control:
        return ModifierFlag::Command;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return ModifierFlag::Option;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return ModifierFlag::Control;
    default:
        return {};
    }
}

// Turns context-menu requests on one widget into its provider's menu.
class ContextMenuHook : public QObject
{
public:
    ContextMenuHook(QWidget *widget, Menu::ContextMenuProvider provider)
        : QObject(widget)
        , m_provider(std::move(provider))
    {
        setObjectName(contextMenuHookName());
        widget->installEventFilter(this);
    }

    // Found by name and type: the class has no meta-object of its own, so a lookup by type
    // alone would answer any child of the widget.
    static ContextMenuHook *of(QWidget *widget)
    {
        for (QObject *child : widget->children()) {
            if (child->objectName() == contextMenuHookName())
                if (auto *hook = dynamic_cast<ContextMenuHook *>(child))
                    return hook;
        }
        return nullptr;
    }
    static QString contextMenuHookName() { return QStringLiteral("PlatformContextMenuHook"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ContextMenu || watched != parent())
            return false;
        auto *request = static_cast<QContextMenuEvent *>(event);
        const Menu::ContextMenuProvider provider = m_provider;
        Menu *menu = provider(request->pos());
        if (!menu)
            return false;
        if (!menu->parent())
            menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popUpContextMenu(request->globalPos());
        request->accept();
        return true;
    }

private:
    Menu::ContextMenuProvider m_provider;
};

} // namespace

/*
    Draws the titles of attributed items over the application's style: the style draws the item
    (background, highlight, check, shortcut) without its title, then the title's runs are laid out
    in a text document and drawn where the style puts a title. Runs without a colour take the
    item's text colour; on a highlighted item every run takes the highlighted text colour, each
    at its own opacity.
*/
class AttributedTitleStyle : public QProxyStyle
{
public:
    explicit AttributedTitleStyle(Menu *menu) { setParent(menu); }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (type == CT_MenuItem && item) {
            if (const AttributedString *title = titleBeingStyled(widget)) {
                QTextDocument document;
                layOut(document, *title, item->font);
                const QSize needed(int(std::ceil(document.idealWidth())),
                                   int(std::ceil(document.size().height())));
                return QProxyStyle::sizeFromContents(type, option, size.expandedTo(needed), widget);
            }
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        const AttributedString *title
            = element == CE_MenuItem && item ? titleBeingStyled(widget) : nullptr;
        if (!title) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionMenuItem untitled(*item);
        const qsizetype tab = untitled.text.indexOf(u'\t');
        untitled.text = tab >= 0 ? untitled.text.mid(tab) : QString();
        QProxyStyle::drawControl(element, &untitled, painter, widget);

        const bool enabled = item->state & State_Enabled;
        const bool highlighted = enabled && (item->state & State_Selected);
        const QColor textColor
            = item->palette.color(enabled ? QPalette::Normal : QPalette::Disabled,
                                  highlighted ? QPalette::HighlightedText : QPalette::Text);
        AttributedString shown = *title;
        if (highlighted) {
            title->enumerateAttribute(ForegroundColorAttributeName, title->range(), 0,
                                      [&](const QVariant &value, Range range, bool &) {
                                          if (!value.isValid())
                                              return;
                                          QColor color = textColor;
                                          color.setAlphaF(value.value<QColor>().alphaF());
                                          shown.addAttribute(ForegroundColorAttributeName, color,
                                                             range);
                                      });
        }
        QTextDocument document;
        layOut(document, shown, item->font);
        const QRect frame = item->rect;
        const qreal left = frame.left() + titleIndent(*item);
        const qreal top = frame.top() + (frame.height() - document.size().height()) / 2;
        painter->save();
        painter->translate(left, top);
        painter->setClipRect(QRectF(0, 0, frame.right() - left, frame.height()));
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, textColor);
        document.documentLayout()->draw(painter, context);
        painter->restore();
    }

private:
    static const AttributedString *titleBeingStyled(const QWidget *widget)
    {
        const auto *menu = qobject_cast<const Menu *>(widget);
        const auto *item = menu ? qobject_cast<const MenuItem *>(menu->m_styledAction) : nullptr;
        return item ? item->attributedTitle() : nullptr;
    }
    static void layOut(QTextDocument &document, const AttributedString &title, const QFont &font)
    {
        document.setDocumentMargin(0);
        document.setDefaultFont(font);
        setAttributedString(document, title);
    }
    // Where the style begins a title: past the item's frame, the check and icon column and
    // the margin beside it.
    static int titleIndent(const QStyleOptionMenuItem &item)
    {
        const int checkColumn = std::max(item.maxIconWidth, 21);
        return 4 + checkColumn + 3;
    }
};

Menu::Menu(const QString &title, QWidget *parent)
    : QMenu(title, parent)
{
    // Filling first, then validation of what it made.
    connect(this, &QMenu::aboutToShow, this, [this] { prepareItems(); });
    // Validation first, so that the alternates see the final visibility of their primaries.
    UserInterfaceValidation::shared().watchMenu(this);
    connect(this, &QMenu::aboutToShow, this, [this] {
        m_heldModifiers = ModifierSource::currentFlags();
        updateAlternates(m_heldModifiers);
    });
    connect(this, &QMenu::aboutToHide, this, [this] {
        m_heldModifiers = {};
        updateAlternates({});
    });
}

Menu::~Menu() = default;

MenuItem *Menu::addItem(MenuItem *item)
{
    item->setParent(this);
    addAction(item);
    return item;
}

MenuItem *Menu::insertItem(MenuItem *item, int index)
{
    const QList<QAction *> all = actions();
    if (index < 0 || index >= all.size())
        return addItem(item);
    item->setParent(this);
    insertAction(all.at(index), item);
    return item;
}

MenuItem *Menu::addItemWithTitle(const QString &title, const QString &selector,
                                 const QString &keyEquivalent)
{
    return addItem(new MenuItem(title, selector, keyEquivalent));
}

void Menu::addSeparatorItem()
{
    addItem(MenuItem::separatorItem());
}

MenuItem *Menu::addSubmenu(Menu *submenu)
{
    submenu->setParent(this, submenu->windowFlags());
    auto *item = new MenuItem;
    item->setTitle(submenu->title());
    item->setSubmenu(submenu);
    return addItem(item);
}

QList<MenuItem *> Menu::items() const
{
    QList<MenuItem *> result;
    const QList<QAction *> all = actions();
    for (QAction *action : all) {
        if (auto *item = qobject_cast<MenuItem *>(action))
            result.append(item);
    }
    return result;
}

MenuItem *Menu::itemWithTag(qint64 tag) const
{
    const int index = indexOfItemWithTag(tag);
    return index < 0 ? nullptr : qobject_cast<MenuItem *>(actions().at(index));
}

int Menu::indexOfItemWithTag(qint64 tag) const
{
    const QList<QAction *> all = actions();
    for (int i = 0; i < all.size(); ++i) {
        if (auto *item = qobject_cast<MenuItem *>(all.at(i)); item && item->tag() == tag)
            return i;
    }
    return -1;
}

void Menu::updateAlternates(ModifierFlags held)
{
    held &= KeyEquivalentModifierMask;
    MenuItem *primary = nullptr;
    bool primaryReplaced = false;
    const QList<QAction *> all = actions();
    for (QAction *action : all) {
        auto *item = qobject_cast<MenuItem *>(action);
        if (!item || item->isSeparator()) {
            primary = nullptr;
            continue;
        }
        if (!item->isAlternate()) {
            primary = item;
            primaryReplaced = false;
            // Only a primary this swapping hid comes back: one that validation hid stays
            // hidden.
            if (item->property(HiddenForAlternateProperty).toBool()) {
                item->setProperty(HiddenForAlternateProperty, false);
                item->setVisible(true);
            }
            continue;
        }
        if (!primary) {
            item->setVisible(true); // an alternate without a primary is an ordinary item
            continue;
        }
        const ModifierFlags primaryMask = primary->keyEquivalentModifierMask();
        const ModifierFlags needed = item->keyEquivalentModifierMask() & ~primaryMask;
        const bool matches = needed && !primaryReplaced && (held & ~primaryMask) == needed;
        item->setVisible(matches);
        if (matches) {
            if (primary->isVisible()) {
                primary->setVisible(false);
                primary->setProperty(HiddenForAlternateProperty, true);
            }
            primaryReplaced = true;
        }
    }
}

void Menu::popUpContextMenu(const QPoint &globalPosition)
{
    popup(globalPosition);
}

MenuItem *Menu::popUpMenuPositioningItem(MenuItem *item, const QPoint &globalPosition)
{
    return qobject_cast<MenuItem *>(exec(globalPosition, item));
}

void Menu::showPositioningItem(MenuItem *item, const QPoint &globalPosition)
{
    popup(globalPosition, item);
}

void Menu::prepareItems()
{
    if (m_updateHandler) {
        const UpdateHandler handler = m_updateHandler; // the handler may replace itself
        handler(*this);
    }
}

void Menu::setContextMenuProvider(QWidget *widget, ContextMenuProvider provider)
{
    delete ContextMenuHook::of(widget);
    if (provider)
        new ContextMenuHook(widget, std::move(provider));
}

bool Menu::event(QEvent *event)
{
    // The action of an item may run the event loop (a save waits for its progress window)
    // while the menu still handles the click or key that chose the item. A deferred deletion
    // that comes due there (a menu made for one click goes once it has closed) waits until
    // the menu is done with that event: the menu's own handling goes on after the action.
    if (event->type() == QEvent::DeferredDelete) {
        if (m_eventDepth == 0)
            return QMenu::event(event); // deletes the menu
        m_deleteAfterEvent = true;
        return true;
    }
    ++m_eventDepth;
    const bool handled = handleEvent(event);
    if (--m_eventDepth == 0 && std::exchange(m_deleteAfterEvent, false))
        deleteWhenNotHandlingEvents();
    return handled;
}

// On a later pass of the event loop, from outside the menu's own events; a pass run while the
// menu handles an event again waits for that one.
void Menu::deleteWhenNotHandlingEvents()
{
    QTimer::singleShot(0, qApp, [menu = QPointer<Menu>(this)] {
        if (!menu)
            return;
        if (menu->m_eventDepth > 0)
            menu->m_deleteAfterEvent = true;
        else
            delete menu.data();
    });
}

bool Menu::handleEvent(QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (const ModifierFlags flag = flagOfModifierKey(key->key())) {
            // A modifier key only swaps alternates; it neither closes the menu nor moves to
            // the menu bar.
            if (event->type() == QEvent::KeyPress)
                m_heldModifiers |= flag;
            else
                m_heldModifiers &= ~flag;
            updateAlternates(m_heldModifiers);
            return true;
        }
    }
    return QMenu::event(event);
}

void Menu::actionEvent(QActionEvent *event)
{
    if (!m_drawsAttributedTitles && event->type() != QEvent::ActionRemoved) {
        const auto *item = qobject_cast<const MenuItem *>(event->action());
        if (item && item->attributedTitle()) {
            m_drawsAttributedTitles = true;
            setStyle(new AttributedTitleStyle(this));
        }
    }
    QMenu::actionEvent(event);
}

void Menu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    m_styledAction = action;
    if (option->checkType == QStyleOptionMenuItem::NonExclusive
        && ActionItem::state(action) == ControlState::Mixed) {
        // The partial check of a tri-state box.
        option->checked = true;
        option->state &= ~QStyle::State_On;
        option->state |= QStyle::State_NoChange;
    }
}

} // namespace Platform
