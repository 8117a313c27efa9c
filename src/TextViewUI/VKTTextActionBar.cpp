/*
 * Works in two directions between a text selection and a row of controls. Inwards, the setters
 * store the target, the enabled flag and the selection's attributes, and schedule updateView(),
 * which sets every control from them. Outwards, a user's choice records the control used or the
 * value picked and sends an action, after which convertFont() and convertAttributes() answer from
 * that record and the controls' current state. updateView() clears the record, so conversions
 * after it return their input unchanged. The segmented control supports this by keeping selection
 * by program silent and emitting its signal only for clicks.
 */
#include "TextViewUI/VKTTextActionBar.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Common/NSColor+WZAdditions.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FontPanels.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/Text/ParagraphStyle.h"
#include "TextView/VKTTextStyleInfo.h"
#include "TextViewUI/VKTFontManager.h"
#include "TextViewUI/VKTTextInputView.h"
#include "TextViewUI/VKTTextView.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// These are only suggestions: the box is editable, and another positive size can be typed.
constexpr int fontSizes[] = { 9, 10, 11, 12, 13, 14, 18, 24, 36, 48, 64, 72, 96, 144, 288 };
// The text movements that end a field's editing by Tab and Backtab.
constexpr int tabTextMovement = 17;
constexpr int backtabTextMovement = 18;

// The images of the alignment segments: three to four lines aligned as the segment aligns.
QIcon alignmentIcon(int tag)
{
    QPixmap pixmap(14, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1));
    const int widths[] = { 12, 8, 12, 6 };
    for (int line = 0; line < 4; ++line) {
        const int width = widths[line];
        // Each line runs from x to x + width. For the width 8, centred gives x = (14 - 8) / 2 = 3,
        // right gives 13 - 8 = 5 so that it ends at 13, and left starts at 1.
        const int x = tag == 2 ? (14 - width) / 2 : tag == 1 ? 13 - width : 1;
        painter.drawLine(x, 1 + line * 3, x + width, 1 + line * 3);
    }
    return QIcon(pixmap);
}

} // namespace

// --- Segmented control ----------------------------------------------------------------------

VKTSegmentedControl::VKTSegmentedControl(int segmentCount, Tracking tracking, QWidget *parent)
    : QWidget(parent)
    , m_tracking(tracking)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int segment = 0; segment < segmentCount; ++segment) {
        auto *button = new QToolButton(this);
        button->setCheckable(true);
        button->setAutoRaise(false);
        // A click must not take the focus from the text being formatted.
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The click is the control's: the button's own toggle is undone and redone here.
        connect(button, &QToolButton::clicked, this, [this, button, segment] {
            // Qt has already flipped a checkable button when clicked() arrives. Flipping it back
            // lets clickSegment() see the state before the click, which it needs to toggle the
            // segment and to refuse a click on a disabled control without leaving a trace.
            button->setChecked(!button->isChecked());
            clickSegment(segment);
        });
        layout->addWidget(button);
        m_buttons.append(button);
        // Until setTag() is called, a segment's tag is its index.
        m_tags.append(segment);
    }
}

bool VKTSegmentedControl::isSelectedForSegment(int segment) const
{
    // QList::value() gives null for an index out of range, so such a segment reads as not selected
    // instead of failing.
    const QToolButton *button = m_buttons.value(segment);
    return button && button->isChecked();
}

void VKTSegmentedControl::setSelected(bool selected, int segment)
{
    QToolButton *button = m_buttons.value(segment);
    if (!button)
        return;
    // Only selecting clears the others. Deselecting the one selected segment leaves a SelectOne
    // control with none, which selectedSegment() reports as -1.
    if (selected && m_tracking == Tracking::SelectOne)
        for (QToolButton *other : std::as_const(m_buttons))
            if (other != button)
                other->setChecked(false);
    button->setChecked(selected);
    // Deselecting by program leaves m_lastSelected alone, while selecting by program moves it.
    // With SelectAny, selectedSegment() can therefore name a segment that updateView() switched
    // on.
    if (selected)
        m_lastSelected = segment;
}

int VKTSegmentedControl::selectedSegment() const
{
    if (m_tracking == Tracking::SelectOne) {
        // The buttons themselves are asked, not m_lastSelected, because deselectAll() does not
        // reset that field.
        for (int segment = 0; segment < segmentCount(); ++segment)
            if (m_buttons[segment]->isChecked())
                return segment;
        return -1;
    }
    // Any number selected: the segment clicked last, whether it was switched on or off.
    return m_lastSelected;
}

void VKTSegmentedControl::deselectAll()
{
    for (QToolButton *button : std::as_const(m_buttons))
        button->setChecked(false);
}

bool VKTSegmentedControl::isEnabledForSegment(int segment) const
{
    const QToolButton *button = m_buttons.value(segment);
    return button && button->isEnabled();
}

void VKTSegmentedControl::setEnabledForSegment(bool enabled, int segment)
{
    if (QToolButton *button = m_buttons.value(segment))
        button->setEnabled(enabled);
}

bool VKTSegmentedControl::selectSegmentWithTag(qint64 tag)
{
    // The first segment with the tag wins. An unknown tag clears the selection, so that the
    // control does not go on showing a value that no longer holds.
    const int segment = int(m_tags.indexOf(tag));
    if (segment < 0) {
        deselectAll();
        return false;
    }
    setSelected(true, segment);
    return true;
}

void VKTSegmentedControl::clickSegment(int segment)
{
    // The range test has to come before m_buttons is indexed. A disabled control or segment
    // neither changes nor emits.
    if (segment < 0 || segment >= segmentCount() || !isEnabled()
        || !m_buttons[segment]->isEnabled())
        return;
    // Clicking the selected segment of a SelectOne control keeps it on; with SelectAny the same
    // click switches it off.
    if (m_tracking == Tracking::SelectOne)
        setSelected(true, segment);
    else
        setSelected(!isSelectedForSegment(segment), segment);
    // The clicked segment is the one acted on, whether it was switched on or off.
    m_lastSelected = segment;
    // Emitted last, so that a listener reading the selection sees the new state. It is emitted for
    // a repeated click on the same segment too.
    Q_EMIT segmentClicked(segment);
}

// --- The bar --------------------------------------------------------------------------------

const Platform::ObjectClass &VKTTextActionBar::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTTextActionBar>(u"VKTTextActionBar"_s)
                                 .readOnly(u"enabled"_s, &VKTTextActionBar::isEnabled)
                                 .build();
    return info;
}

VKTTextActionBar::VKTTextActionBar(const Platform::Rect &frame, bool compact, QWidget *parent)
    : WZView(frame, parent)
    , m_compact(compact)
{
    setFixedHeight(int(VKTTextActionBarHeight));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(compact ? 2 : 4, 0, 2, 0);
    row->setSpacing(compact ? 2 : 2);
    column->addLayout(row, 1);
    // The separator along the bottom edge.
    auto *separator = new WZSeparator(this);
    separator->setLevel(2);
    separator->setFixedHeight(1);
    column->addWidget(separator);

    // A compact bar never makes the family, face and size controls. Code that uses them must first
    // test m_compact or the pointer.
    if (compact) {
        loadCompactFontsButton();
        row->addWidget(m_fontButton);
    } else {
        loadFontFamilyButton();
        loadFontFaceButton();
        loadFontSizeButton();
        row->addWidget(m_fontFamilyPopUpButton);
        row->addWidget(m_fontFacePopUpButton);
        row->addWidget(m_fontSizeComboBox);
        row->addSpacing(4);
    }
    loadCommonControls();
    row->addWidget(m_foregroundColorButton);
    row->addSpacing(compact ? 0 : 4);
    row->addWidget(m_fontStyleControl);
    row->addSpacing(compact ? 0 : 4);
    row->addWidget(m_alignmentControl);
    row->addStretch(1);

    // The name must match the action given to the colour panel in updateView() and
    // selectForegroundColor(), or picked colours will not arrive here.
    addActionHandler(u"changeColor:"_s, [this](QObject *) { changeColor(); });

    // The block captures a weak pointer, not this, so a call that comes after the bar's
    // destruction does nothing.
    QPointer<VKTTextActionBar> self(this);
    m_updateViewInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [self] {
            if (self)
                self->updateView();
        },
        u"VKTTextActionBar UVI"_s);
    // The first update runs directly, so that the controls already reflect the bar's state when
    // the constructor returns.
    updateView();
}

VKTTextActionBar::~VKTTextActionBar()
{
    // The colour panel is shared and can outlive the bar, so it must not keep a target that is
    // being destroyed.
    releaseColorPanel();
    if (m_updateViewInvocation)
        m_updateViewInvocation->cancel();
}

void VKTTextActionBar::releaseColorPanel()
{
    if (!Platform::ColorPanel::sharedExists())
        return;
    Platform::ColorPanel &panel = Platform::ColorPanel::shared();
    // Another bar may have taken the panel over since; its target and action must then stay as
    // they are.
    if (panel.target() == this) {
        panel.setTarget(nullptr);
        panel.setAction({});
    }
}

void VKTTextActionBar::loadCompactFontsButton()
{
    m_fontButton = new QPushButton(tr("Fonts"), this);
    m_fontButton->setFocusPolicy(Qt::NoFocus);
    m_fontButton->setToolTip(tr("Open font panel"));
    connect(m_fontButton, &QPushButton::clicked, this, [this] { showFonts(); });
}

void VKTTextActionBar::loadFontFamilyButton()
{
    auto *button = new Platform::PopUpButton(this);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tr("Choose the font family"));
    button->setFixedWidth(100);
    m_fontFamilyPopUpButton = button;
    m_fontFamilies = VKTFontManager::availableFontFamilies();
    const QSet<QString> &excluded = VKTFontManager::excludedFontFamilies();
    // updateView() inserts the recently used families above this separator, from menu index 0 on.
    button->addSeparatorItem();
    auto *showFonts = new Platform::MenuItem(tr("Show Fonts\u2026"), QString());
    showFonts->setTag(VKTShowFontsTag);
    button->addItem(showFonts);
    button->addSeparatorItem();
    for (qsizetype index = 0; index < m_fontFamilies.size(); ++index) {
        const QString &family = m_fontFamilies[index];
        // The index behind a tag counts the excluded families too.
        if (excluded.contains(family))
            continue;
        auto *item = new Platform::MenuItem(family, QString());
        // With index 1 excluded, the items carry the start tag plus 0, 2, 3 and so on, so a tag
        // less the start tag still indexes m_fontFamilies.
        item->setTag(VKTFontFamilyStartTag + index);
        button->addItem(item);
    }
    connect(button, &Platform::PopUpButton::itemChosen, this,
            [this](Platform::MenuItem *item) { selectFontFamily(item); });
}

void VKTTextActionBar::loadFontFaceButton()
{
    auto *button = new Platform::PopUpButton(this);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tr("Choose the typeface"));
    button->setFixedWidth(80);
    m_fontFacePopUpButton = button;
    connect(button, &Platform::PopUpButton::itemChosen, this,
            [this](Platform::MenuItem *item) { selectFontFace(item); });
}

void VKTTextActionBar::loadFontSizeButton()
{
    auto *box = new QComboBox(this);
    box->setEditable(true);
    // Otherwise Return in the field would add the typed size to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(int(std::size(fontSizes)));
    for (const int size : fontSizes)
        box->addItem(QString::number(size));
    box->setFixedWidth(45);
    box->setToolTip(tr("Set the font size"));
    box->setFrame(false);
    m_fontSizeComboBox = box;
    // A choice from the list applies it; Return in the field does too.
    connect(box, &QComboBox::activated, this, [this](int) { comboBoxWillDismiss(); });
    connect(box->lineEdit(), &QLineEdit::returnPressed, this, [this] { selectFontSize(); });
    // Tab and Backtab have no line edit signal of their own, so eventFilter() picks them out.
    box->lineEdit()->installEventFilter(this);
}

void VKTTextActionBar::loadCommonControls()
{
    auto *color = new QToolButton(this);
    color->setCheckable(true);
    color->setFocusPolicy(Qt::NoFocus);
    color->setToolTip(tr("Click to choose the text color"));
    color->setIconSize(QSize(15, 11));
    connect(color, &QToolButton::clicked, this, [this, color] {
        // The button is checkable, so the click has just checked it; unchecking it here keeps it
        // from staying pressed.
        color->setChecked(false);
        selectForegroundColor();
    });
    m_foregroundColorButton = color;

    auto *style = new VKTSegmentedControl(3, VKTSegmentedControl::Tracking::SelectAny, this);
    // The order is fixed by number elsewhere: updateView(), convertFont() and selectFontStyle()
    // take 0 as bold, 1 as italic and 2 as underline.
    const char *styleTitles[] = { "B", "I", "U" };
    const char *styleTips[] = { "Bold text", "Italicize text", "Underline text" };
    for (int segment = 0; segment < 3; ++segment) {
        QToolButton *button = style->buttonForSegment(segment);
        button->setText(QString::fromLatin1(styleTitles[segment]));
        button->setToolTip(tr(styleTips[segment]));
        QFont font = button->font();
        font.setBold(segment == 0);
        font.setItalic(segment == 1);
        font.setUnderline(segment == 2);
        button->setFont(font);
    }
    connect(style, &VKTSegmentedControl::segmentClicked, this,
            [this](int segment) { selectFontStyle(segment); });
    m_fontStyleControl = style;

    auto *alignment = new VKTSegmentedControl(3, VKTSegmentedControl::Tracking::SelectOne, this);
    // The tags are the alignments: left 0, centre 2, right 1.
    const qint64 tags[] = { 0, 2, 1 };
    const char *alignmentTips[] = { "Left align text", "Center text", "Right align text" };
    for (int segment = 0; segment < 3; ++segment) {
        alignment->setTag(tags[segment], segment);
        QToolButton *button = alignment->buttonForSegment(segment);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIcon(alignmentIcon(int(tags[segment])));
        button->setToolTip(tr(alignmentTips[segment]));
    }
    connect(alignment, &VKTSegmentedControl::segmentClicked, this,
            [this] { selectTextAlignment(); });
    m_alignmentControl = alignment;
}

// --- State ----------------------------------------------------------------------------------

Platform::Responder *VKTTextActionBar::target() const
{
    // m_target is given out only while m_targetObject is set, so the other methods must call
    // target() and not read m_target.
    return m_targetObject ? m_target : nullptr;
}

void VKTTextActionBar::setTarget(Platform::Responder *target)
{
    if (target == this->target() && bool(m_targetObject) == bool(target))
        return;
    m_target = target;
    // A responder whose responderObject() is null reads back from target() as no target, and the
    // bar is then inactive.
    m_targetObject = target ? target->responderObject() : nullptr;
    scheduleUpdate();
}

void VKTTextActionBar::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    // This is the bar's own flag; the widget is not disabled as a whole. updateView() combines the
    // flag with the target and applies the result to the controls one by one.
    m_enabled = enabled;
    scheduleUpdate();
}

void VKTTextActionBar::setAllAttributes(const QList<Platform::TextAttributes> &attributes)
{
    if (attributes == m_allAttributes)
        return;
    m_allAttributes = attributes;
    scheduleUpdate();
}

void VKTTextActionBar::scheduleUpdate()
{
    // The setters reach updateView() only through here, so after a setter the controls may still
    // show the previous state.
    if (m_updateViewInvocation)
        m_updateViewInvocation->schedule();
}

bool VKTTextActionBar::isActive() const
{
    return target() && m_enabled;
}

void VKTTextActionBar::viewDidInstall()
{
    WZView::viewDidInstall();
    scheduleUpdate();
}

void VKTTextActionBar::viewWillUninstall()
{
    WZView::viewWillUninstall();
    // A removed bar gives up the colour panel and drops its pending update; viewDidInstall()
    // schedules a new one, so changes made in between are shown on its return.
    releaseColorPanel();
    if (m_updateViewInvocation)
        m_updateViewInvocation->cancel();
}

void VKTTextActionBar::updateView()
{
    // Ends the last font command: convertFont() returns fonts unchanged until the user uses a
    // control again.
    m_lastUsedControl = nullptr;
    const VKTTextStyleInfoFlags flags(m_allAttributes);
    const bool active = isActive();

    if (m_compact) {
        m_fontButton->setEnabled(active);
    } else {
        const QStringList &families = flags.usedFontFamilies();
        // The families in use go to the front of the recent ones, the last of them first.
        QStringList recent = m_recentlyUsedFontFamilies;
        // With A, B as the recent families and B, C in use, removing leaves A, and prepending B
        // and then C gives C, B, A.
        for (const QString &family : families)
            recent.removeAll(family);
        for (const QString &family : families)
            recent.prepend(family);
        if (recent != m_recentlyUsedFontFamilies)
            m_recentlyUsedFontFamilies = recent;
        Platform::Menu *familyMenu = m_fontFamilyPopUpButton->itemMenu();
        // Recent family n has the start tag plus n and sits at menu index n. An item that exists
        // is given a new title; only a missing one is inserted.
        for (qsizetype n = 0; n < m_recentlyUsedFontFamilies.size(); ++n) {
            Platform::MenuItem *item
                = familyMenu->itemWithTag(VKTRecentlyUsedFontFamilyStartTag + n);
            if (!item) {
                item = new Platform::MenuItem(m_recentlyUsedFontFamilies[n], QString());
                item->setTag(VKTRecentlyUsedFontFamilyStartTag + n);
                familyMenu->insertItem(item, int(n));
            } else {
                item->setTitle(m_recentlyUsedFontFamilies[n]);
            }
            // The families in use were just put in front, so the first families.size() items are
            // the ones to mark: with C, B, A and two in use, C and B are on.
            item->setState(n < families.size() ? Platform::ControlState::On
                                               : Platform::ControlState::Off);
        }

        m_fontFacePopUpButton->removeAllItems();
        m_fontFaces.clear();
        const QStringList &faces = flags.usedFontFaces();
        if (families.size() == 1) {
            // Index 0 is the family in use, moved to the front above. It has to be the selected
            // item, because convertFont() reads the family for a face change from it.
            m_fontFamilyPopUpButton->selectItemAtIndex(0);
            m_fontFamilyPopUpButton->setText(families.first());
            m_fontFamilyPopUpButton->setEnabled(active);
            m_fontFaces = VKTFontManager::availableMembersOfFontFamily(families.first());
            for (const QString &face : std::as_const(m_fontFaces)) {
                Platform::MenuItem *item = m_fontFacePopUpButton->addItemWithTitle(face);
                item->setState(faces.contains(face) ? Platform::ControlState::On
                                                    : Platform::ControlState::Off);
            }
            if (faces.size() == 1) {
                // The index is -1 for a face the family does not list; the text set below still
                // names it.
                const int index = int(m_fontFaces.indexOf(faces.first()));
                m_fontFacePopUpButton->selectItemAtIndex(index);
                m_fontFacePopUpButton->setText(faces.first());
            } else {
                // With no item selected, convertFont() has no face to apply and leaves each run's
                // font alone.
                m_fontFacePopUpButton->selectItem(nullptr);
                m_fontFacePopUpButton->setText(faces.isEmpty() ? tr("None") : tr("Multiple"));
            }
            m_fontFacePopUpButton->setEnabled(active);
        } else {
            const QString title = families.isEmpty() ? tr("None") : tr("Multiple");
            // Clearing the selection matters beyond the display: with a family still selected, a
            // face change would move every run to that family.
            m_fontFamilyPopUpButton->selectItem(nullptr);
            m_fontFamilyPopUpButton->setText(title);
            m_fontFacePopUpButton->selectItem(nullptr);
            m_fontFacePopUpButton->setText(title);
            m_fontFamilyPopUpButton->setEnabled(active);
            m_fontFacePopUpButton->setEnabled(active);
        }

        const QList<double> &sizes = flags.usedFontSizes();
        // Neither this nor the new text emits activated() or returnPressed(), so refreshing the
        // box does not send a font command. The blank shown for mixed sizes does not parse as a
        // number, and committing it changes nothing.
        m_fontSizeComboBox->setCurrentIndex(-1);
        m_fontSizeComboBox->setEditText(sizes.size() == 1 ? QString::number(sizes.first())
                                                          : u" "_s);
        m_fontSizeComboBox->setEnabled(active);
    }

    // The colour button's swatch: the common colour, the mixed marker or none.
    QVariant swatchValue;
    switch (flags.foregroundColorState()) {
    case VKTTextStyleInfoFlags::ColorState::Single:
        swatchValue = flags.foregroundColor();
        break;
    case VKTTextStyleInfoFlags::ColorState::Multiple:
        swatchValue = Platform::bindingMarkerVariant(Platform::BindingMarker::MultipleValues);
        break;
    case VKTTextStyleInfoFlags::ColorState::None:
        break;
    }
    QImage swatch(15, 11, QImage::Format_ARGB32_Premultiplied);
    swatch.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is copied and made into an icon.
        QPainter painter(&swatch);
        WZSwatch::drawSwatch(painter, swatchValue, QRectF(0, 0, 15, 11));
    }
    m_swatch = swatch;
    m_foregroundColorButton->setIcon(QIcon(QPixmap::fromImage(swatch)));
    m_foregroundColorButton->setEnabled(active);

    // The bar that last showed a text view's selection owns the colour panel.
    if (dynamic_cast<VKTTextView *>(target()) && Platform::ColorPanel::sharedExists()) {
        Platform::ColorPanel &panel = Platform::ColorPanel::shared();
        // With the target and action taken off and the flag raised, the colour set here by program
        // cannot come back through changeColor() and recolour the text. Both are restored only
        // afterwards.
        panel.setTarget(nullptr);
        panel.setAction({});
        m_updatingForegroundColor = true;
        panel.setColor(flags.foregroundColorState() == VKTTextStyleInfoFlags::ColorState::Single
                           ? flags.foregroundColor()
                           : VKTInterfaceColor::black());
        m_updatingForegroundColor = false;
        panel.setTarget(this);
        panel.setAction(u"changeColor:"_s);
    }
    // For mixed or absent colours this is an invalid QColor, which tells selectForegroundColor()
    // to leave the panel's colour as it is.
    m_currentForegroundColor
        = flags.foregroundColorState() == VKTTextStyleInfoFlags::ColorState::Single
        ? flags.foregroundColor()
        : QColor();
    m_currentForegroundColorMultiple
        = flags.foregroundColorState() == VKTTextStyleInfoFlags::ColorState::Multiple;

    m_fontStyleControl->setSelected(flags.allBold(), 0);
    m_fontStyleControl->setEnabledForSegment(flags.allBoldFlippable() && active, 0);
    m_fontStyleControl->setSelected(flags.allItalic(), 1);
    m_fontStyleControl->setEnabledForSegment(flags.allItalicFlippable() && active, 1);
    m_fontStyleControl->setSelected(flags.allUnderlined(), 2);
    // Underlining is sent as an action of its own and needs no matching face in the font's family,
    // so being active is enough; bold and italic must also be flippable.
    m_fontStyleControl->setEnabledForSegment(active, 2);
    // Enabling the whole control does not bring back a segment disabled above: Qt keeps a child
    // disabled when that was set on the child itself.
    m_fontStyleControl->setEnabled(active);

    m_alignmentControl->setEnabled(active);
    const qint64 alignment = flags.alignment();
    // Natural alignment is shown as left. Justified has no segment, so it clears the selection, as
    // do mixed alignments and values out of range.
    if (flags.allSameAligned() && alignment != qint64(Platform::TextAlignment::Justified)
        && alignment >= 0 && alignment <= qint64(Platform::TextAlignment::Natural))
        m_alignmentControl->selectSegmentWithTag(
            alignment == qint64(Platform::TextAlignment::Natural) ? 0 : alignment);
    else
        m_alignmentControl->deselectAll();

    // A colour or alignment picked earlier belongs to a finished command; kept, it would be
    // applied again by the next convertAttributes().
    resetSelection();
}

void VKTTextActionBar::resetSelection()
{
    m_selectedForegroundColor.reset();
    m_selectedTextAlignment.reset();
}

// --- Conversions ----------------------------------------------------------------------------

Platform::TextAttributes
VKTTextActionBar::convertAttributes(const Platform::TextAttributes &attributes) const
{
    Platform::TextAttributes converted = attributes;
    // Only values picked since the last resetSelection() are applied, and the other attributes
    // pass through.
    if (m_selectedForegroundColor)
        converted.insert(Platform::ForegroundColorAttributeName, *m_selectedForegroundColor);
    // Attributes without a paragraph style get no alignment here; none is created for them.
    if (m_selectedTextAlignment && attributes.contains(Platform::ParagraphStyleAttributeName)) {
        Platform::ParagraphStyle paragraph = attributes.value(Platform::ParagraphStyleAttributeName)
                                                 .value<Platform::ParagraphStyle>();
        paragraph.setAlignment(Platform::TextAlignment(*m_selectedTextAlignment));
        converted.insert(Platform::ParagraphStyleAttributeName, QVariant::fromValue(paragraph));
    }
    return converted;
}

Platform::Font VKTTextActionBar::convertFont(const Platform::Font &font) const
{
    QWidget *control = m_lastUsedControl;
    // This also protects the comparisons below: in a compact bar the family, face and size
    // pointers are null and would equal a null control.
    if (!control)
        return font;
    if (control == m_fontFamilyPopUpButton) {
        const Platform::MenuItem *item = m_fontFamilyPopUpButton->selectedItem();
        return item ? VKTFontManager::convertFontToFamily(font, item->title()) : font;
    }
    if (control == m_fontFacePopUpButton) {
        const Platform::MenuItem *item = m_fontFacePopUpButton->selectedItem();
        if (!item)
            return font;
        // The face of the family the bar shows (the runs' family when there is one).
        const Platform::MenuItem *familyItem = m_fontFamilyPopUpButton->selectedItem();
        // The family has to be converted first, because convertFontToFace() looks the face up in
        // the font's own family and gives up if it is not there.
        const Platform::Font inFamily
            = familyItem ? VKTFontManager::convertFontToFamily(font, familyItem->title()) : font;
        return VKTFontManager::convertFontToFace(inFamily, item->title());
    }
    if (control == m_fontSizeComboBox) {
        bool ok = false;
        const double size = m_fontSizeComboBox->currentText().trimmed().toDouble(&ok);
        return ok ? VKTFontManager::convertFontToSize(font, size) : font;
    }
    if (control == m_fontStyleControl) {
        // Both traits are set on every run, whichever segment was clicked.
        const Platform::Font bold = m_fontStyleControl->isSelectedForSegment(0)
            ? VKTFontManager::convertFontToHaveTrait(font, VKTFontManager::BoldMask)
            : VKTFontManager::convertFontToNotHaveTrait(font, VKTFontManager::BoldMask);
        return m_fontStyleControl->isSelectedForSegment(1)
            ? VKTFontManager::convertFontToHaveTrait(bold, VKTFontManager::ItalicMask)
            : VKTFontManager::convertFontToNotHaveTrait(bold, VKTFontManager::ItalicMask);
    }
    return font;
}

// --- Actions --------------------------------------------------------------------------------

void VKTTextActionBar::showFonts()
{
    VKTFontManager::shared().orderFrontFontPanel();
    // "Show Fonts" must not remain the popup's selection, since convertFont() would take its title
    // for a family name. The compact bar has no popup, hence the test.
    if (m_fontFamilyPopUpButton)
        m_fontFamilyPopUpButton->selectItemAtIndex(0);
}

void VKTTextActionBar::selectFontFamily(Platform::MenuItem *item)
{
    if (item && item->tag() == VKTShowFontsTag) {
        showFonts();
        return;
    }
    // Set before modifyFont(), because the conversions that the command sets off ask which control
    // was used.
    m_lastUsedControl = m_fontFamilyPopUpButton;
    VKTFontManager::shared().modifyFont(this);
}

void VKTTextActionBar::selectFontFace(Platform::MenuItem *)
{
    m_lastUsedControl = m_fontFacePopUpButton;
    VKTFontManager::shared().modifyFont(this);
}

void VKTTextActionBar::selectFontSize()
{
    // The size box holds the focus while the user types: the target takes it back first, so
    // the font command reaches it through the responder chain.
    if (auto *textView = dynamic_cast<VKTTextView *>(target())) {
        // A text view is focused through its input view; another kind of target is made first
        // responder of the window below.
        textView->textInputView()->setFocus(Qt::OtherFocusReason);
    } else if (auto *window = qobject_cast<Platform::Window *>(this->window())) {
        if (Platform::Responder *receiver = target())
            window->makeFirstResponder(receiver);
    }
    m_lastUsedControl = m_fontSizeComboBox;
    VKTFontManager::shared().modifyFont(this);
}

void VKTTextActionBar::selectFontStyle(int segment)
{
    m_lastUsedControl = m_fontStyleControl;
    // Underline is not a font trait, so it bypasses the font manager and goes straight to the
    // target; without a target nothing is sent.
    if (segment == 2) {
        if (Platform::Responder *receiver = target())
            Platform::Application::shared().sendAction(u"underline:"_s, receiver, this);
        return;
    }
    if (segment == 0 || segment == 1)
        VKTFontManager::shared().modifyFont(this);
}

void VKTTextActionBar::selectForegroundColor()
{
    Platform::ColorPanel &panel = Platform::ColorPanel::shared();
    // Takes the panel over from whichever bar had it; shared() is called without asking
    // sharedExists(), since here the panel is wanted even if it has to be made.
    panel.setTarget(this);
    panel.setAction(u"changeColor:"_s);
    panel.setContinuous(true);
    panel.setShowsAlpha(false);
    if (m_currentForegroundColor.isValid()) {
        // The bar is already the panel's target at this point, so only the flag stops this colour
        // from being applied to the text as if the user had picked it.
        m_updatingForegroundColor = true;
        panel.setColor(m_currentForegroundColor);
        m_updatingForegroundColor = false;
    }
    panel.orderFront();
}

void VKTTextActionBar::changeColor()
{
    if (m_updatingForegroundColor)
        return;
    // Stored before the action goes out, so that convertAttributes() can supply the colour when
    // the receiver asks. The panel is continuous, so this can run many times during one drag.
    m_selectedForegroundColor = Platform::ColorPanel::shared().color();
    if (Platform::Responder *receiver = target())
        Platform::Application::shared().sendAction(u"changeAttributes:"_s, receiver, this);
}

void VKTTextActionBar::selectTextAlignment()
{
    const int segment = m_alignmentControl->selectedSegment();
    // With no segment selected, the tag falls back to 0, which is left.
    const qint64 tag = segment >= 0 ? m_alignmentControl->tagForSegment(segment) : 0;
    m_selectedTextAlignment = int(tag);
    Platform::Responder *receiver = target();
    if (!receiver)
        return;
    const QString selector = tag == 2 ? u"alignCenter:"_s
        : tag == 1                    ? u"alignRight:"_s
                                      : u"alignLeft:"_s;
    // The sender is the alignment control, not the bar as in the bar's other actions; a receiver
    // that looks at its sender must expect that.
    Platform::Application::shared().sendAction(selector, receiver, m_alignmentControl);
}

void VKTTextActionBar::comboBoxWillDismiss()
{
    // Qt emits activated() after the chosen entry has become the current text, so the size read
    // later from the field is the new one.
    selectFontSize();
}

void VKTTextActionBar::controlTextDidEndEditing(int textMovement)
{
    // Only the two tab movements apply the size here; Return has its own connection in
    // loadFontSizeButton() and would otherwise be applied twice.
    if (textMovement == tabTextMovement || textMovement == backtabTextMovement)
        selectFontSize();
}

bool VKTTextActionBar::eventFilter(QObject *watched, QEvent *event)
{
    if (m_fontSizeComboBox && watched == m_fontSizeComboBox->lineEdit()
        && event->type() == QEvent::KeyPress) {
        // The cast relies on the KeyPress test above.
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift+Tab arrives from Qt as Key_Backtab, so both directions need their own test.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            controlTextDidEndEditing(key->key() == Qt::Key_Tab ? tabTextMovement
                                                               : backtabTextMovement);
            // The key is used up here; passed on, it would also move the focus that
            // selectFontSize() has just given to the target.
            return true;
        }
    }
    return WZView::eventFilter(watched, event);
}
