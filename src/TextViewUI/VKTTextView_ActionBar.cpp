// The text view's side of the formatting bar and the font manager: the bar and the font panel
// follow the typing attributes and the selection's style; their commands come back as style
// commands of the view.
#include "TextViewUI/VKTTextView.h"

#include "Platform/Text/Font.h"
#include "TextViewUI/VKTFontManager.h"
#include "TextViewUI/VKTTextActionBar.h"

using namespace Qt::StringLiterals;

VKTTextActionBar *VKTTextView::textActionBar() const
{
    return m_textActionBar;
}

void VKTTextView::setTextActionBar(VKTTextActionBar *bar)
{
    m_textActionBar = bar;
    if (bar)
        bar->setTarget(this);
    updateTextActionBar();
}

void VKTTextView::updateTextActionBar()
{
    const Platform::Font font
        = m_typingAttributes.value(Platform::FontAttributeName).value<Platform::Font>();
    const bool severalFonts = m_selectionStyleInfo && m_selectionStyleInfo->hasMultipleFonts();
    const bool severalStyles = m_selectionStyleInfo && m_selectionStyleInfo->hasMultipleStyles();
    VKTFontManager &fontManager = VKTFontManager::shared();
    fontManager.setSelectedFont(font, severalFonts);
    fontManager.setSelectedAttributes(m_typingAttributes, severalStyles);
    if (!m_textActionBar)
        return;
    const bool selection
        = m_selectedRange.location != quint64(Platform::NotFound) && m_selectedRange.length > 0;
    if (selection && m_selectionStyleInfo)
        m_textActionBar->setAllAttributes(m_selectionStyleInfo->allAttributes());
    else if (!m_typingAttributes.isEmpty())
        m_textActionBar->setAllAttributes({ m_typingAttributes });
    else
        m_textActionBar->setAllAttributes({});
}

void VKTTextView::registerFontCommands()
{
    const auto command = [this](const QString &name, std::function<void(QObject *)> body) {
        addActionHandler(name, [this, name, body = std::move(body)](QObject *sender) {
            m_currentAction = name;
            body(sender);
            m_currentAction.clear();
            m_previousAction = name;
        });
    };
    // The font manager converts each font as the command's sender asks (the bar, a trait menu
    // item, the font panel).
    command(u"changeFont:"_s, [this](QObject *sender) {
        if (!qobject_cast<VKTFontManager *>(sender))
            return;
        changeFont(
            [](const Platform::Font &font) { return VKTFontManager::shared().convertFont(font); });
    });
    command(u"changeAttributes:"_s, [this](QObject *sender) {
        auto *bar = qobject_cast<VKTTextActionBar *>(sender);
        if (!bar)
            return;
        QPointer<VKTTextActionBar> converter(bar);
        changeAttributes([converter](const Platform::TextAttributes &attributes) {
            return converter ? converter->convertAttributes(attributes) : attributes;
        });
    });
    // A trait item of the Font menu: the font manager records it and converts by its tag.
    command(u"addFontTrait:"_s, [this](QObject *sender) {
        VKTFontManager &fontManager = VKTFontManager::shared();
        fontManager.setLastSender(sender);
        changeFont(
            [](const Platform::Font &font) { return VKTFontManager::shared().convertFont(font); });
    });
    command(u"orderFrontFontPanel:"_s,
            [](QObject *) { VKTFontManager::shared().orderFrontFontPanel(); });
}
