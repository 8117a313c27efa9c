/*
 * Keeps a pop-up button's menu in step with a fetched value and sends the user's choice back.
 * updateView() fetches the value, refreshes the value and name lists from their blocks, rebuilds
 * all the items and selects one. sendAction() runs the other way, from the chosen item's tag and
 * represented object to the update block, and rebuilds the menu after a reported error. The item
 * tags connect the two: they tell placeholders, the nil item and real values apart.
 * configureWithObject() supplies the blocks and an observation that triggers the rebuild.
 */
#include "InterfaceUI/Bindings/VKTPopUpButtonBinding.h"

#include "Common/NSString+VKTLocalization.h"
#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Observations/WZEqual.h"
#include "InterfaceUI/Bindings/VKTBindingSupport_p.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/AppKit/Responder.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/Foundation/WeakRef.h"

using namespace Qt::StringLiterals;

namespace {

const char *const popUpAttributedTitleProperty = "VKTAttributedTitle";

QString popUpValueDescription(const QVariant &value)
{
    if (Platform::Object *object = Platform::objectFromVariant(value))
        return object->description();
    if (Platform::isNil(value))
        return u"(null)"_s;
    return value.toString();
}

// Relies on the three marker tags being consecutive, 4365876 to 4365878. The nil tag lies outside
// the range on purpose of use: choosing nil is a real choice, choosing a marker is not.
bool isPopUpPlaceholderTag(qint64 tag)
{
    return tag >= VKTPopUpButtonBindingMultipleValuesTag
        && tag <= VKTPopUpButtonBindingNotApplicableTag;
}

// The nearest responder at or above the button: where its errors are presented from.
Platform::Responder *popUpResponder(QWidget *widget)
{
    // Starts at the widget itself and climbs through its parents; a null widget skips the loop and
    // gives null.
    for (; widget; widget = widget->parentWidget()) {
        if (Platform::Responder *responder = Platform::Responder::fromObject(widget))
            return responder;
    }
    return nullptr;
}

} // namespace

VKTPopUpButtonBinding &vkt_binding(Platform::PopUpButton *popUpButton)
{
    TAVREL_PARAMETER_ASSERT(popUpButton);
    // The lookup goes by object name among direct children, so the name set below must stay the
    // same as this one or each call would make another binding.
    auto *binding = popUpButton->findChild<VKTPopUpButtonBinding *>(u"VKTPopUpButtonBinding"_s,
                                                                    Qt::FindDirectChildrenOnly);
    if (!binding) {
        binding = new VKTPopUpButtonBinding(popUpButton);
        // The constructor sets no parent, so this call is what ties the binding's lifetime to the
        // button.
        binding->setParent(popUpButton);
        binding->setObjectName(u"VKTPopUpButtonBinding"_s);
    }
    return *binding;
}

VKTPopUpButtonBinding::VKTPopUpButtonBinding(Platform::PopUpButton *popUpButton)
    : m_popUpButton(popUpButton)
    , m_multipleValuesPlaceholder(VKTLocalization::VKTLocalizedString(
          "VKTPopUpButtonBinding.multipleValues", u"Multiple Values"_s))
    , m_noSelectionPlaceholder(VKTLocalization::VKTLocalizedString(
          "VKTPopUpButtonBinding.noSelection", u"No Selection"_s))
    , m_notApplicablePlaceholder(VKTLocalization::VKTLocalizedString(
          "VKTPopUpButtonBinding.notApplicable", u"Not Applicable"_s))
{
    TAVREL_PARAMETER_ASSERT(popUpButton);
    connect(popUpButton, &Platform::PopUpButton::itemChosen, this,
            [this](Platform::MenuItem *item) { sendAction(item); });
}

Platform::PopUpButton *VKTPopUpButtonBinding::popUpButton() const
{
    return m_popUpButton.data();
}

VKTPopUpButtonBinding::~VKTPopUpButtonBinding()
{
    // A child of the button: gone with it, while its QWidget destructor runs.
    cancel();
}

void VKTPopUpButtonBinding::configureWithObject(Platform::Object *object, const QString &keyPath,
                                                bool readonly)
{
    TAVREL_PARAMETER_ASSERT(object);
    // The old observation ends before the new one replaces it, so changes of the previous object
    // no longer rebuild this menu.
    cancel();
    // Held weakly, as the text field binding holds its object: a gone object reads as nil.
    VKTBindingSupport::configureForKeyPath(object, keyPath, readonly, m_updateBlock, m_fetchBlock,
                                           m_configurationObservation, [this] { updateView(); });
    updateView();
}

void VKTPopUpButtonBinding::cancel()
{
    if (m_configurationObservation) {
        m_configurationObservation->cancel();
        m_configurationObservation.reset();
    }
}

void VKTPopUpButtonBinding::updateView()
{
    TAVREL_ASSERT_MAIN_THREAD();
    Platform::PopUpButton *button = m_popUpButton.data();
    // The guarded pointer turns null once the button is destroyed, and a late change then has
    // nothing to update.
    if (!button)
        return;
    const QVariant value = m_fetchBlock ? m_fetchBlock() : QVariant();
    button->removeAllItems();
    const bool marker = Platform::isBindingMarker(value);
    Platform::MenuItem *remembered = nullptr;

    struct PlaceholderRow
    {
        Platform::BindingMarker marker;
        QString title;
        qint64 tag;
    };
    const PlaceholderRow placeholders[] = {
        { Platform::BindingMarker::NoSelection, m_noSelectionPlaceholder,
          VKTPopUpButtonBindingNoSelectionTag },
        { Platform::BindingMarker::MultipleValues, m_multipleValuesPlaceholder,
          VKTPopUpButtonBindingMultipleValuesTag },
        { Platform::BindingMarker::NotApplicable, m_notApplicablePlaceholder,
          VKTPopUpButtonBindingNotApplicableTag },
    };
    Platform::MenuItem *noSelectionItem = nullptr;
    // All three marker rows are added each time, but only the one matching the current marker is
    // visible, so an ordinary value shows none of them.
    for (const PlaceholderRow &row : placeholders) {
        Platform::MenuItem *item = button->addItemWithTitle(row.title);
        item->setTag(row.tag);
        item->setEnabled(false);
        const bool current = marker && Platform::bindingMarker(value) == row.marker;
        item->setState(current ? Platform::ControlState::On : Platform::ControlState::Off);
        item->setVisible(current);
        if (current)
            remembered = item;
        if (row.tag == VKTPopUpButtonBindingNoSelectionTag)
            noSelectionItem = item;
    }
    Platform::MenuItem *separator = button->addSeparatorItem(VKTPopUpButtonBindingSeparatorTag);
    separator->setEnabled(false);
    separator->setVisible(marker);

    // Values come before names because the name blocks are called once per value. Without a block,
    // the list set by hand stays in use.
    if (m_valuesBlock)
        m_values = m_valuesBlock();
    if (m_valueNameBlock) {
        QStringList names;
        names.reserve(m_values.size());
        for (const QVariant &each : std::as_const(m_values))
            names.append(m_valueNameBlock(each)); // a null answer is an empty title
        m_valueNames = names;
    }
    if (m_valueAttributedNameBlock) {
        QList<Platform::AttributedString> names;
        names.reserve(m_values.size());
        // A missing styled name becomes an empty one, which keeps the list aligned with the values
        // by index.
        for (const QVariant &each : std::as_const(m_values))
            names.append(m_valueAttributedNameBlock(each).value_or(Platform::AttributedString()));
        m_valueAttributedNames = names;
    }

    Platform::MenuItem *nilItem = nullptr;
    // The nil item is visible only while the value is nil, or when the fallback below picks it.
    if (m_insertNilPlaceholder) {
        nilItem = button->addItemWithTitle(m_placeholder);
        nilItem->setTag(VKTPopUpButtonBindingNilTag);
        nilItem->setEnabled(false);
        const bool current = !marker && Platform::isNil(value);
        nilItem->setState(current ? Platform::ControlState::On : Platform::ControlState::Off);
        nilItem->setVisible(current);
        if (current)
            remembered = nilItem;
    }

    for (qsizetype i = 0; i < m_values.size(); ++i) {
        const QVariant &each = m_values.at(i);
        // A short name list is allowed: with three values and two names, the third item shows its
        // value's description.
        const QString title
            = i < m_valueNames.size() ? m_valueNames.at(i) : popUpValueDescription(each);
        Platform::MenuItem *item = button->addItemWithTitle(title);
        if (i < m_valueAttributedNames.size())
            item->setProperty(popUpAttributedTitleProperty,
                              QVariant::fromValue(m_valueAttributedNames.at(i)));
        item->setRepresentedObject(each);
        // When several entries equal the value, each is marked On and the last one is selected.
        const bool current = !marker && WZEqual(each, value);
        item->setState(current ? Platform::ControlState::On : Platform::ControlState::Off);
        if (current)
            remembered = item;
    }

    // Enabled should be the opposite of marker, so equality means the state is wrong: an enabled
    // button with a marker is disabled. A state that already fits is left alone.
    if (m_conditionallySetsEnabled && button->isEnabled() == marker)
        button->setEnabled(!marker);
    if (m_conditionallySetsHidden && button->isHidden() != marker)
        button->setHidden(marker);

    // Reached when nothing matched, for example value 5 with the list 1, 2. The loop above has
    // always set noSelectionItem, and nilItem exists whenever its flag is on, so the pointer is
    // not null here.
    if (!remembered) {
        remembered = m_insertNilPlaceholder ? nilItem : noSelectionItem;
        remembered->setState(Platform::ControlState::On);
        remembered->setVisible(true);
    }
    button->selectItem(remembered);
}

void VKTPopUpButtonBinding::sendAction(Platform::MenuItem *item)
{
    Platform::PopUpButton *button = m_popUpButton.data();
    if (!item && button)
        item = button->selectedItem();
    // With no update block there is nowhere to send a choice, so the user hears a beep whatever
    // the item.
    if (!m_updateBlock) {
        Platform::Application::shared().beep();
        return;
    }
    if (!item || item->isSeparator() || isPopUpPlaceholderTag(item->tag()))
        return;
    // The nil item carries no represented object; its tag alone stands for an empty value.
    const QVariant value
        = item->tag() == VKTPopUpButtonBindingNilTag ? QVariant() : item->representedObject();
    Platform::Error error;
    // Runs a copy, since the block may lead to a reconfiguration that replaces m_updateBlock while
    // it is still executing.
    const UpdateBlock block = m_updateBlock;
    // A refusal that leaves the error null ends here as well, without a sheet or a rebuild.
    if (block(value, &error) || error.isNull())
        return;
    // The completion may run after the binding is gone, so it holds a guarded pointer rather than
    // a plain one.
    const QPointer<VKTPopUpButtonBinding> self(this);
    Platform::Window *window
        = button ? qobject_cast<Platform::Window *>(button->window()) : nullptr;
    VKTWindowController::presentErrorFromResponder(popUpResponder(button), error, window,
                                                   [self](bool) {
                                                       // The refused item may still be selected in the
                                                       // button; rebuilding from the fetch block shows the
                                                       // stored value, whatever the completion's argument.
                                                       if (self)
                                                           self->updateView();
                                                   });
}
