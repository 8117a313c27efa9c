/*
 * Shows a placeholder made of four child widgets whose visibility and frames are derived from
 * plain properties. Setters that affect the image or the indicator run updateView() for visibility
 * and then resizeSubviews() for the frames, because the labels hang below whichever of the two is
 * showing. Text setters only toggle their label, since its frame depends on the font and not on
 * the text. Frames are computed with y upwards and turned into Qt's top-left geometry in
 * setSubviewFrame().
 */
#include "InterfaceUI/Views/VKTPlaceholderView.h"

#include "Common/VKTInterfaceColor.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr int placeholderSpinnerSize = 16; // the small spinning style

QLabel *placeholderMakeLabel(QWidget *parent, bool bold)
{
    auto *label = new QLabel(parent);
    QFont font = QApplication::font();
    font.setPointSizeF(14);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(false);
    label->setEnabled(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    const QColor color = VKTInterfaceColor::tertiaryLabel();
    // The label is disabled and so draws with the Disabled group; setting the other groups too
    // keeps the colour the same if it is ever enabled.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        palette.setColor(group, QPalette::WindowText, color);
    label->setPalette(palette);
    // Starts hidden to match the empty initial text: setting a null string on a new view returns
    // early and would not hide it.
    label->hide();
    return label;
}

// The height one line of the label's font needs, descenders included.
double placeholderLabelHeight(const QLabel *label)
{
    // Rounded up to whole points, so that a fractional font height does not clip the line.
    return std::ceil(QFontMetricsF(label->font()).height());
}

// The main label's top edge lies 18 points above the bottom of the place it is given (the
// design's 18-point line): a taller line grows downwards, so that its descenders are not cut.
constexpr double placeholderLineHeight = 18;

} // namespace

VKTPlaceholderView::VKTPlaceholderView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    m_imageView = new QLabel(this);
    // The effect fades the widget's drawing only; the stored pixmap keeps its full opacity. The
    // image view takes ownership of it.
    auto *faint = new QGraphicsOpacityEffect(m_imageView);
    faint->setOpacity(0.2);
    m_imageView->setGraphicsEffect(faint);
    m_imageView->setScaledContents(false);
    m_imageView->hide();

    m_progressIndicator = new QProgressBar(this);
    m_progressIndicator->setTextVisible(false);
    // A range of 0 to 0 is QProgressBar's busy mode; 0 to 100 shows a value.
    m_progressIndicator->setRange(0, m_progressIndeterminate ? 0 : 100);
    // The only place that chooses the indicator's size; resizeSubviews() reads it back to centre
    // it.
    m_progressIndicator->resize(placeholderSpinnerSize, placeholderSpinnerSize);
    m_progressIndicator->hide();

    m_label = placeholderMakeLabel(this, true);
    m_secondaryLabel = placeholderMakeLabel(this, false);
    updateView();
    // A view that is never shown gets no resize event; its subviews start in place.
    resizeSubviews();
}

VKTPlaceholderView::~VKTPlaceholderView() = default;

void VKTPlaceholderView::setImage(const QPixmap &image)
{
    // Compares identity, not pixels: copies of one pixmap share a key, while the same picture
    // loaded twice counts as a change. Null pixmaps all have key 0, so clearing an empty image
    // does nothing.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    m_imageView->setPixmap(image);
    updateView();
    resizeSubviews();
}

void VKTPlaceholderView::setString(const QString &string)
{
    // QString's == treats null and empty as equal, so nullness is compared as well; string() then
    // returns exactly the kind of empty string that was set.
    if (string == m_string && string.isNull() == m_string.isNull())
        return;
    m_string = string;
    m_label->setText(string);
    setHiddenIfChanged(m_label, string.isEmpty());
}

void VKTPlaceholderView::setSecondaryString(const QString &string)
{
    if (string == m_secondaryString && string.isNull() == m_secondaryString.isNull())
        return;
    m_secondaryString = string;
    m_secondaryLabel->setText(string);
    setHiddenIfChanged(m_secondaryLabel, string.isEmpty());
}

void VKTPlaceholderView::setProgressIndeterminate(bool indeterminate)
{
    if (indeterminate == m_progressIndeterminate)
        return;
    m_progressIndeterminate = indeterminate;
    m_progressIndicator->setRange(0, indeterminate ? 0 : 100);
}

void VKTPlaceholderView::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    // Only the indicator gets the clamped, rounded value: 42.6 shows as 43 and 250 as 100, while
    // progress() still returns what was set.
    m_progressIndicator->setValue(int(std::lround(std::clamp(progress, 0.0, 100.0))));
}

void VKTPlaceholderView::setShowProgress(bool show)
{
    if (show == m_showProgress)
        return;
    m_showProgress = show;
    // The flag also moves the labels, which hang below the indicator while it shows, so a layout
    // must follow even though no frame was changed directly.
    updateView();
    resizeSubviews();
}

void VKTPlaceholderView::setEdgeInsets(const Platform::EdgeInsets &insets)
{
    if (insets == m_edgeInsets)
        return;
    m_edgeInsets = insets;
    resizeSubviews();
}

void VKTPlaceholderView::updateView()
{
    setHiddenIfChanged(m_progressIndicator, !m_showProgress);
    setHiddenIfChanged(m_imageView, m_image.isNull() || m_showProgress);
}

void VKTPlaceholderView::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    resizeSubviews();
}

void VKTPlaceholderView::resizeSubviews()
{
    ++m_layoutCount;
    const Platform::Rect b = bounds();
    const Platform::EdgeInsets &e = m_edgeInsets;
    // With y upwards the bottom inset moves the origin and the top inset only shortens the height:
    // a bottom inset of 20 in a 100-point view gives y = 20, height 80 and a centre line at 60.
    const Platform::Rect content(b.origin.x + e.left, b.origin.y + e.bottom,
                                 b.size.width - e.left - e.right, b.size.height - e.top - e.bottom);
    const double cx = content.origin.x + content.size.width / 2;
    const double cy = content.origin.y + content.size.height / 2;

    const QSize spinner = m_progressIndicator->size();
    const Platform::Rect progressFrame(std::ceil(cx - spinner.width() / 2.0),
                                       std::ceil(cy - spinner.height() / 2.0), spinner.width(),
                                       spinner.height());
    setSubviewFrame(m_progressIndicator, progressFrame);

    // Sized in points, not pixels: a 64-pixel pixmap with a device pixel ratio of 2 takes 32
    // points.
    const QSizeF imageSize = m_image.isNull() ? QSizeF() : m_image.deviceIndependentSize();
    const Platform::Rect imageFrame(std::floor(cx - imageSize.width() / 2),
                                    std::floor(cy - imageSize.height() / 2), imageSize.width(),
                                    imageSize.height());
    setSubviewFrame(m_imageView, imageFrame);

    // The indicator is tested before the image, as in updateView(), because progress hides an
    // image that is still set. In a view 100 points high without insets, cy is 50: text alone
    // gives labelY = 41; with the 16-point indicator at y = 42 it becomes 20.
    double labelY = std::floor(cy - 9);
    if (m_showProgress)
        labelY = progressFrame.origin.y - 22;
    else if (!m_image.isNull())
        labelY = imageFrame.origin.y - 22;
    // Unflipped: the top edge is the place's bottom plus the line; the secondary text starts
    // where the main one ends.
    const double labelTop = labelY + placeholderLineHeight;
    // With labelY = 41 the top edge is 59. An 18-point line fills 41 to 59; a 22-point line fills
    // 37 to 59, and the secondary label then starts at 37.
    const double labelHeight = std::max(placeholderLineHeight, placeholderLabelHeight(m_label));
    setSubviewFrame(
        m_label,
        Platform::Rect(content.origin.x, labelTop - labelHeight, content.size.width, labelHeight));
    const double secondaryHeight
        = std::max(placeholderLineHeight, placeholderLabelHeight(m_secondaryLabel));
    setSubviewFrame(m_secondaryLabel,
                    Platform::Rect(content.origin.x, labelTop - labelHeight - secondaryHeight,
                                   content.size.width, secondaryHeight));
}

// The inverse of setSubviewFrame(): in a view 100 points high, a Qt y of 30 and a height of 16
// give an unflipped y of 54, and 54 converts back to 30. It reports the rounded geometry, not the
// fractional frame asked for.
Platform::Rect VKTPlaceholderView::frameOfSubview(const QWidget *subview) const
{
    const QRect g = subview->geometry();
    return Platform::Rect(g.x(), height() - g.y() - g.height(), g.width(), g.height());
}

void VKTPlaceholderView::setSubviewFrame(QWidget *subview, const Platform::Rect &frame)
{
    // Unflipped: the frame's y is its bottom edge, counted from the view's bottom.
    const QRect geometry(int(std::lround(frame.origin.x)),
                         int(std::lround(height() - frame.origin.y - frame.size.height)),
                         int(std::lround(frame.size.width)), int(std::lround(frame.size.height)));
    if (subview->geometry() != geometry)
        subview->setGeometry(geometry);
}

// Tests isHidden(), the subview's own state, rather than isVisible(), which is also false while
// the parent is not showing.
void VKTPlaceholderView::setHiddenIfChanged(QWidget *subview, bool hidden)
{
    if (subview->isHidden() != hidden)
        subview->setHidden(hidden);
}
