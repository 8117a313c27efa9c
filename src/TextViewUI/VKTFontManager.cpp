/*
 * Font changes run in two steps that share one weak pointer: a command stores its sender and sends
 * an action, and convertFont() later picks the conversion by the type of that sender. The static
 * conversions hold no state; they consult the font database and hand the font back as it was when
 * they cannot meet the request. The selected font is kept apart from this, so that the panel can
 * be brought up to date when it is opened.
 */
#include "TextViewUI/VKTFontManager.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FontPanels.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/Log.h"
#include "TextViewUI/TextViewUILogging.h"
#include "TextViewUI/VKTTextActionBar.h"
#include "TextViewUI/VKTTextView.h"

#include <QApplication>
#include <QFontDatabase>

using namespace Qt::StringLiterals;

namespace {

// The traits come from the database's weight and style values, not from the face's name: a face of
// weight 600 counts as bold, one of weight 500 does not.
Platform::Font::Traits traitsOfFace(const QString &family, const QString &face)
{
    Platform::Font::Traits traits = 0;
    if (QFontDatabase::weight(family, face) >= QFont::DemiBold)
        traits |= Platform::Font::BoldTrait;
    // Oblique faces count as italic, as the text styles read them.
    if (QFontDatabase::italic(family, face)
        || QFontDatabase::font(family, face, 12).style() != QFont::StyleNormal)
        traits |= Platform::Font::ItalicTrait;
    return traits;
}

// The match is exact: a family whose only bold face is also italic does not answer a request for
// bold alone.
bool familyHasMemberWithTraits(const QString &family, Platform::Font::Traits traits)
{
    const QStringList faces = QFontDatabase::styles(family);
    // A family the database does not list (a fontconfig substitute) is taken as it comes.
    if (faces.isEmpty())
        return true;
    for (const QString &face : faces)
        if (traitsOfFace(family, face) == traits)
            return true;
    return false;
}

// Asking only for combinations the family lists keeps the font engine from having to fake a bold
// or slanted style.
Platform::Font withTraitsIfAvailable(const Platform::Font &font, Platform::Font::Traits traits)
{
    if (!font.isValid() || traits == font.traits()
        || !familyHasMemberWithTraits(font.family(), traits))
        return font;
    return font.withTraits(traits);
}

} // namespace

VKTFontManager &VKTFontManager::shared()
{
    // The pointer is never reset, but the object is a child of qApp and is deleted with it. The
    // first call therefore needs an existing application, and the reference must not be used after
    // the application is gone.
    static VKTFontManager *manager = new VKTFontManager;
    return *manager;
}

VKTFontManager::VKTFontManager()
    : QObject(qApp)
{
    // A panel made before the manager gets its change handler here. Without the test, constructing
    // the manager would create the dialog.
    if (Platform::FontPanel::sharedExists())
        fontPanel();
}

Platform::FontPanel &VKTFontManager::fontPanel()
{
    // Made when first shown: a text view that never opens it costs no dialog. Its changes come
    // back through modifyFontViaPanel, so its conversion applies.
    Platform::FontPanel &panel = Platform::FontPanel::shared();
    panel.setChangeHandler([this](Platform::FontPanel &sender) { modifyFontViaPanel(&sender); });
    return panel;
}

void VKTFontManager::recordAndSendChangeFont(QObject *sender)
{
    // Must precede sendAction(): a receiver that calls back into convertFont() needs this sender,
    // not that of the previous command.
    m_lastSender = sender;
    // A bar's change goes to the text it formats, wherever the focus is (the size box may hold
    // it); any other goes through the responder chain.
    Platform::Responder *receiver = nullptr;
    // A bar without a target leaves the receiver null, so its change is sent in the same way as
    // one from another sender.
    if (auto *bar = qobject_cast<VKTTextActionBar *>(sender))
        receiver = bar->target();
    Platform::Application::shared().sendAction(u"changeFont:"_s, receiver, this);
}

void VKTFontManager::modifyFont(QObject *sender)
{
    recordAndSendChangeFont(sender);
}

void VKTFontManager::modifyFontViaPanel(QObject *sender)
{
    recordAndSendChangeFont(sender);
}

void VKTFontManager::addFontTrait(QObject *sender)
{
    recordAndSendChangeFont(sender);
}

void VKTFontManager::removeFontTrait(QObject *sender)
{
    recordAndSendChangeFont(sender);
}

void VKTFontManager::setSelectedFont(const Platform::Font &font, bool isMultiple)
{
    // Call this before setSelectedAttributes() for a new selection: it overwrites m_multiple,
    // while the other can only raise it. A single font followed by mixed attributes ends as true;
    // in the reverse order the attributes' result would be lost.
    m_selectedFont = font;
    m_multiple = isMultiple;
    // Following the selection must not create the panel; orderFrontFontPanel() catches up from
    // m_selectedFont.
    if (Platform::FontPanel::sharedExists() && font.isValid())
        Platform::FontPanel::shared().setPanelFont(font);
}

void VKTFontManager::setSelectedAttributes(const Platform::TextAttributes &attributes,
                                           bool isMultiple)
{
    m_selectedAttributes = attributes;
    m_multiple = m_multiple || isMultiple;
}

void VKTFontManager::orderFrontFontPanel()
{
    Platform::FontPanel &panel = fontPanel();
    if (m_selectedFont.isValid())
        panel.setPanelFont(m_selectedFont);
    panel.orderFront();
}

Platform::Font VKTFontManager::convertFont(const Platform::Font &font) const
{
    // The QPointer reads null once the sender has been destroyed, so a deleted sender takes the
    // same path as none.
    QObject *sender = m_lastSender;
    if (!sender) {
        TAVREL_LOG(lcTextViewUI, Warning) << "Last sender not set, falling back to [super "
                                             "convertFont:]";
        return font;
    }
    if (auto *bar = qobject_cast<VKTTextActionBar *>(sender))
        return bar->convertFont(font);
    if (auto *item = qobject_cast<Platform::MenuItem *>(sender)) {
        if (item->selector() != "addFontTrait:"_L1)
            return font;
        const qint64 tag = item->tag();
        // The two removing tags are compared as whole values; other tags are read as bits, so a
        // tag of 3 (1 | 2) adds italic and bold together.
        if (tag == UnboldMask || tag == UnitalicMask)
            return convertFontToNotHaveTrait(font, tag == UnboldMask ? BoldMask : ItalicMask);
        return convertFontToHaveTrait(font, tag);
    }
    if (auto *panel = qobject_cast<Platform::FontPanel *>(sender))
        return panel->panelConvertFont(font);
    return font;
}

Platform::Font VKTFontManager::convertFontToHaveTrait(const Platform::Font &font, qint64 trait)
{
    // The removing masks share no bit with BoldMask or ItalicMask, so without these two redirects
    // they would change nothing here.
    if (trait == UnboldMask)
        return convertFontToNotHaveTrait(font, BoldMask);
    if (trait == UnitalicMask)
        return convertFontToNotHaveTrait(font, ItalicMask);
    Platform::Font::Traits traits = font.traits();
    if (trait & BoldMask)
        traits |= Platform::Font::BoldTrait;
    if (trait & ItalicMask)
        traits |= Platform::Font::ItalicTrait;
    // Traits the font already has are kept, so making an italic font bold needs a bold italic
    // face; in a family without one the font stays italic.
    return withTraitsIfAvailable(font, traits);
}

Platform::Font VKTFontManager::convertFontToNotHaveTrait(const Platform::Font &font, qint64 trait)
{
    Platform::Font::Traits traits = font.traits();
    if (trait & BoldMask)
        traits &= ~Platform::Font::BoldTrait;
    if (trait & ItalicMask)
        traits &= ~Platform::Font::ItalicTrait;
    return withTraitsIfAvailable(font, traits);
}

Platform::Font VKTFontManager::convertFontToFamily(const Platform::Font &font,
                                                   const QString &family)
{
    if (family.isEmpty() || !QFontDatabase::families().contains(family))
        return font;
    // Starts plain and keeps only the size. For a bold italic font the loop tries bold italic,
    // then bold, then italic, then plain, so a family with separate bold and italic faces gives
    // bold.
    Platform::Font converted(family, font.pointSize(), 0);
    // The traits the new family has; the others are dropped one by one.
    for (const Platform::Font::Traits traits :
         { font.traits(), font.traits() & Platform::Font::BoldTrait,
           font.traits() & Platform::Font::ItalicTrait, Platform::Font::Traits(0) })
        if (familyHasMemberWithTraits(family, traits))
            return converted.withTraits(traits);
    // Reached when none of the combinations tried has a face, as for a plain font moved to a
    // family with bold faces only.
    return converted;
}

Platform::Font VKTFontManager::convertFontToFace(const Platform::Font &font, const QString &face)
{
    if (!font.isValid() || !QFontDatabase::styles(font.family()).contains(face))
        return font;
    // The face is reduced to its bold and italic traits before it is applied.
    return font.withTraits(traitsOfFace(font.family(), face));
}

Platform::Font VKTFontManager::convertFontToSize(const Platform::Font &font, double size)
{
    if (!font.isValid() || !std::isfinite(size) || size <= 0)
        return font;
    return font.withPointSize(size);
}

bool VKTFontManager::validateMenuItem(Platform::MenuItem &item)
{
    // The responder the item's action would reach validates it.
    Platform::Responder *receiver
        = Platform::Application::shared().targetForAction(item.selector(), nullptr, &item);
    // The cast also gives null for a receiver that is not a text view, and the item then stays
    // enabled.
    auto *textView = receiver ? dynamic_cast<VKTTextView *>(receiver) : nullptr;
    if (!textView)
        return true;
    Platform::ActionItem validated(&item);
    return textView->validateUserInterfaceItem(validated);
}

QStringList VKTFontManager::availableFontFamilies()
{
    return QFontDatabase::families();
}

QStringList VKTFontManager::availableMembersOfFontFamily(const QString &family)
{
    return QFontDatabase::styles(family);
}

const QSet<QString> &VKTFontManager::excludedFontFamilies()
{
    return Platform::FontPanel::colorFontFamilies();
}

QStringList VKTFontManager::filteredFontCollection()
{
    QStringList families = availableFontFamilies();
    const QSet<QString> &excluded = excludedFontFamilies();
    // The remaining families keep the database's order.
    families.removeIf([&](const QString &family) { return excluded.contains(family); });
    return families;
}

QString VKTFontManager::filteredFontCollectionName()
{
    return u"Tavrel"_s;
}
