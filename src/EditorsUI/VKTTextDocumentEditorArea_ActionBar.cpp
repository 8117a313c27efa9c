// The text document editor's bottom action bar and the zoom of its text: the slider and its
// value, the "Show All Quotations" checkbox, the margin toggle, the zoom commands, pinches and
// Shift-scrolling.

#include "EditorsUI/VKTTextDocumentEditorArea.h"

#include "Editors/VKTTextEditorRules.h"
#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "MarginUI/VKTOverlayView.h"
#include "Platform/Foundation/Bundle.h"
#include "TextViewUI/VKTTextWebView.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QNativeGestureEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

using namespace Qt::StringLiterals;
namespace Rules = VKTTextEditorRules;

namespace {

// The bottom strip: a 1-point separator above the 21-point bar.
constexpr int ActionBarHeight = 21;
// The slider works in thousandths of the zoom.
constexpr double SliderScale = 1000.0;

// Passes the English text as the source and the key as the disambiguation, so translators can tell
// equal English texts apart; where no translation is loaded, translate() returns the English text
// itself.
QString keyedEditorString(const char *key, const char *english)
{
    return QCoreApplication::translate("VKTTextDocumentEditorArea_", english, key);
}

// Rounds to whole per cent and writes the number the locale's way: 1.254 becomes 125. The no-break
// space keeps number and sign on one line.
QString percentText(double value)
{
    return QLocale().toString(std::lround(value * 100.0)) + u"\u00a0%"_s;
}

// Scales the widget's own font by 11/13 instead of fixing a size, so a 13-point font gives 11
// points and other base sizes keep the proportion.
QFont actionBarFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
    return font;
}

// Pinches on the text zoom it.
class PinchFilter : public QObject
{
public:
    // The parent owns the filter. loadActionBar() passes the watched widget itself, so each filter
    // is destroyed together with the widget it watches.
    PinchFilter(QObject *parent, std::function<void(QNativeGestureEvent *)> pinched)
        : QObject(parent)
        , m_pinched(std::move(pinched))
    { }

protected:
    // Consumes only the begin, zoom and end gestures, the three that magnifyWithEvent() handles.
    // Other native gestures, such as rotation or swipes, go on to the watched widget.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::NativeGesture) {
            auto *gesture = static_cast<QNativeGestureEvent *>(event);
            switch (gesture->gestureType()) {
            case Qt::BeginNativeGesture:
            case Qt::ZoomNativeGesture:
            case Qt::EndNativeGesture:
                // Accepted, or the application hands it on to the parents.
                gesture->accept();
                m_pinched(gesture);
                return true;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QNativeGestureEvent *)> m_pinched;
};

} // namespace

// Appends the separator and the bar to the bottom of the editor view's box layout, which must
// exist by then. Pinches and Shift-scrolling are hooked up only to the text view, overlay view and
// margin present at the time of the call, so these have to be loaded first.
void VKTTextDocumentEditorArea::loadActionBar()
{
    auto *layout = qobject_cast<QBoxLayout *>(view() ? view()->layout() : nullptr);
    TAVREL_ASSERT(layout, u"Expected the editor view's layout"_s);
    auto *separator = new WZSeparator;
    separator->setLevel(2);
    separator->setFixedHeight(1);
    layout->addWidget(separator);
    auto *bar = new WZActionBar(Platform::Rect(0, 0, view()->bounds().width(), ActionBarHeight));
    bar->setObjectName(u"textEditorActionBar"_s);
    bar->setFixedHeight(ActionBarHeight);
    bar->setEdgeInsets({ 0, 6, 0, 6 });
    layout->addWidget(bar);
    m_actionBar = bar;

    // 1: "Text Zoom:".
    auto *zoomLabel
        = new QLabel(keyedEditorString("zoomLabelActionBarItem.stringValue", "Text Zoom:"));
    zoomLabel->setObjectName(u"zoomLabel"_s);
    zoomLabel->setFont(actionBarFont(bar));
    const double zoomLabelWidth
        = std::ceil(QFontMetrics(zoomLabel->font()).horizontalAdvance(zoomLabel->text()));

    // 2: the slider; its action is sent when it is let go.
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(u"zoomSlider"_s);
    slider->setRange(int(Rules::MinimumTextZoom * SliderScale),
                     int(Rules::MaximumTextZoom * SliderScale));
    // The distance between neighbouring marks in slider units: (3.0 - 0.5) * 1000 / (11 - 1) =
    // 250, a zoom step of 0.25. Arrow keys and page steps use the same distance and so go from
    // mark to mark.
    const int tick = int((Rules::MaximumTextZoom - Rules::MinimumTextZoom) * SliderScale
                         / (Rules::TextZoomTickMarks - 1));
    slider->setTickInterval(tick);
    slider->setSingleStep(tick);
    slider->setPageStep(tick);
    slider->setTickPosition(QSlider::TicksBelow);
    // Without tracking, a drag emits valueChanged once, on release, so the text is not laid out
    // again for each position passed. Keyboard and page steps still emit it at once.
    slider->setTracking(false);
    slider->setToolTip(
        keyedEditorString("zoomSliderActionBarItem.toolTip",
                          "Use the slider to change the zoom factor of the text document."));
    m_zoomSlider = slider;
    // The slider value is set before zoomSliderChanged(), which reads m_zoomSliderValue. It also
    // puts the handle back on a mark when the zoom stays the same: released at 1050 with the text
    // at 1.0, the handle returns to 1000, although setZoomFactor() then returns early. Released at
    // 1130, it lands on 1.25.
    connect(slider, &QSlider::valueChanged, this, [this](int value) {
        const double chosen = value / SliderScale;
        // A slider that takes tick-mark values only lands on one.
        setZoomSliderValue(m_zoomTickMarkValuesOnly ? Rules::closestTextZoomTick(chosen) : chosen);
        zoomSliderChanged(m_zoomSlider);
    });

    // 3: the slider's value in per cent.
    auto *valueLabel = new QLabel;
    valueLabel->setObjectName(u"zoomFactorLabel"_s);
    valueLabel->setFont(actionBarFont(bar));
    m_zoomFactorLabel = valueLabel;
    // Measured for the largest value, 300 %, so the label keeps its width and the items after it
    // do not shift as the zoom changes.
    const double valueLabelWidth
        = std::ceil(QFontMetrics(valueLabel->font()).horizontalAdvance(u"300 %"_s));

    // The slider starts at the text's multiplier, snapped to a tick.
    const double multiplier = zoomFactor();
    const double snapped = Rules::closestTextZoomTick(multiplier);
    if (snapped != multiplier && m_textView && m_textView->textWebView())
        m_textView->textWebView()->setTextSizeMultiplier(snapped);
    // Runs after both the slider and its label exist, so both show the starting value; the
    // slider's signal is blocked inside, so this does not count as a choice of the user.
    setZoomSliderValue(snapped);

    // 5: "Show All Quotations", on exactly when not only the selected quotations show.
    const QString showAll = tr("Show All Quotations");
    auto *checkbox = new QCheckBox(showAll);
    checkbox->setObjectName(u"showOnlySelectedQuotationsButton"_s);
    checkbox->setToolTip(showAll);
    checkbox->setFont(actionBarFont(bar));
    // Set before the connection below, so showing the starting state does not call
    // setShowOnlySelectedQuotations().
    checkbox->setChecked(!m_showOnlySelectedQuotations);
    connect(checkbox, &QCheckBox::toggled, this,
            [this](bool on) { setShowOnlySelectedQuotations(!on); });
    m_showOnlySelectedQuotationsButton = checkbox;
    // The text's width plus 24 for the check box indicator and its gap.
    const double checkboxWidth = QFontMetrics(checkbox->font()).horizontalAdvance(showAll) + 24.0;

    // 6: a spacer, 7: the margin toggle at the right end.
    auto *spacer = new QWidget;
    auto *marginButton = new QToolButton;
    marginButton->setObjectName(u"marginButton"_s);
    marginButton->setCheckable(true);
    marginButton->setChecked(true);
    marginButton->setAutoRaise(true);
    marginButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const QString image = Platform::Bundle::mainBundle().pathForResource(
        u"Icons/VKTToggleViewRightTemplate"_s, u"svg"_s);
    if (!image.isEmpty())
        marginButton->setIcon(QIcon(image));
    marginButton->setIconSize(QSize(15, 15));
    marginButton->setToolTip(tr("Show/Hide Margin"));
    // Connected to clicked, not toggled: updateMarginButton() changes the state with setChecked(),
    // which emits no clicked and so cannot toggle the margin a second time.
    connect(marginButton, &QToolButton::clicked, this, [this] { toggleMargin(m_marginButton); });
    m_marginButton = marginButton;

    // The order matters: the item list below picks the holders by index and pairs each with the
    // width measured for it.
    Platform::View *const views[] = {
        actionBarHolderOf(zoomLabel), actionBarHolderOf(slider), actionBarHolderOf(valueLabel),
        actionBarHolderOf(checkbox),  actionBarHolderOf(spacer), actionBarHolderOf(marginButton)
    };
    for (Platform::View *holder : views)
        m_actionBarViews.append(holder);
    // The separator has no holder in the array, so from there on index and position differ:
    // views[3], the checkbox, is the fifth item. A new item has to be added in both lists.
    bar->setItems({
        actionBarViewItem(views[0], { zoomLabelWidth, 14 }, { zoomLabelWidth, 0 }, { 3, 4, 0, 4 }),
        actionBarViewItem(views[1], { 100, 14 }, { 100, 0 }, { 0, 4, 0, 4 }),
        actionBarViewItem(views[2], { valueLabelWidth, 14 }, { valueLabelWidth, 0 },
                          { 3, 4, 0, 4 }),
        separatorActionBarItem(),
        actionBarViewItem(views[3], { checkboxWidth, 14 }, { checkboxWidth, 0 }, { 0, 4, 0, 4 }),
        actionBarViewItem(views[4], {}, {}, {}),
        actionBarViewItem(views[5], { 23, 0 }, { 23, 0 }, {}),
    });
    // The bar shows the views only once it is in a window; until then they are the editor's.
    for (QWidget *widget : std::as_const(m_actionBarViews))
        widget->setParent(bar);

    // Text view and overlay view each need a filter, since a native gesture is delivered to the
    // widget under the pointer, which may be either of them.
    if (m_textView) {
        const auto pinched = [this](QNativeGestureEvent *event) { magnifyWithEvent(event); };
        m_textView->installEventFilter(new PinchFilter(m_textView, pinched));
        if (VKTOverlayView *overlays = m_textView->overlayView()) {
            overlays->installEventFilter(new PinchFilter(overlays, pinched));
            overlays->setZoomForwardingTarget(this);
        }
    }
    if (marginView())
        marginView()->setZoomForwardingTarget(this);
}

// Changes only what the bar shows, never the text's zoom. The field keeps the exact value while
// the slider holds thousandths (1.2346 shows as 1235), so the small steps of a pinch add up
// without rounding. Nothing is clamped here: the slider bounds its own position, but field and
// label take the value as given.
void VKTTextDocumentEditorArea::setZoomSliderValue(double value)
{
    m_zoomSliderValue = value;
    if (m_zoomSlider) {
        // Without the blocker, setValue() would run the valueChanged handler, which calls this
        // method again and sets the text's zoom, even in the middle of a gesture.
        const QSignalBlocker blocker(m_zoomSlider);
        m_zoomSlider->setValue(int(std::lround(value * SliderScale)));
    }
    if (m_zoomFactorLabel)
        m_zoomFactorLabel->setText(percentText(value));
}

// Reads the multiplier from the web view each time, as the text's zoom is stored nowhere in the
// editor. Answers 1.0 while there is no text view or web view.
double VKTTextDocumentEditorArea::zoomFactor() const
{
    if (!m_textView || !m_textView->textWebView())
        return 1.0;
    return m_textView->textWebView()->textSizeMultiplier();
}

// Compares with the text's zoom, not with the slider's. When they are equal it returns without
// touching the slider, so callers that need the slider corrected set it themselves first.
void VKTTextDocumentEditorArea::setZoomFactor(double value)
{
    const double current = zoomFactor();
    const double zoom = m_zoomTickMarkValuesOnly ? Rules::closestTextZoomTick(value)
                                                 : Rules::clampedTextZoom(value);
    if (zoom == current)
        return;
    setZoomSliderValue(zoom);
    // The text follows on the next turn of the loop.
    const QPointer<VKTTextDocumentEditorArea> self(this);
    // Until this runs, zoomFactor() still answers the old zoom. The views are checked again
    // because they may be gone by then.
    QTimer::singleShot(0, this, [self, zoom] {
        if (self && self->m_textView && self->m_textView->textWebView())
            self->m_textView->textWebView()->setTextSizeMultiplier(zoom);
    });
}

// Counts from the text's zoom, not from the slider. At the ends nothing happens: a step in from
// 3.0 snaps back to 3.0, the current zoom.
void VKTTextDocumentEditorArea::zoomBySliderTickMarks(qint64 ticks)
{
    setZoomFactor(zoomFactor() + double(ticks) * Rules::TextZoomStep);
}

// The sender is ignored; the value comes from m_zoomSliderValue, which must already hold the new
// choice.
void VKTTextDocumentEditorArea::zoomSliderChanged(QObject *)
{
    setZoomFactor(m_zoomSliderValue);
}

void VKTTextDocumentEditorArea::zoomIn(QObject *)
{
    zoomBySliderTickMarks(1);
}

void VKTTextDocumentEditorArea::zoomOut(QObject *)
{
    zoomBySliderTickMarks(-1);
}

void VKTTextDocumentEditorArea::zoomToActualSize(QObject *)
{
    setZoomFactor(1.0);
}

// The slider value accumulates the gesture, because the text's own zoom does not change until the
// end. A cancelled gesture keeps the zoom reached, just like a finished one.
void VKTTextDocumentEditorArea::zoomWithEvent(ZoomPhase phase, double magnification)
{
    if (phase == ZoomPhase::Began)
        m_zoomTickMarkValuesOnly = false;
    const double value = Rules::textZoomWithMagnification(m_zoomSliderValue, magnification);
    setZoomSliderValue(value);
    if (phase == ZoomPhase::Ended || phase == ZoomPhase::Cancelled) {
        // Must come before tick-mark mode returns: a pinch ending at 1.37 would otherwise snap to
        // 1.25.
        setZoomFactor(value);
        m_zoomTickMarkValuesOnly = true;
    }
}

// Only the zoom steps carry a magnification. Begin and end pass 0 and serve to switch tick-mark
// mode and to hand the result to the text.
void VKTTextDocumentEditorArea::magnifyWithEvent(QNativeGestureEvent *event)
{
    switch (event->gestureType()) {
    case Qt::BeginNativeGesture:
        zoomWithEvent(ZoomPhase::Began, 0);
        break;
    case Qt::EndNativeGesture:
        zoomWithEvent(ZoomPhase::Ended, 0);
        break;
    case Qt::ZoomNativeGesture:
        zoomWithEvent(ZoomPhase::Changed, event->value());
        break;
    default:
        break;
    }
}

void VKTTextDocumentEditorArea::magnifyWithScrollEvent(QWheelEvent *event)
{
    const bool inverted = event->inverted();
    // The phase is tested as well as the delta, since an event that ends a scroll can come without
    // a pixel delta. Taken for a wheel step, it would leave the slider out of tick-mark mode.
    if (!event->pixelDelta().isNull() || event->phase() != Qt::NoScrollPhase) {
        const double magnification
            = Rules::textZoomMagnificationForScroll(event->pixelDelta().y(), inverted);
        switch (event->phase()) {
        case Qt::ScrollBegin:
            zoomWithEvent(ZoomPhase::Began, magnification);
            break;
        case Qt::ScrollEnd:
            zoomWithEvent(ZoomPhase::Ended, magnification);
            break;
        // Dropped, so the coasting after the fingers lift does not go on zooming.
        case Qt::ScrollMomentum:
            // The gesture has ended.
            break;
        case Qt::NoScrollPhase:
            // A precise event that belongs to no gesture is one of its own.
            zoomWithEvent(ZoomPhase::Began, magnification);
            zoomWithEvent(ZoomPhase::Ended, 0);
            break;
        default:
            zoomWithEvent(ZoomPhase::Changed, magnification);
            break;
        }
        return;
    }
    // A wheel reports steps of 120; with Shift it may report them horizontally.
    const QPoint steps = event->angleDelta();
    // The horizontal value wins when there is one. A delta of 240 gives 2 lines, and a fine
    // wheel's 30 gives 0.25.
    const double lines = (steps.x() != 0 ? steps.x() : steps.y()) / 120.0;
    zoomBySliderTickMarks(Rules::textZoomTicksForScroll(lines, inverted));
}

// The button is checked while the margin shows, so equal values of isChecked() and
// isMarginCollapsed() mean that the two disagree.
void VKTTextDocumentEditorArea::updateMarginButton()
{
    if (m_marginButton && m_marginButton->isChecked() == isMarginCollapsed())
        m_marginButton->setChecked(!isMarginCollapsed());
}

// The item is not examined: the button follows isMarginCollapsed(), so a report about another item
// of the split view leaves it correct.
void VKTTextDocumentEditorArea::didCollapseItem(WZPrioritySplitView *splitView,
                                                WZPrioritySplitViewItem *item)
{
    updateMarginButton();
    VKTDocumentEditorArea::didCollapseItem(splitView, item);
}

void VKTTextDocumentEditorArea::didUncollapseItem(WZPrioritySplitView *splitView,
                                                  WZPrioritySplitViewItem *item)
{
    updateMarginButton();
    VKTDocumentEditorArea::didUncollapseItem(splitView, item);
}
