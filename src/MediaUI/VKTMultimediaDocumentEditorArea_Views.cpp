// The media editor's views: the document side (picture and transcript slot, action bar,
// scrubber strip, ruler with its waveform), the placeholder of a medium that does not play, and
// the margin adapted to a time axis with its playhead and quotation-creation surface.
#include "MediaUI/VKTMultimediaDocumentEditorArea.h"

#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/ViewController/WZContainerView.h"
#include "MediaUI/VKTAudioWaveformView.h"
#include "Platform/AppKit/PlayerView.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QToolButton>

#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitViewItem.h"
#include "Externals/WZFoundation/ViewController/WZContainerView.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Externals/WZFoundation/Views/WZValidatedButton.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "MediaUI/MediaUILogging.h"
#include "MediaUI/VKTAudioWaveformView.h"
#include "MediaUI/VKTMediaScrubberWaveformImageView.h"
#include "MediaUI/VKTMultimediaTimeLabelView.h"
#include "Platform/AppKit/MediaPlayer.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/PlayerView.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "ProjectWindowUI/VKTMultimediaPreviewWindow.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QThread>
#include <QToolButton>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// On the document side y runs up from the bottom edge, and the strips stack there by these
// heights: the scrubber from 0 to 80, a separator at 80, the action bar from 81 to 103 and a
// second separator at 103. configureActionBar() and layoutFixedViews() both compute from them, so
// a change here moves everything above the scrubber.
constexpr double ActionBarHeight = 22.0;
constexpr double ScrubberHeight = 80.0;

// Compares the current thread with the one the application object lives in, so a QApplication has
// to exist before a view is loaded.
void assertMainThreadForViews()
{
    TAVREL_ASSERT(QThread::currentThread() == qApp->thread(), u"Main thread expected"_s);
}

// Wraps a control in a view of its own, since an action bar item takes a Platform::View and not
// any QWidget. The layout makes the holder the control's parent, while the holder itself is still
// without a parent on return. The left inset counts towards the holder's width: a pop-up 60 wide
// with an inset of 6 needs an item of 66.
Platform::View *mediaHolderOf(QWidget *control, int left = 0)
{
    auto *holder = new Platform::View;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(left, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(control);
    return holder;
}

// Equal minimum and maximum pin the item to one width. An item that is to stretch gets its maximum
// raised afterwards, as spacer() in configureActionBarControls() does.
std::shared_ptr<WZActionBarItem> mediaViewItem(Platform::View *view, double width)
{
    auto item = std::make_shared<WZActionBarItem>();
    item->setView(view);
    item->setMinSize({ width, 0 });
    item->setMaxSize({ width, 0 });
    item->setAutovalidates(false);
    return item;
}

// An icon that the bundle does not hold gives a null QIcon, so the button still works but shows no
// picture.
QIcon bundleIcon(const QString &name)
{
    const QString path
        = Platform::Bundle::mainBundle().pathForResource(u"Icons/"_s + name, u"svg"_s);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

// The label starts without a parent and gets one when mediaHolderOf() puts it in a layout. The
// fixed pitch keeps the digits from shifting sideways while the time runs.
QLabel *timeLabel(const QString &name, Qt::Alignment alignment)
{
    auto *label
        = new QLabel(QCoreApplication::translate("VKTMultimediaDocumentEditorArea", "00:00.00"));
    label->setObjectName(name);
    QFont font = label->font();
    font.setStyleHint(QFont::Monospace);
    font.setFamily(u"monospace"_s);
    // Points of the design are pixels at the screen's own resolution.
    font.setPixelSize(11);
    label->setFont(font);
    label->setAlignment(alignment);
    return label;
}

// A view that draws nothing and lets the mouse through: the playhead line and the curtains.
Platform::View *plainView(const Platform::Rect &frame, QWidget *parent, const QColor &colour)
{
    // The ruler's separator comes from here too. Without the mouse attribute these views would
    // take clicks meant for the views beneath them.
    auto *view = new WZView(frame, parent);
    view->setBackgroundColor(colour);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    return view;
}

} // namespace

// The base class runs first because the views raised below have to lie over the ones it sets up.
// The playhead and the surface are made without a parent in loadMarginViewForScreenWithFrame() and
// get one only here. For an unplayable medium neither is made there, hence the null tests.
void VKTMultimediaDocumentEditorArea::loadView()
{
    TAVREL_LOG(lcMediaUI, Debug) << "secsInMargin:" << m_geometry.secondsInMargin;
    VKTDocumentEditorArea::loadView();
    if (splitView() && !splitView()->items().isEmpty())
        splitView()->items().first()->setMinLength(470);
    // The margin's playhead and the surface over ruler and margin stand in the root view, so
    // that they reach across the ruler (a subview of the margin would be clipped to it).
    if (m_marginPlayhead)
        m_marginPlayhead->setParent(view());
    if (m_quotationCreationContainerView)
        m_quotationCreationContainerView->setParent(view());
    // The playhead stays hidden until it has a time to show. Its raise comes before the surface's,
    // so at first the surface lies above it; placeQuotationCreationSurface() later turns that
    // order round.
    if (m_marginPlayhead) {
        m_marginPlayhead->hide();
        m_marginPlayhead->raise();
    }
    // In Qt a widget becomes invisible when its parent changes, so the surface needs an explicit
    // show() after setParent().
    if (m_quotationCreationContainerView) {
        m_quotationCreationContainerView->show();
        m_quotationCreationContainerView->raise();
    }
    // The filter on the split view and on the margin is there for their resize events:
    // eventFilter() answers those with updateMarginCollapsedState(), which keeps the surface and
    // the margin button in step with a moved divider.
    if (splitView())
        splitView()->installEventFilter(this);
    if (marginView())
        marginView()->installEventFilter(this);
}

// Builds the document side from back to front, as siblings in the main view that are created later
// lie above earlier ones. Many frames given here are provisional, with widths of 0 or 100; the
// layout at the end sets the real ones for the scrubber, the bar, the separators and the ruler.
Platform::View *
VKTMultimediaDocumentEditorArea::loadDocumentViewForScreenWithFrame(const Platform::Rect &frame)
{
    assertMainThreadForViews();
    TAVREL_LOG(lcMediaUI, Debug) << "loadDocumentViewForScreenWithFrame, secsInMargin:"
                                 << m_geometry.secondsInMargin;
    // An unplayable medium gets none of the views below, so the other methods test m_unplayable or
    // a null pointer before they touch them. loadUnplayableDocumentView() has to set m_mainView,
    // since that is what is returned.
    if (m_unplayable) {
        loadUnplayableDocumentView(frame);
        return m_mainView;
    }
    auto *main = new VKTFirstResponderView(frame);
    main->setObjectName(u"mediaMainView"_s);
    main->setAutoFillBackground(true);
    QPalette palette = main->palette();
    palette.setColor(QPalette::Window, Qt::white);
    main->setPalette(palette);
    // Has to be set before configureActionBar(), which reads the main view's bounds and makes the
    // view the bar's parent.
    m_mainView = main;
    // The same size as the frame but with its origin at zero, because children are placed in the
    // main view's own coordinates.
    const Platform::Rect bounds(0, 0, frame.size.width, frame.size.height);

    m_previewWindow = new VKTMultimediaPreviewWindow(m_asset);

    auto *container = new WZView(bounds);
    container->setObjectName(u"mediaDocumentContainerView"_s);
    m_documentContainerView = container;
    auto *picture = new Platform::PlayerView(container);
    picture->setObjectName(u"mediaPlayerView"_s);
    picture->setAsset(m_asset);
    picture->setPlayer(m_player.get());
    m_playerView = picture;

    // The transcript slot starts with no height and is collapsed below, so the picture has the
    // split view to itself. Both panes carry a minimum length of 100 for when the slot is opened.
    auto *transcript = new WZContainerView(Platform::Rect(0, 0, frame.size.width, 0));
    m_synchroListEditorContainerView = transcript;
    auto *split = new WZPrioritySplitView(bounds, main);
    split->setVertical(false);
    split->setLevel(2);
    m_pictureItem = WZPrioritySplitViewItem::prioritySplitViewItemWithMinLength(
        100, std::numeric_limits<double>::max(), 2, false);
    m_pictureItem->setView(container);
    m_transcriptItem = WZPrioritySplitViewItem::prioritySplitViewItemWithMinLength(
        100, std::numeric_limits<double>::max(), 1, true);
    m_transcriptItem->setView(transcript);
    split->setItems({ m_pictureItem, m_transcriptItem });
    split->collapseItem(m_transcriptItem.get());
    m_documentSplitView = split;

    configureActionBar();

    auto *upper = new WZSeparator(Platform::Rect(0, 0, 0, 1), main);
    upper->setLevel(2);
    m_upperSeparator = upper;
    auto *lower = new WZSeparator(Platform::Rect(0, 0, 0, 1), main);
    lower->setLevel(2);
    m_lowerSeparator = lower;

    // From here the scrubber strip is stacked: background, the two curtains, the quotations and
    // last the scrubber. The scrubber thus lies on top and takes the mouse, and the curtains and
    // quotations let it through in case they are ever raised. Changing the order of creation
    // changes what covers what.
    auto *background
        = new VKTMediaScrubberWaveformImageView(Platform::Rect(0, 0, 100, ScrubberHeight), main);
    background->setObjectName(u"mediaScrubberBackgroundView"_s);
    m_scrubberBackgroundView = background;
    const QColor curtain = VKTInterfaceColor::calibratedWhite_1_0_alpha_0_4();
    m_scrubberLeftCurtainView = plainView(Platform::Rect(0, 0, 0, ScrubberHeight), main, curtain);
    m_scrubberRightCurtainView
        = plainView(Platform::Rect(100, 0, 0, ScrubberHeight), main, curtain);
    auto *quotations = new WZView(Platform::Rect(0, 0, 100, ScrubberHeight), main);
    quotations->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_scrubberQuotationContainerView = quotations;
    auto *scrubber = new VKTMediaScrubberView(Platform::Rect(0, 0, 100, ScrubberHeight), main);
    scrubber->setObjectName(u"mediaScrubber"_s);
    scrubber->setDelegate(this);
    // Without tracking, Qt sends moves only while a button is held, and the frame preview of
    // eventFilter() needs the moves made with no button down.
    scrubber->setMouseTracking(true);
    scrubber->installEventFilter(this);
    m_scrubber = scrubber;

    // The ruler takes RulerWidth - 1 of the strip along the right edge and leaves the first column
    // to its separator. In a frame 800 wide the separator stands at 800 - RulerWidth and the ruler
    // starts one further right. layoutFixedViews() repeats this sum and has to stay in step with
    // it.
    auto *ruler = new WZView(
        Platform::Rect(frame.size.width - RulerWidth + 1, 0, RulerWidth - 1, frame.size.height),
        main);
    ruler->setObjectName(u"mediaVerticalRulerView"_s);
    // Flipped, so y grows downwards from the top of the ruler, as time does along it.
    ruler->setFlipped(true);
    m_verticalRulerView = ruler;
    m_rulerSeparator
        = plainView(Platform::Rect(ruler->frame().origin.x - 1, 0, 1, frame.size.height), main,
                    split->dividerColor());
    auto *waveform = new VKTAudioWaveformView(
        Platform::Rect(0, 0, RulerWidth - 1, frame.size.height), m_waveformGenerator, ruler);
    waveform->setObjectName(u"mediaWaveformView"_s);
    waveform->setZeroColor(
        VKTInterfaceColor::calibratedRed_0_715_green_0_753_blue_0_845_alpha_1_0());
    waveform->setPeakColor(
        VKTInterfaceColor::calibratedRed_0_505_green_0_556_blue_0_673_alpha_1_0());
    waveform->setDarkBackgroundColor(Qt::white);
    waveform->setLightBackgroundColor(Qt::white);
    // Keeps the waveform beneath whatever else is placed in the ruler.
    waveform->lower();
    m_waveformView = waveform;

    // Through this filter the main view gets its keys, its pinches and its resizes handled. The
    // focus policy matters for the keys, as a plain QWidget does not take the keyboard focus by
    // itself.
    main->installEventFilter(this);
    main->setFocusPolicy(Qt::StrongFocus);
    // The filter on the picture's container clears the selection on a click and follows resizes of
    // the pane. Tracking lets a move over the picture end the frame preview that began over the
    // ruler or the scrubber.
    container->installEventFilter(this);
    container->setMouseTracking(true);
    // These calls come last because they work on the views made above; layoutFixedViews(), for
    // one, skips each view that is still null.
    loadDuration();
    layoutFixedViews();
    configureToolbar();
    TAVREL_LOG(lcMediaUI, Debug) << "end of loadDocumentViewForScreenWithFrame - secsInMargin:"
                                 << m_geometry.secondsInMargin;
    return main;
}

// Gives the bar the frame that layoutFixedViews() sets again on each resize: above the scrubber
// and its separator, and as wide as the pane without the ruler.
void VKTMultimediaDocumentEditorArea::configureActionBar()
{
    auto *bar = new WZActionBar(Platform::Rect(0, ScrubberHeight + 1,
                                               m_mainView->bounds().width() - RulerWidth,
                                               ActionBarHeight),
                                m_mainView);
    bar->setObjectName(u"mediaActionBar"_s);
    bar->setBackgroundColor(Qt::white);
    m_actionBar = bar;
    configureActionBarControls(bar);
}

// Makes the controls without parents, connects them, wraps each in a holder and hands the holders
// to the bar as items. The members are set along the way because the click handlers read them when
// a click comes, not when they are connected.
void VKTMultimediaDocumentEditorArea::configureActionBarControls(WZActionBar *bar)
{
    auto *position = timeLabel(u"mediaPositionLabel"_s, Qt::AlignRight | Qt::AlignVCenter);
    m_positionLabel = position;
    auto *duration = timeLabel(u"mediaDurationLabel"_s, Qt::AlignLeft | Qt::AlignVCenter);
    m_durationLabel = duration;

    // The playback mode: play once, loop, back and forth; one of the three is always chosen.
    auto *modes = new QWidget;
    modes->setObjectName(u"mediaPlaybackModeControl"_s);
    auto *modesLayout = new QHBoxLayout(modes);
    modesLayout->setContentsMargins(6, 0, 0, 0);
    modesLayout->setSpacing(0);
    auto *modeGroup = new QButtonGroup(modes);
    modeGroup->setExclusive(true);
    // The pictures follow the segment numbers 0, 1 and 2. The same number is the button's id in
    // the group, its place in m_playbackModeButtons and the argument of selectPlaybackMode(), so a
    // new order here has to be followed there.
    const QStyle::StandardPixmap modeImages[]
        = { QStyle::SP_ArrowRight, QStyle::SP_BrowserReload, QStyle::SP_TitleBarMaxButton };
    for (int segment = 0; segment < 3; ++segment) {
        auto *button = new QToolButton(modes);
        button->setObjectName(u"mediaPlaybackModeSegment%1"_s.arg(segment));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setIcon(modes->style()->standardIcon(modeImages[segment]));
        button->setIconSize(QSize(12, 12));
        button->setFixedSize(20, 21);
        modeGroup->addButton(button, segment);
        modesLayout->addWidget(button);
        m_playbackModeButtons.append(button);
    }
    // idClicked is sent for a user's click and not for setChecked(), so the first choice is shown
    // without a call to selectPlaybackMode().
    m_playbackModeButtons.first()->setChecked(true);
    connect(modeGroup, &QButtonGroup::idClicked, this,
            [this](int segment) { selectPlaybackMode(segment); });

    // Builds a pop-up whose items carry their value as a tag, so the handlers read a number and
    // never parse the translated title.
    const auto popUp = [](const QString &name,
                          const QList<std::pair<const char *, qint64>> &entries, qint64 selected) {
        auto *button = new Platform::PopUpButton;
        button->setObjectName(name);
        QFont font = button->font();
        // Two points smaller than the usual font but not under 8: 13 becomes 11, while 9 becomes 8
        // and not 7. A font set in pixels reports a point size of -1 and ends at 8 as well.
        font.setPointSizeF(std::max(8.0, font.pointSizeF() - 2));
        button->setFont(font);
        for (const auto &[title, tag] : entries) {
            // The translation context of these titles ends in an underscore, unlike that of the
            // button tool tips below. Qt finds a translation by context and source text together,
            // so changing either one brings the untranslated text back.
            Platform::MenuItem *item = button->addItemWithTitle(
                QCoreApplication::translate("VKTMultimediaDocumentEditorArea_", title));
            item->setTag(tag);
        }
        button->selectItemWithTag(selected);
        button->setFixedSize(60, 21);
        return button;
    };
    // The tags are the speed in per cent, which keeps them whole numbers: 1.75 is 175, 0.25 is 25,
    // and the normal speed selected at the start is 100.
    auto *speed = popUp(u"mediaPlaybackSpeedButton"_s,
                        { { "10.0\u00D7", 1000 },
                          { "5.0\u00D7", 500 },
                          { "2.0\u00D7", 200 },
                          { "1.75\u00D7", 175 },
                          { "1.5\u00D7", 150 },
                          { "1.25\u00D7", 125 },
                          { "1.1\u00D7", 110 },
                          { "1\u00D7", 100 },
                          { "0.9\u00D7", 90 },
                          { "0.75\u00D7", 75 },
                          { "0.5\u00D7", 50 },
                          { "0.25\u00D7", 25 } },
                        100);
    // Connected after popUp() has made the first selection, so building the control does not set a
    // speed.
    connect(speed, &Platform::PopUpButton::itemChosen, this, [this](Platform::MenuItem *item) {
        if (item)
            selectPlaybackSpeed(item->tag());
    });
    m_playbackSpeedButton = speed;
    auto *magnification = popUp(u"mediaMagnificationButton"_s,
                                { { "Max", 40000 }, { "200 %", 200 }, { "100 %", 100 } }, 100);
    connect(magnification, &Platform::PopUpButton::itemChosen, this,
            [this](Platform::MenuItem *item) {
                if (item)
                    selectMagnificationFactor(item->tag());
            });
    m_magnificationButton = magnification;

    // Makes a flat tool button without a parent; its holder adopts it further down.
    const auto button = [](const QString &name, const QString &image, double side,
                           const char *toolTip) {
        auto *made = new QToolButton;
        made->setObjectName(name);
        made->setAutoRaise(true);
        made->setIcon(bundleIcon(image));
        made->setIconSize(QSize(int(side), int(side)));
        made->setToolTip(QCoreApplication::translate("VKTMultimediaDocumentEditorArea", toolTip));
        return made;
    };
    auto *stop = button(u"mediaStopButton"_s, u"mm_stop"_s, 15, "Go back to beginning");
    connect(stop, &QToolButton::clicked, this, [this] { stopButtonClicked(m_stopButton); });
    m_stopButton = stop;
    auto *play = button(u"mediaPlayButton"_s, u"mm_play"_s, 15, "Play");
    play->setCheckable(true);
    // The button shows the player's state (updateTime()), not its own toggling.
    connect(play, &QToolButton::clicked, this, [this] {
        // Qt toggles a checkable button before it sends clicked, so the handler first puts the
        // check back to what the player does. With a paused player the click checks the button,
        // this line clears it again, and playButtonClicked() then decides what happens. Without a
        // player the button stays unchecked.
        if (m_playButton)
            m_playButton->setChecked(m_player && m_player->rate() != 0);
        playButtonClicked(m_playButton);
    });
    // The picture hangs on toggled and not on clicked, so it also changes when code sets the
    // check. The captured pointer stays valid as long as the handler can run, because the
    // connection ends with the button that sends the signal.
    connect(play, &QToolButton::toggled, this,
            [play](bool on) { play->setIcon(bundleIcon(on ? u"mm_pause"_s : u"mm_play"_s)); });
    m_playButton = play;
    auto *inPoint = button(u"mediaInPointButton"_s, u"VKTNewIcon_SetInPoint"_s, 16,
                           "Mark quotation start (Keyboard: ,)");
    connect(inPoint, &QToolButton::clicked, this,
            [this] { inPointButtonClicked(m_inPointButton); });
    m_inPointButton = inPoint;
    auto *outPoint = button(u"mediaOutPointButton"_s, u"VKTNewIcon_QuotationFromInPoint"_s, 16,
                            "Create quotation from quotation start marker (Keyboard: .)");
    connect(outPoint, &QToolButton::clicked, this,
            [this] { outPointButtonClicked(m_outPointButton); });
    m_outPointButton = outPoint;

    // Validated like a menu item: enabled with a transcript, on while its pane shows.
    auto *timestamps = new WZValidatedButton;
    timestamps->setObjectName(u"mediaSynchroListButton"_s);
    timestamps->setFlat(true);
    timestamps->setCheckable(true);
    timestamps->setIcon(bundleIcon(u"VKTToggleViewTopTemplate"_s));
    timestamps->setIconSize(QSize(15, 15));
    timestamps->setFixedSize(23, 21);
    timestamps->setToolTip(
        QCoreApplication::translate("VKTMultimediaDocumentEditorArea_", "Show Timestamps"));
    timestamps->setTarget(this);
    // The action is given as a string, so the compiler does not tie it to the handler: whoever
    // renames the handler has to change this text too.
    timestamps->setAction(u"synchroListButtonClicked:"_s);
    m_synchroListButton = timestamps;
    auto *margin
        = button(u"mediaMarginButton"_s, u"VKTToggleViewRightTemplate"_s, 15, "Show Margin");
    margin->setCheckable(true);
    margin->setChecked(true);
    // The click has already toggled the check, but what counts is whether the margin really moved.
    // The state is therefore read back after toggleMargin(), and a margin that stays as it was
    // leaves the button as it was.
    connect(margin, &QToolButton::clicked, this, [this] {
        toggleMargin(m_marginButton);
        if (m_marginButton)
            m_marginButton->setChecked(!isMarginCollapsed());
    });
    m_marginButton = margin;

    // An empty item that may shrink to nothing and grow without limit. One on each side of stop
    // and play sets them apart from the groups at the left and right ends.
    const auto spacer = [] {
        auto item = mediaViewItem(mediaHolderOf(new QWidget), 0);
        item->setMaxSize({ std::numeric_limits<double>::max(), 0 });
        return item;
    };
    // Kept in a member so that the item can be shown later; until then the button takes no room in
    // the bar.
    m_synchroListButtonItem = mediaViewItem(mediaHolderOf(timestamps), 25);
    m_synchroListButtonItem->setHidden(true);
    // The order is the order in the bar from left to right. The fixed widths add up to 469 while
    // the timestamps item is hidden and to 494 once it shows; what the bar has beyond that is for
    // the two spacers.
    const QList<std::shared_ptr<WZActionBarItem>> items {
        mediaViewItem(mediaHolderOf(position), 72),
        mediaViewItem(mediaHolderOf(modes), 70),
        mediaViewItem(mediaHolderOf(speed, 6), 66),
        spacer(),
        mediaViewItem(mediaHolderOf(stop), 25),
        mediaViewItem(mediaHolderOf(play), 25),
        spacer(),
        mediaViewItem(mediaHolderOf(inPoint), 25),
        mediaViewItem(mediaHolderOf(outPoint), 25),
        mediaViewItem(mediaHolderOf(magnification, 6), 66),
        mediaViewItem(mediaHolderOf(duration), 70),
        m_synchroListButtonItem,
        mediaViewItem(mediaHolderOf(margin), 25),
    };
    // Notes the holders that have no parent yet, before setItems() has a chance to adopt them.
    for (const auto &item : items) {
        if (item->view() && item->view()->parentWidget() == nullptr)
            m_actionBarViews.append(item->view());
    }
    bar->setItems(items);
    // A holder the bar did not adopt gets the bar as its parent, so that it is destroyed with the
    // bar and does not remain a window of its own. Holders that already have a parent are left
    // alone, as a new setParent() would hide them.
    for (const QPointer<QWidget> &widget : std::as_const(m_actionBarViews)) {
        if (widget && !widget->parentWidget())
            widget->setParent(bar);
    }
}

// Takes the margin from the base class and turns it into a time axis that runs downwards. It also
// makes the playhead and the surface, but leaves them without a parent: loadView() has to place
// them in the root view.
VKTMarginView *
VKTMultimediaDocumentEditorArea::loadMarginViewForScreenWithFrame(const Platform::Rect &frame)
{
    assertMainThreadForViews();
    TAVREL_LOG(lcMediaUI, Debug) << "secsInMargin:" << m_geometry.secondsInMargin;
    VKTMarginView *margin = VKTDocumentEditorArea::loadMarginViewForScreenWithFrame(frame);
    margin->setFlipped(true);
    // A medium that does not play has no time axis, so neither playhead nor surface is made and
    // their members stay unset here.
    if (m_unplayable) {
        margin->setBackgroundColor(VKTInterfaceColor::windowBackground());
        return margin;
    }
    margin->setBackgroundColor(Qt::white);
    if (Platform::ScrollView *scroll = margin->scrollView())
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One high and wider than the margin by RulerWidth, so the line crosses the ruler as well. It
    // lets the mouse through, otherwise a press right on the line would not start a quotation.
    auto *playhead = new WZView(Platform::Rect(0, 0, frame.size.width + RulerWidth, 1));
    playhead->setObjectName(u"mediaMarginPlayhead"_s);
    playhead->setBackgroundColor(VKTInterfaceColor::red());
    playhead->setAttribute(Qt::WA_TransparentForMouseEvents);
    playhead->hide();
    m_marginPlayhead = playhead;
    // Starts at -RulerWidth because the ruler lies to the left of the margin. This frame only
    // holds until placeQuotationCreationSurface() computes the real one in the root view's
    // coordinates.
    auto *surface = new VKTScrollForwardingView(
        Platform::Rect(-RulerWidth, 0, frame.size.width + RulerWidth, frame.size.height));
    surface->setObjectName(u"mediaQuotationCreationContainerView"_s);
    surface->setForwardingTarget(this, this);
    surface->installEventFilter(this);
    // Needed for moves with no button held: they decide whether a bar of the margin lies under the
    // pointer, and they drive the frame preview over the ruler.
    surface->setMouseTracking(true);
    m_quotationCreationContainerView = surface;
    TAVREL_LOG(lcMediaUI, Debug) << "end of loadMarginViewForScreenWithFrame - secsInMargin:"
                                 << m_geometry.secondsInMargin;
    return margin;
}

// Fits the surface to what is visible at the moment and then restores the stacking above it. Each
// raise() puts a widget over all its siblings, so the later a view is raised here, the higher it
// lies: surface, playhead, handles with their labels, timestamp lines, timestamp labels.
void VKTMultimediaDocumentEditorArea::placeQuotationCreationSurface()
{
    if (!m_quotationCreationContainerView || !view())
        return;
    // The surface covers the ruler alone while the margin is collapsed, so that quotations can
    // still be made over the ruler, and ruler and margin while it shows.
    const bool collapsed = isMarginCollapsed();
    Platform::Rect covered;
    // Ruler and margin sit in different parents, so both rectangles are brought into the root
    // view's coordinates before they are united.
    if (m_verticalRulerView)
        covered = view()->convertRectFromView(m_verticalRulerView->bounds(), m_verticalRulerView);
    if (!collapsed && marginView()) {
        const Platform::Rect margin
            = view()->convertRectFromView(marginView()->bounds(), marginView());
        covered = covered.united(margin);
    }
    m_quotationCreationContainerView->setFrame(covered);
    // With a medium that cannot be played, or after the player has failed, there is no time to
    // quote, and the surface would only block the views below it.
    m_quotationCreationContainerView->setVisible(!m_unplayable && !m_playerFailed);
    m_quotationCreationContainerView->raise();
    if (m_marginPlayhead)
        m_marginPlayhead->raise();
    // The handles and their labels stay above the surface: a press on a handle moves it.
    for (QWidget *widget : { static_cast<QWidget *>(m_quotationEditTopHandle.data()),
                             static_cast<QWidget *>(m_quotationEditBottomHandle.data()),
                             static_cast<QWidget *>(m_quotationEditTopLabel.data()),
                             static_cast<QWidget *>(m_quotationEditDurationLabel.data()),
                             static_cast<QWidget *>(m_quotationEditBottomLabel.data()),
                             static_cast<QWidget *>(m_quotationEditArrowhead.data()) }) {
        // raise() works among siblings alone, so only widgets that share the surface's parent are
        // touched; a handle that lives elsewhere keeps its place.
        if (widget && widget->parentWidget() == m_quotationCreationContainerView->parentWidget())
            widget->raise();
    }
    // So do the timestamps' lines and labels while the transcript is edited.
    for (const QPointer<VKTMultimediaResizingHandleView> &line :
         std::as_const(m_marginSynchroListEntryViews)) {
        if (line)
            line->raise();
    }
    for (const QPointer<VKTMultimediaTimeLabelView> &label :
         std::as_const(m_marginSynchroListEntryLabelViews)) {
        if (label)
            label->raise();
    }
}

// Runs after each resize of the split view or the margin, whether the margin was collapsed by the
// button or by the divider. The surface is placed in either case, the time axis is only brought up
// to date while the margin shows.
void VKTMultimediaDocumentEditorArea::updateMarginCollapsedState()
{
    placeQuotationCreationSurface();
    // The button is checked while the margin shows, so equal values mean that the two disagree:
    // checked and collapsed, or unchecked and open.
    if (m_marginButton && m_marginButton->isChecked() == isMarginCollapsed())
        m_marginButton->setChecked(!isMarginCollapsed());
    if (!isMarginCollapsed()) {
        updateMarginSize();
        if (VKTMarginView *margin = marginView()) {
            // Moves the location by one and straight back. Setting the same value once would be no
            // change at all, while this way the margin goes through a real scroll and ends where
            // it was.
            const double location = margin->scrollLocation();
            margin->setScrollLocation(location + 1);
            margin->setScrollLocation(location);
        }
    }
}

// Places what has no layout of its own on the document side: the ruler along the right edge,
// the scrubber strip at the bottom with the action bar and its separators above it.
void VKTMultimediaDocumentEditorArea::layoutFixedViews()
{
    if (!m_mainView || m_unplayable)
        return;
    const Platform::Rect bounds = m_mainView->bounds();
    // A pane narrower than the ruler would give a negative width; the strips then get 0 instead.
    const double width = std::max(0.0, bounds.width() - RulerWidth);
    if (m_verticalRulerView) {
        m_verticalRulerView->setFrame(
            Platform::Rect(bounds.width() - RulerWidth + 1, 0, RulerWidth - 1, bounds.height()));
        // Follows the ruler's new bounds, so it has to come after the ruler's own setFrame().
        if (m_waveformView)
            m_waveformView->setFrame(m_verticalRulerView->bounds());
    }
    if (m_rulerSeparator)
        m_rulerSeparator->setFrame(
            Platform::Rect(bounds.width() - RulerWidth, 0, 1, bounds.height()));
    // With the constants above this gives the bar y from 81 to 103, the upper separator 103 and
    // the lower one 80. All of them stop at the ruler, as does the scrubber below.
    if (m_actionBar)
        m_actionBar->setFrame(Platform::Rect(0, ScrubberHeight + 1, width, ActionBarHeight));
    // The cast gives null for a missing view as well as for one of another type, so one test
    // covers both.
    if (auto *upper = qobject_cast<Platform::View *>(m_upperSeparator.data()))
        upper->setFrame(Platform::Rect(0, ScrubberHeight + 1 + ActionBarHeight, width, 1));
    if (auto *lower = qobject_cast<Platform::View *>(m_lowerSeparator.data()))
        lower->setFrame(Platform::Rect(0, ScrubberHeight, width, 1));
    if (m_scrubber)
        m_scrubber->setFrame(Platform::Rect(0, 0, width, ScrubberHeight));
}

// Serves several watched views and, while the pointer is let through to the margin, the whole
// application. Each block therefore tests what it is watching. A block that returns true keeps the
// event from its receiver; the others fall through, so one move can update the margin and the
// frame preview in turn.
bool VKTMultimediaDocumentEditorArea::eventFilter(QObject *watched, QEvent *event)
{
    // The margin is asked first. Only a context menu it has received ends the event here; a move
    // comes back as false and goes on to the blocks below.
    if (watched == m_quotationCreationContainerView && m_quotationCreationContainerView
        && forwardSurfaceEventToMargin(event))
        return true;
    // In this state the filter sits on the application and sees the events of every object. The
    // widget test drops the same mouse event as it passes through the native window object, which
    // is not a widget.
    if (m_quotationCreationContainerView
        && m_quotationCreationContainerView->testAttribute(Qt::WA_TransparentForMouseEvents)
        && watched->isWidgetType())
        followPointerOverMargin(event);
    // Drags over ruler and margin create quotations (the surface is unflipped: y up).
    if (watched == m_quotationCreationContainerView && m_quotationCreationContainerView) {
        // Qt counts y from the top, the surface from the bottom. On a surface 600 high a press 150
        // below the top edge becomes 450.
        const auto surfaceY = [this](const QMouseEvent *mouse) {
            return m_quotationCreationContainerView->bounds().height() - mouse->position().y();
        };
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Other buttons leave the switch without starting a drag or clearing the selection.
            if (mouse->button() != Qt::LeftButton)
                break;
            // The keys go to the main view after a press on ruler or margin, as after one on
            // the picture.
            if (Platform::Window *window = m_mainView ? m_mainView->platformWindow() : nullptr)
                window->makeFirstResponder(m_mainView);
            // The old selection goes before the drag starts, so that whatever the new drag selects
            // is not cleared along with it.
            setSelectedQuotations({});
            setSelectedSynchroListEntries({});
            beginQuotationDragAtY(surfaceY(mouse));
            return true;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A move outside a drag is not consumed, because the frame preview further down still
            // needs it.
            if (!isDraggingQuotation())
                break;
            continueQuotationDragAtY(surfaceY(mouse));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Releasing another button in the middle of a drag does not end it.
            if (mouse->button() != Qt::LeftButton || !isDraggingQuotation())
                break;
            endQuotationDrag();
            return true;
        }
        default:
            break;
        }
    }
    // The keys of the main view, the first responder of the document side.
    if (watched == m_mainView && !m_unplayable
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only Shift and the keypad flag may accompany a key handled here. Combinations with Ctrl,
        // Alt or Meta go to the base class, so shortcuts do not end up as playback keys.
        if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
            return VKTDocumentEditorArea::eventFilter(watched, event);
        // Press and release are both passed on, together with the auto-repeat flag, so that
        // handleKey() can tell a key held down from one pressed several times. A key it does not
        // handle carries on to the base class.
        if (handleKey(key->key(), key->text(), event->type() == QEvent::KeyPress,
                      key->isAutoRepeat())) {
            key->accept();
            return true;
        }
    }
    // A pinch over the document side, the ruler or the margin zooms the window of time.
    if (event->type() == QEvent::NativeGesture && !m_unplayable
        && (watched == m_mainView || watched == m_quotationCreationContainerView)) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            magnifyWithPinch(gesture->value());
            gesture->accept();
            return true;
        }
    }
    // The frame preview under the pointer over the ruler and the scrubber.
    if (event->type() == QEvent::MouseMove && !m_unplayable) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // With a button held the move belongs to a drag, and the preview is left as it is.
        if (!mouse->buttons()) {
            // The surface covers ruler and margin together, so the position is mapped into the
            // ruler to tell them apart. Over the margin's part nothing is called.
            if (watched == m_quotationCreationContainerView && m_verticalRulerView) {
                const QPoint inRuler
                    = m_verticalRulerView->mapFromGlobal(mouse->globalPosition().toPoint());
                if (m_verticalRulerView->rect().contains(inRuler))
                    pointerMovedOverRulerAtY(inRuler.y());
            } else if (watched == m_scrubber) {
                pointerMovedOverScrubberAtX(mouse->position().x());
            } else if (watched == m_documentContainerView) {
                pointerMovedElsewhere();
            }
        }
    }
    // A pointer that leaves the scrubber need not reach the picture, so no move there can be
    // relied on to end the preview.
    if (event->type() == QEvent::Leave && watched == m_scrubber)
        pointerMovedElsewhere();
    // A click on the picture clears the selection.
    if (event->type() == QEvent::MouseButtonPress && watched == m_documentContainerView) {
        setSelectedQuotations({});
        setSelectedSynchroListEntries({});
        if (Platform::Window *window = m_mainView ? m_mainView->platformWindow() : nullptr)
            window->makeFirstResponder(m_mainView);
    }
    if (event->type() == QEvent::Resize) {
        // The placeholder is not in a layout and has to be stretched to the main view by hand.
        if (m_unplayable && watched == m_mainView && m_unplayablePlaceholder)
            m_unplayablePlaceholder->setFrame(m_mainView->bounds());
        else if (watched == m_mainView)
            updateDocumentFrame();
        else if (watched == m_documentContainerView && !m_updatingDocumentFrame)
            updateDocumentFrame();
        else if (watched == splitView() || watched == marginView())
            updateMarginCollapsedState();
    }
    return VKTDocumentEditorArea::eventFilter(watched, event);
}

namespace {

// The margin's own point (flipped) of a place on the screen, as the margin reads its events.
Platform::Point marginPointOfGlobal(const VKTMarginView *margin, const QPointF &global)
{
    // The point travels from the screen to the window and then to the margin. Qt measures y from
    // the window's top, the conversion expects it from the bottom: in a window 900 high, 200 from
    // the top becomes 700. A null view stands for the window's own coordinates.
    const QWidget *top = margin->window();
    const QPointF inTop = top->mapFromGlobal(global);
    return margin->convertPointFromView(Platform::Point(inTop.x(), top->height() - inTop.y()),
                                        nullptr);
}

bool marginShowsSomethingAt(const VKTMarginView *margin, const Platform::Point &point)
{
    // The bounds are tested first, so a place outside the margin never counts as a hit, whatever
    // lies scrolled out of sight there.
    return margin->bounds().contains(point)
        && (margin->quotationForPoint(point) || margin->quotationAssociationForPoint(point));
}

} // namespace

// Switches the surface between taking the mouse and being passed over. The early return when
// nothing changes keeps installing and removing the application's filter in pairs.
void VKTMultimediaDocumentEditorArea::letPointerThroughToMargin(bool through)
{
    if (!m_quotationCreationContainerView
        || m_quotationCreationContainerView->testAttribute(Qt::WA_TransparentForMouseEvents)
            == through)
        return;
    m_quotationCreationContainerView->setAttribute(Qt::WA_TransparentForMouseEvents, through);
    // The margin's bars and labels take the pointer in views of their own: while it is let
    // through, its moves are followed wherever they go.
    if (through)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// Lets the margin react although the surface covers it. The result tells eventFilter() whether the
// event is used up, which is the case for a forwarded context menu alone. During a quotation drag
// or with a hidden margin nothing is forwarded.
bool VKTMultimediaDocumentEditorArea::forwardSurfaceEventToMargin(QEvent *event)
{
    VKTMarginView *margin = marginView();
    if (!margin || !margin->isVisible() || isDraggingQuotation())
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const Platform::Point point = marginPointOfGlobal(margin, mouse->globalPosition());
        // Over the ruler, or with a button held, the move is none of the margin's business.
        if (mouse->buttons() || !margin->bounds().contains(point))
            return false;
        // Over a bar the next press is the margin's.
        letPointerThroughToMargin(marginShowsSomethingAt(margin, point));
        // Sent as a copy because the local position has to be the margin's own, while the global
        // one stays the same. sendEvent() delivers before it returns, so an event on the stack
        // will do.
        QMouseEvent copy(QEvent::MouseMove, margin->mapFromGlobal(mouse->globalPosition()),
                         mouse->globalPosition(), Qt::NoButton, Qt::NoButton, mouse->modifiers());
        QCoreApplication::sendEvent(margin, &copy);
        // The frame preview over the ruler follows the move too.
        return false;
    }
    case QEvent::ContextMenu: {
        auto *menu = static_cast<QContextMenuEvent *>(event);
        // A context menu asked for over the ruler is not passed on to the margin.
        if (!margin->bounds().contains(marginPointOfGlobal(margin, QPointF(menu->globalPos()))))
            return false;
        QContextMenuEvent copy(menu->reason(), margin->mapFromGlobal(menu->globalPos()),
                               menu->globalPos(), menu->modifiers());
        QCoreApplication::sendEvent(margin, &copy);
        return true;
    }
    case QEvent::Leave:
        // Making the surface transparent can itself cause a Leave, since the pointer is then over
        // the margin's own views. The margin is told that the mouse has gone only when the surface
        // is still taking it.
        if (!m_quotationCreationContainerView->testAttribute(Qt::WA_TransparentForMouseEvents))
            margin->mouseExited();
        return false;
    default:
        return false;
    }
}

// The pointer let through to the margin: off its bars (and no button held) the surface takes it
// again.
void VKTMultimediaDocumentEditorArea::followPointerOverMargin(QEvent *event)
{
    VKTMarginView *margin = marginView();
    // Does nothing unless the pointer is being let through, so it can be called for the events of
    // any widget.
    if (!margin || !m_quotationCreationContainerView
        || !m_quotationCreationContainerView->testAttribute(Qt::WA_TransparentForMouseEvents))
        return;
    // Leave carries no position, so the cursor is asked for it. While a button is held the margin
    // keeps the pointer even outside, because a drag begun on one of its bars has to finish there.
    if (event->type() == QEvent::Leave) {
        // Leaving the margin, not one of its views for another.
        if (!QGuiApplication::mouseButtons()
            && !margin->rect().contains(margin->mapFromGlobal(QCursor::pos())))
            letPointerThroughToMargin(false);
        return;
    }
    // Also guards the cast below, which holds for mouse events alone.
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonRelease)
        return;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // On a release, buttons() no longer contains the button just let go. A drag that ends off the
    // bars thus hands the pointer back at once, without waiting for the next move.
    if (!mouse->buttons()
        && !marginShowsSomethingAt(margin, marginPointOfGlobal(margin, mouse->globalPosition())))
        letPointerThroughToMargin(false);
}

// --- Views held weakly ---

VKTFirstResponderView *VKTMultimediaDocumentEditorArea::mainView() const
{
    // As with the other accessors here, the result can be null: before loading, or once the view
    // has been destroyed. Callers have to test it and should not store it.
    return m_mainView;
}

WZPrioritySplitView *VKTMultimediaDocumentEditorArea::documentSplitView() const
{
    return m_documentSplitView;
}

WZView *VKTMultimediaDocumentEditorArea::documentContainerView() const
{
    return m_documentContainerView;
}

Platform::PlayerView *VKTMultimediaDocumentEditorArea::playerView() const
{
    // Null for an unplayable medium, for which only the placeholder is loaded; the same goes for
    // the controls, the scrubber and the ruler.
    return m_playerView;
}

WZActionBar *VKTMultimediaDocumentEditorArea::actionBar() const
{
    return m_actionBar;
}

QLabel *VKTMultimediaDocumentEditorArea::positionLabel() const
{
    return m_positionLabel;
}

QLabel *VKTMultimediaDocumentEditorArea::durationLabel() const
{
    return m_durationLabel;
}

QToolButton *VKTMultimediaDocumentEditorArea::playButton() const
{
    return m_playButton;
}

QList<QToolButton *> VKTMultimediaDocumentEditorArea::playbackModeButtons() const
{
    QList<QToolButton *> buttons;
    // A destroyed button stays in the list as null, so that the index always remains the segment
    // number.
    for (const QPointer<QToolButton> &button : m_playbackModeButtons)
        buttons.append(button.data());
    return buttons;
}

Platform::PopUpButton *VKTMultimediaDocumentEditorArea::playbackSpeedButton() const
{
    return m_playbackSpeedButton;
}

Platform::PopUpButton *VKTMultimediaDocumentEditorArea::magnificationButton() const
{
    return m_magnificationButton;
}

QToolButton *VKTMultimediaDocumentEditorArea::stopButton() const
{
    return m_stopButton;
}

QToolButton *VKTMultimediaDocumentEditorArea::inPointButton() const
{
    return m_inPointButton;
}

QToolButton *VKTMultimediaDocumentEditorArea::outPointButton() const
{
    return m_outPointButton;
}

WZValidatedButton *VKTMultimediaDocumentEditorArea::synchroListButton() const
{
    return m_synchroListButton;
}

QToolButton *VKTMultimediaDocumentEditorArea::marginButton() const
{
    return m_marginButton;
}

VKTMediaScrubberView *VKTMultimediaDocumentEditorArea::scrubber() const
{
    return m_scrubber;
}

VKTMediaScrubberWaveformImageView *VKTMultimediaDocumentEditorArea::scrubberBackgroundView() const
{
    return m_scrubberBackgroundView;
}

Platform::View *VKTMultimediaDocumentEditorArea::scrubberLeftCurtainView() const
{
    return m_scrubberLeftCurtainView;
}

Platform::View *VKTMultimediaDocumentEditorArea::scrubberRightCurtainView() const
{
    return m_scrubberRightCurtainView;
}

Platform::View *VKTMultimediaDocumentEditorArea::scrubberQuotationContainerView() const
{
    return m_scrubberQuotationContainerView;
}

Platform::View *VKTMultimediaDocumentEditorArea::scrubberInPointIndicatorView() const
{
    return m_scrubberInPointIndicatorView;
}

WZView *VKTMultimediaDocumentEditorArea::verticalRulerView() const
{
    return m_verticalRulerView;
}

VKTAudioWaveformView *VKTMultimediaDocumentEditorArea::waveformView() const
{
    return m_waveformView;
}

Platform::View *VKTMultimediaDocumentEditorArea::marginPlayhead() const
{
    return m_marginPlayhead;
}

VKTScrollForwardingView *VKTMultimediaDocumentEditorArea::quotationCreationContainerView() const
{
    return m_quotationCreationContainerView;
}

WZContainerView *VKTMultimediaDocumentEditorArea::synchroListEditorContainerView() const
{
    // The slot exists as soon as the document side is loaded, though its pane starts collapsed; a
    // view returned here does not mean that a transcript is showing.
    return m_synchroListEditorContainerView;
}

VKTMultimediaPreviewWindow *VKTMultimediaDocumentEditorArea::previewWindow() const
{
    return m_previewWindow;
}

Platform::PlayerView *VKTMultimediaDocumentEditorArea::inlinePreviewView() const
{
    return m_inlinePreviewView;
}
