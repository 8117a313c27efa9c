#pragma once

#include "Platform/Text/AttributedString.h"
#include "Platform/Text/Font.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

namespace Platform {
class FontPanel;
class MenuItem;
} // namespace Platform

/*!
    \brief The program's font manager: it routes font changes to whoever started them.

    A font command (modifyFont(), modifyFontViaPanel(), addFontTrait(), removeFontTrait())
    records its sender and sends "changeFont:" through the responder chain with the manager as
    sender; the receiving text view converts each font of its selection with convertFont(),
    which asks the recorded sender: the text action bar converts by the control the user
    changed, a trait menu item (addFontTrait:) by its tag, the font panel to its font. The
    sender stays recorded until the next command.

    Font lists leave out the colour fonts (excludedFontFamilies()): the filtered collection
    "Tavrel" is the installed families without them.

    \note Main thread only; one instance per process (shared()).
*/
class VKTFontManager : public QObject
{
    Q_OBJECT

public:
    // The trait masks of font commands, the tags of the trait menu items.
    enum TraitMask : qint64 {
        ItalicMask = 1,
        BoldMask = 2,
        UnboldMask = 4,
        UnitalicMask = 0x1000000,
    };

    [[nodiscard]] static VKTFontManager &shared();

    QObject *lastSender() const { return m_lastSender; }
    void setLastSender(QObject *sender) { m_lastSender = sender; }

    // Record \a sender, then send "changeFont:" through the responder chain.
    void modifyFont(QObject *sender);
    void modifyFontViaPanel(QObject *sender);
    void addFontTrait(QObject *sender);
    void removeFontTrait(QObject *sender);

    // The shared font panel, reporting its changes to this manager.
    Platform::FontPanel &fontPanel();

    // The font of the current selection, for the font panel.
    void setSelectedFont(const Platform::Font &font, bool isMultiple);
    void setSelectedAttributes(const Platform::TextAttributes &attributes, bool isMultiple);
    Platform::Font selectedFont() const { return m_selectedFont; }
    bool isMultiple() const { return m_multiple; }
    Platform::TextAttributes selectedAttributes() const { return m_selectedAttributes; }
    void orderFrontFontPanel();

    // \a font as the recorded sender converts it; unchanged (with a warning) without one.
    Platform::Font convertFont(const Platform::Font &font) const;

    // A trait mask of TraitMask: the font with or without bold or italic; unchanged when its
    // family has no such member.
    [[nodiscard]] static Platform::Font convertFontToHaveTrait(const Platform::Font &font,
                                                               qint64 trait);
    [[nodiscard]] static Platform::Font convertFontToNotHaveTrait(const Platform::Font &font,
                                                                  qint64 trait);
    // Unchanged for a family that is not installed.
    [[nodiscard]] static Platform::Font convertFontToFamily(const Platform::Font &font,
                                                            const QString &family);
    // A face name of the font's family ("Bold Italic"); unchanged for a face it lacks.
    [[nodiscard]] static Platform::Font convertFontToFace(const Platform::Font &font,
                                                          const QString &face);
    [[nodiscard]] static Platform::Font convertFontToSize(const Platform::Font &font, double size);

    // Whether \a item is enabled: the text view that would receive it through the responder
    // chain validates it (and sets its state and tag); enabled otherwise.
    bool validateMenuItem(Platform::MenuItem &item);

    // The installed families, in the font database's order, colour fonts included.
    [[nodiscard]] static QStringList availableFontFamilies();
    // The face names of \a family's members.
    [[nodiscard]] static QStringList availableMembersOfFontFamily(const QString &family);
    // The families the font lists leave out: the colour fonts.
    [[nodiscard]] static const QSet<QString> &excludedFontFamilies();
    // The collection offered as "Tavrel": the available families without the excluded ones.
    [[nodiscard]] static QStringList filteredFontCollection();
    [[nodiscard]] static QString filteredFontCollectionName();
    // The font panel's modes for the text views: face and size only.
    [[nodiscard]] static int validModesForFontPanel() { return 3; }

private:
    VKTFontManager();
    void recordAndSendChangeFont(QObject *sender);

    QPointer<QObject> m_lastSender;
    Platform::Font m_selectedFont;
    Platform::TextAttributes m_selectedAttributes;
    bool m_multiple = false;
};
