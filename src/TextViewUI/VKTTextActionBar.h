#pragma once

#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/Font.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QPushButton;
class QToolButton;
class WZDelayedInvocation;

namespace Platform {
class MenuItem;
class PopUpButton;
class Responder;
} // namespace Platform

// Height, in points, of the strip at the top of an editor's view where the bar stands.
inline constexpr double VKTTextActionBarHeight = 22.0;
// Tag of the first recently used family item; the n-th has this plus n.
inline constexpr qint64 VKTRecentlyUsedFontFamilyStartTag = 324729;
// Tag of the "Show Fonts…" item.
inline constexpr qint64 VKTShowFontsTag = 644729;
// Tag base of the family items: the family at index n of the available families has this plus n.
inline constexpr qint64 VKTFontFamilyStartTag = 994729;

/*!
    \brief A row of toggle buttons that acts as one control: any number of segments selected
    (the style control) or at most one (the alignment control). Each segment has a tag and a
    tool tip; a click emits segmentClicked() after the selection changed.
*/
class VKTSegmentedControl : public QWidget
{
    Q_OBJECT

public:
    enum class Tracking { SelectAny, SelectOne };

    VKTSegmentedControl(int segmentCount, Tracking tracking, QWidget *parent = nullptr);

    int segmentCount() const { return int(m_buttons.size()); }
    QToolButton *buttonForSegment(int segment) const { return m_buttons.value(segment); }
    bool isSelectedForSegment(int segment) const;
    void setSelected(bool selected, int segment);
    // One-of tracking: the selected segment; any number: the segment clicked last. -1: none.
    int selectedSegment() const;
    void deselectAll();
    bool isEnabledForSegment(int segment) const;
    void setEnabledForSegment(bool enabled, int segment);
    qint64 tagForSegment(int segment) const { return m_tags.value(segment); }
    void setTag(qint64 tag, int segment) { m_tags[segment] = tag; }
    // Selects the segment whose tag is \a tag; false (none selected) when no segment has it.
    bool selectSegmentWithTag(qint64 tag);

    // What a click on \a segment does (also for tests): toggles or selects it, then announces.
    void clickSegment(int segment);

Q_SIGNALS:
    void segmentClicked(int segment);

private:
    QList<QToolButton *> m_buttons;
    QList<qint64> m_tags;
    Tracking m_tracking;
    int m_lastSelected = -1;
};

/*!
    \brief The formatting bar above an editable text: it shows the style of what its target has
    selected (or will type) and turns the user's choices into formatting commands.

    The owner gives it a target (the text view) and the selection's style runs
    (setAllAttributes(), attribute dictionaries of VKTTextStyleInfo) and switches it on and off
    (setEnabled()); every change updates the controls once, at the next turn of the run loop
    (updateView() brings them up to date at once). Without a target or while not enabled, the
    controls show the style but are disabled.

    Font changes go through the program's font manager (VKTFontManager::modifyFont() with the bar
    as sender), which hands the conversion of each font back to convertFont(); underline goes to
    the target as "underline:", colour as "changeAttributes:" (the target converts each run with
    convertAttributes()), alignment as "alignLeft:", "alignCenter:" or "alignRight:".

    The full form has the family and face pop-ups and the size box; the compact form a "Fonts"
    button that opens the font panel instead. Both have the colour button and the style and
    alignment controls.

    \note Main thread only.
*/
class VKTTextActionBar : public WZView
{
    Q_OBJECT
    TAVREL_OBJECT(VKTTextActionBar, WZView)

public:
    explicit VKTTextActionBar(const Platform::Rect &frame = {}, bool compact = false,
                              QWidget *parent = nullptr);
    ~VKTTextActionBar() override;

    bool isCompact() const { return m_compact; }

    // Held weakly.
    Platform::Responder *target() const;
    void setTarget(Platform::Responder *target);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // The style runs shown; none: an empty set.
    const QList<Platform::TextAttributes> &allAttributes() const { return m_allAttributes; }
    void setAllAttributes(const QList<Platform::TextAttributes> &attributes);

    void viewDidInstall() override;
    void viewWillUninstall() override;

    // Brings every control up to date with the runs, the target and the enabled state.
    void updateView();
    // Forgets the colour and alignment chosen but not yet applied.
    void resetSelection();

    // Called back by the target while it applies "changeAttributes:": \a attributes with the
    // chosen colour and, when they have a paragraph style, the chosen alignment.
    Platform::TextAttributes convertAttributes(const Platform::TextAttributes &attributes) const;
    // Called back by the font manager: \a font converted by the control last used.
    Platform::Font convertFont(const Platform::Font &font) const;

    // The control actions (the controls call them; tests too).
    void showFonts();
    void selectFontFamily(Platform::MenuItem *item);
    void selectFontFace(Platform::MenuItem *item);
    void selectFontSize();
    // \a segment: the style control's segment clicked (0 bold, 1 italic, 2 underline).
    void selectFontStyle(int segment);
    void selectForegroundColor();
    void changeColor();
    void selectTextAlignment();
    // The size box's list closed, or its editing ended by Tab or Backtab.
    void comboBoxWillDismiss();
    void controlTextDidEndEditing(int textMovement);

    QPushButton *fontButton() const { return m_fontButton; }
    Platform::PopUpButton *fontFamilyPopUpButton() const { return m_fontFamilyPopUpButton; }
    Platform::PopUpButton *fontFacePopUpButton() const { return m_fontFacePopUpButton; }
    QComboBox *fontSizeComboBox() const { return m_fontSizeComboBox; }
    QToolButton *foregroundColorButton() const { return m_foregroundColorButton; }
    VKTSegmentedControl *fontStyleControl() const { return m_fontStyleControl; }
    VKTSegmentedControl *alignmentControl() const { return m_alignmentControl; }
    QWidget *lastUsedControl() const { return m_lastUsedControl; }

    const QStringList &fontFamilies() const { return m_fontFamilies; }
    const QStringList &recentlyUsedFontFamilies() const { return m_recentlyUsedFontFamilies; }
    const QStringList &fontFaces() const { return m_fontFaces; }
    // Invalid with colourState() Multiple or None.
    QColor currentForegroundColor() const { return m_currentForegroundColor; }
    bool currentForegroundColorIsMultiple() const { return m_currentForegroundColorMultiple; }
    std::optional<QColor> selectedForegroundColor() const { return m_selectedForegroundColor; }
    std::optional<int> selectedTextAlignment() const { return m_selectedTextAlignment; }
    // The 15 × 11 swatch the colour button shows.
    QImage foregroundColorSwatch() const { return m_swatch; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadCompactFontsButton();
    void loadFontFamilyButton();
    void loadFontFaceButton();
    void loadFontSizeButton();
    void loadCommonControls();
    bool isActive() const;
    void scheduleUpdate();
    // Leaves the shared colour panel without target and action when this bar is its target.
    void releaseColorPanel();

    bool m_compact = false;
    Platform::Responder *m_target = nullptr;
    QPointer<QObject> m_targetObject;
    bool m_enabled = false;
    QList<Platform::TextAttributes> m_allAttributes;

    QPushButton *m_fontButton = nullptr;
    Platform::PopUpButton *m_fontFamilyPopUpButton = nullptr;
    Platform::PopUpButton *m_fontFacePopUpButton = nullptr;
    QComboBox *m_fontSizeComboBox = nullptr;
    QToolButton *m_foregroundColorButton = nullptr;
    VKTSegmentedControl *m_fontStyleControl = nullptr;
    VKTSegmentedControl *m_alignmentControl = nullptr;
    QPointer<QWidget> m_lastUsedControl;

    QStringList m_fontFamilies;
    QStringList m_recentlyUsedFontFamilies;
    QStringList m_fontFaces;
    QColor m_currentForegroundColor;
    bool m_currentForegroundColorMultiple = false;
    std::optional<QColor> m_selectedForegroundColor;
    std::optional<int> m_selectedTextAlignment;
    bool m_updatingForegroundColor = false;
    QImage m_swatch;
    std::shared_ptr<WZDelayedInvocation> m_updateViewInvocation;
};
