/*
 * Builds the agreement window's toolbar from a fixed list of identifiers. makeToolbar() walks the
 * default list, asks itemForItemIdentifier() for the item of an identifier and adds what it gets
 * in that order. The factory methods give the controls action names as strings, and
 * VKTAgreementWindowController registers handlers and validates under the same strings, so a name
 * has to change in both places. Nothing is stored between calls; the enabled state is worked out
 * when an item validates.
 */
#include "AgreementUI/General/VKTAgreementToolbarController.h"

#include "Agreement/Coefficients/VKTAgreementCoefficient.h"
#include "Externals/WZFoundation/Views/WZValidatedButton.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/AppKit/Toolbar.h"
#include "Platform/AppKit/ToolbarItem.h"
#include "Platform/AppKit/UserInterfaceValidation.h"
#include "Platform/Foundation/Bundle.h"

#include <QCoreApplication>
#include <QIcon>
#include <QToolBar>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Looks the text up under the class name as translation context. Qt hands back the source text
// when no translation is found, so the English strings double as the fallback.
QString toolbarText(const char *text)
{
    return QCoreApplication::translate("VKTAgreementToolbarController", text);
}

// A missing resource gives a null icon, which createButtonToolbarItem() leaves off the button, so
// the button then shows its title alone.
QIcon toolbarImageNamed(const QString &name)
{
    const QString path
        = Platform::Bundle::mainBundle().pathForResource(u"Icons/"_s + name, u"svg"_s);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

// The pull-down's item: enabled while any of its coefficients validates.
class VKTAgreementMethodsToolbarItem : public Platform::ToolbarItem
{
public:
    using Platform::ToolbarItem::ToolbarItem;
    // Set by createPopUpButtonToolbarItem() after construction; until then validate() does
    // nothing.
    Platform::PopUpButton *popUpButton = nullptr;

    void validate() override
    {
        if (!popUpButton)
            return;
        bool any = false;
        // validateAction() stands before the "or" so that it runs for the remaining coefficients
        // even after one has validated: the window sets an item's check mark during validation,
        // and short-circuiting would leave later marks stale. Separators and group headings are
        // skipped, as they have no coefficient to offer.
        for (Platform::MenuItem *item : popUpButton->itemArray())
            if (!item->isSeparator() && !item->selector().isEmpty()
                && item->selector() != "coefficientGroupDummyAction:"_L1)
                any = Platform::UserInterfaceValidation::validateAction(item) || any;
        // The button and the toolbar item get the same state, so the control in the view and the
        // item that wraps it agree.
        popUpButton->setEnabled(any);
        setEnabled(any);
    }
};

// A space item: a fixed gap, or one that takes the free width.
Platform::ToolbarItem *spaceItem(const QString &identifier, bool flexible, QObject *parent)
{
    auto *item = new Platform::ToolbarItem(identifier, parent);
    auto *gap = new QWidget;
    // The expanding policy lets the gap take the spare width and push what follows to the far end;
    // the other kind stays 16 pixels wide.
    if (flexible)
        gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    else
        gap->setFixedWidth(16);
    item->setView(gap);
    return item;
}

} // namespace

// The order matters: toolbarDefaultItemIdentifiers() returns this same list and makeToolbar() adds
// items in its order. The flexible space before the last entry is what sets the quotations toggle
// apart from the others.
QStringList VKTAgreementToolbarController::toolbarAllowedItemIdentifiers()
{
    return { VKTToolbarMethodsItemIdentifier,
             VKTToolbarSpaceItemIdentifier,
             VKTToolbarToggleDocumentDetailsItemIdentifier,
             VKTToolbarExportAgreementItemIdentifier,
             VKTToolbarFlexibleSpaceItemIdentifier,
             VKTToolbarToggleQuotationsItemIdentifier };
}

QStringList VKTAgreementToolbarController::toolbarDefaultItemIdentifiers()
{
    return toolbarAllowedItemIdentifiers();
}

// A heading carries a dummy action instead of none. The window's validation answers false for that
// name, which keeps the heading grey, and the pull-down's own validation skips it by the same
// name.
Platform::MenuItem *
VKTAgreementToolbarController::createCoefficientGroupMenuItem(const QString &title)
{
    return new Platform::MenuItem(title, u"coefficientGroupDummyAction:"_s, QString());
}

Platform::MenuItem *VKTAgreementToolbarController::createCoefficientMenuItem(quint64 type,
                                                                             const QString &action)
{
    // Types 5 and 6 are accepted although the toolbar's own menu does not list them; 7, for
    // example, gives null.
    if (type < VKTAgreementCoefficientTypeSimplePercentAgreement || type > 6)
        return nullptr;
    auto *item
        = new Platform::MenuItem(VKTAgreementCoefficient::nameForType(type), action, QString());
    // The tag keeps the coefficient type with the item; the command itself is chosen by the action
    // name.
    item->setTag(qint64(type));
    item->setProperty("indentationLevel", 1);
    return item;
}

Platform::ToolbarItem *
VKTAgreementToolbarController::createButtonToolbarItem(const QString &identifier,
                                                       const QString &title, const QIcon &image,
                                                       const QString &action, QObject *parent)
{
    auto *button = new WZValidatedButton(title);
    button->setObjectName(identifier);
    button->resize(100, 27);
    if (!image.isNull())
        button->setIcon(image);
    button->setAction(action);
    button->adjustSize();
    // The size is fixed last, once title and icon are in place, because the size hint depends on
    // both. The earlier 100 by 27 is just a starting size.
    button->setFixedSize(button->sizeHint());
    auto *item = new Platform::ToolbarItem(identifier, parent);
    item->setLabel(title);
    item->setToolTip(title);
    item->setView(button);
    // Makes the item take part in toolbar validation, through which the window enables, checks or
    // retitles it.
    item->setAutovalidates(true);
    return item;
}

Platform::ToolbarItem *VKTAgreementToolbarController::createPopUpButtonToolbarItem(
    const QString &identifier, const QString &title, const QList<Platform::MenuItem *> &menuItems,
    QObject *parent)
{
    auto *button = new Platform::PopUpButton;
    button->setObjectName(identifier);
    button->resize(100, 27);
    // A pull-down: the face always reads the title; choosing an item never takes its place.
    button->setUsesItemFromMenu(false);
    button->faceItem()->setTitle(title);
    // Items go into the menu in list order, so a heading has to come directly before its
    // coefficients.
    for (Platform::MenuItem *item : menuItems)
        button->addItem(item);
    button->itemMenu()->setAutoenablesItems(true);
    button->adjustSize();
    button->setFixedSize(button->sizeHint());
    auto *item = new VKTAgreementMethodsToolbarItem(identifier, parent);
    // Without this link validate() returns at once and the pull-down would not follow its
    // coefficients.
    item->popUpButton = button;
    item->setLabel(title);
    item->setToolTip(title);
    item->setView(button);
    item->setAutovalidates(true);
    return item;
}

Platform::ToolbarItem *
VKTAgreementToolbarController::itemForItemIdentifier(const QString &identifier, QObject *parent)
{
    if (identifier == VKTToolbarMethodsItemIdentifier) {
        // The literals 3 and 4 lie in the range createCoefficientMenuItem() accepts, so these
        // entries are not null. An action name must belong to the type beside it: the handler in
        // the window picks the coefficient from the name.
        QList<Platform::MenuItem *> items {
            createCoefficientGroupMenuItem(toolbarText("Percent Agreement")),
            createCoefficientMenuItem(VKTAgreementCoefficientTypeSimplePercentAgreement,
                                      u"calculatePercentAgreement:"_s),
            createCoefficientMenuItem(VKTAgreementCoefficientTypeHolstiIndex,
                                      u"calculateHolstiIndex:"_s),
            Platform::MenuItem::separatorItem(),
            createCoefficientGroupMenuItem(toolbarText("Krippendorff’s Alpha")),
            createCoefficientMenuItem(3, u"calculateKrippendorff_c_alpha_binary:"_s),
            createCoefficientMenuItem(4, u"calculateKrippendorff_Cu_alpha_cu_alpha:"_s),
        };
        return createPopUpButtonToolbarItem(identifier, toolbarText("Agreement Measure"), items,
                                            parent);
    }
    if (identifier == VKTToolbarToggleDocumentDetailsItemIdentifier)
        return createButtonToolbarItem(identifier, toolbarText("Show Document Details"), QIcon(),
                                       u"toggleDocumentDetails:"_s, parent);
    if (identifier == VKTToolbarExportAgreementItemIdentifier)
        return createButtonToolbarItem(identifier, toolbarText("Export Results"), QIcon(),
                                       u"exportAgreementResults:"_s, parent);
    if (identifier == VKTToolbarToggleQuotationsItemIdentifier) {
        Platform::ToolbarItem *item
            = createButtonToolbarItem(identifier, toolbarText("Toggle Quotations"),
                                      toolbarImageNamed(u"VKTToggleViewRightLargeTemplate"_s),
                                      u"toggleQuotations:"_s, parent);
        // A checkable button can hold the on state that stands for a shown quotations area.
        if (auto *button = qobject_cast<QPushButton *>(item->view()))
            button->setCheckable(true);
        return item;
    }
    if (identifier == VKTToolbarSpaceItemIdentifier)
        return spaceItem(identifier, false, parent);
    if (identifier == VKTToolbarFlexibleSpaceItemIdentifier)
        return spaceItem(identifier, true, parent);
    // An identifier that is not listed above ends here; makeToolbar() skips such a null.
    return nullptr;
}

std::unique_ptr<Platform::Toolbar>
VKTAgreementToolbarController::makeToolbar(Platform::Window *window)
{
    auto toolbar = std::make_unique<Platform::Toolbar>(u"AgreementWindowToolbar"_s);
    // The toolbar is pinned: it cannot be dragged away, and the context menu is suppressed on it.
    toolbar->widget()->setMovable(false);
    toolbar->widget()->setContextMenuPolicy(Qt::PreventContextMenu);
    for (const QString &identifier : toolbarDefaultItemIdentifiers())
        if (Platform::ToolbarItem *item = itemForItemIdentifier(identifier))
            toolbar->addItem(item);
    toolbar->setWindow(window);
    return toolbar;
}
