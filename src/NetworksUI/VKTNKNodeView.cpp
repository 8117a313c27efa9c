/*
 * Lays out, hit-tests and paints one node, and works out how much its height should change when a
 * comment or preview comes or goes. The text and icon setters clear m_textFramesValid, and the
 * next drawRect() runs updateTextFrames() to renew the rectangles of prefix, title, comment and
 * preview, which painting and titleContainsPoint() then read. The outline is cached apart from the
 * texts and, like the resize zones, depends on the bounds. Position and size come from the layout
 * attributes, while the height changes are only returned to the caller.
 */
#include "NetworksUI/VKTNKNodeView.h"

#include "Networks/DQCoreText/DQFramesetter.h"
#include "Networks/VKTGeometry.h"
#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKEdgePainter.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"

#include "Common/VKTInterfaceColor.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

namespace {

constexpr double pathInset = 10.5;
// Has to equal contentInsetX() and contentInsetY() of VKTNKNodeViewMeasures, because heights
// measured there for a node's width assume this inset.
constexpr double contentInset = 17.0;
constexpr double zoneLength = kVKTNetworkNodeViewResizingTrackingAreaLength;
// The height reserved for a preview: the title and the comment give way to it in
// updateTextFrames().
constexpr double previewRoom = 110.0;
// Below this many device pixels a line of the title cannot be read: a node drawn so small shows
// its outline and colours only (a network zoomed far out).
constexpr double smallestLegibleText = 3.0;

// The selection halo, 8 points wide about the outline.
void fillSelectionHalo(QPainter &painter, const QPainterPath &outline)
{
    QPainterPathStroker stroker;
    // The stroke is centred on the outline, so 4 points show outside it and the node's fill is
    // painted over the inner 4.
    stroker.setWidth(8.0);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    painter.fillPath(stroker.createStroke(outline), VKTInterfaceColor::selectedControl());
}

// A value that is not a finite number other than 0 counts as 0.
double finiteOrZero(double value)
{
    return std::isfinite(value) && value != 0 ? value : 0;
}

} // namespace

// The typography contexts must be declared before the text storages, since members are initialised
// in declaration order and the storages are built from the contexts.
VKTNKNodeView::VKTNKNodeView(const Platform::Rect &frame, qint64 shape, QWidget *parent)
    : VKTNKView(frame, parent)
    , m_shape(shape)
    , m_titleTypographyContext(titleTypographyContext(0))
    , m_prefixTypographyContext(prefixTypographyContext())
    , m_commentTypographyContext(commentTypographyContext())
    , m_titleTextStorage(QString(), m_titleTypographyContext)
    , m_prefixTextStorage(QString(), m_prefixTypographyContext)
    , m_commentTextStorage(QString(), m_commentTypographyContext)
{
    setShouldRasterizeLayer(true);
    setPostsBoundsChangedNotifications(true);
    setWantsTrackingArea(true);
    // Called directly so that the resize zones exist for the initial frame without waiting for a
    // bounds change.
    boundsDidChange(boundsRect());
}

VKTNKNodeView::~VKTNKNodeView() = default;

void VKTNKNodeView::setLayoutAttributes(
    const std::shared_ptr<VKTNKNodeLayoutAttributes> &attributes)
{
    m_layoutAttributes = attributes;
    update();
}

void VKTNKNodeView::setTitle(const QString &title)
{
    m_textFramesValid = false;
    m_title = title;
    // m_title stays null while the storage gets an empty string; Qt compares the two as equal, so
    // the test in updateTextLeading() still matches.
    m_titleTextStorage.setString(title.isNull() ? QStringLiteral("") : title);
}

void VKTNKNodeView::setComment(const QString &comment)
{
    m_textFramesValid = false;
    m_comment = comment;
    m_commentTextStorage.setString(comment.isNull() ? QStringLiteral("") : comment);
}

void VKTNKNodeView::setTitlePrefix(const QString &prefix)
{
    if (prefix == m_titlePrefix)
        return;
    m_titlePrefix = prefix;
    m_textFramesValid = false;
    m_prefixTextStorage.setString(prefix.isNull() ? QStringLiteral("") : prefix);
    update();
}

void VKTNKNodeView::setIcon(const QImage &icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    // In points, not pixels: an image 32 pixels wide with a device pixel ratio of 2 takes 16.
    m_iconWidth = icon.isNull() ? 0 : icon.deviceIndependentSize().width();
    m_textFramesValid = false;
    updateTextLeading();
    update();
}

QRectF VKTNKNodeView::boundsRect() const
{
    // In the view's own coordinates, the canvas's points: a magnified canvas makes the widget
    // smaller, not the node.
    return bounds().toQRectF();
}

QRectF VKTNKNodeView::visibleViewRect() const
{
    return boundsRect().adjusted(kVKTNetworkNodeViewInset, kVKTNetworkNodeViewInset,
                                 -kVKTNetworkNodeViewInset, -kVKTNetworkNodeViewInset);
}

QRectF VKTNKNodeView::pathRect() const
{
    return boundsRect().adjusted(pathInset, pathInset, -pathInset, -pathInset);
}

QRectF VKTNKNodeView::contentRect() const
{
    QRectF rect = boundsRect().adjusted(contentInset, contentInset, -contentInset, -contentInset);
    // Shape 1 carries a bar 7 points wide along its left side, so its content starts further in.
    if (m_shape == 1)
        rect.adjust(kVKTNetworkNodeViewHalfRoundLeftContentInset, 0, 0, 0);
    return rect;
}

QRectF VKTNKNodeView::edgeSourceRect() const
{
    // Covers 0.5 to 8.5 both ways, in the top left corner and clear of the outline, which starts
    // at 10.5.
    return VKTRectWithCenterAndSize(QPointF(4.5, 4.5), QSizeF(8, 8));
}

QSizeF VKTNKNodeView::minimumSize() const
{
    return minimumSizeShowingPreview(m_previewView != nullptr);
}

QSizeF VKTNKNodeView::minimumSizeShowingPreview(bool showsPreview)
{
    // With a line height of 17 this is 80 by 48, or 80 by 158 with a preview.
    return QSizeF(80.0,
                  titleTypographyContext(0).lineHeight() + (showsPreview ? previewRoom : 0) + 31.0);
}

double VKTNKNodeView::currentPreviewHeight() const
{
    if (!m_previewView)
        return 0;
    // Reads the frame of the last layout: a height of 120 gives 130, while 95 gives the minimum of
    // 110.
    return std::max(m_previewFrame.height() + 10.0, previewRoom);
}

QPainterPath VKTNKNodeView::makePath() const
{
    const QRectF r = pathRect();
    const double x = r.left(), y = r.top(), X = r.right(), Y = r.bottom();
    const double w = r.width(), h = r.height();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    auto polygon = [&](std::initializer_list<QPointF> points) {
        auto it = points.begin();
        path.moveTo(*it);
        for (++it; it != points.end(); ++it)
            path.lineTo(*it);
        path.closeSubpath();
    };
    switch (m_shape) {
    case 0:
    case 3:
        return VKTPathCreateWithRoundRect(r, kVKTNetworkNodeViewCornerRadius);
    case 1:
    case 5:
        path.addRect(r);
        return path;
    case 2:
        // Bounds narrower than 21 points leave a negative width here, too small for a cut corner,
        // so the plain rectangle is used. The negated comparison also catches NaN.
        if (!(w > 0) || !(h > 0)) {
            path.addRect(r);
            return path;
        }
        // The top right corner is cut by 11 points.
        polygon({ { x, y }, { X - 11, y }, { X, y + 11 }, { X, Y }, { x, Y } });
        return path;
    case 4:
        if (!(w > 0) || !(h > 0)) {
            path.addRect(r);
            return path;
        }
        // The top left and bottom right corners are cut by 9 points.
        polygon({ { x + 9, y }, { X, y }, { X, Y - 9 }, { X - 9, Y }, { x, Y }, { x, y + 9 } });
        return path;
    case 6:
        if (!(w > 6) || !(h > 6)) {
            path.addRect(r);
            return path;
        }
        // A lid 4 points high starts 3 points above the path rectangle, and the body hangs below
        // it, 2 points narrower on each side: a width of 100 gives a body of 96.
        path.addRect(QRectF(x, y - 3, w, 4));
        path.addPath(VKTPathCreateWithRoundRectCorners(
            VKTRectCornerBottomLeft | VKTRectCornerBottomRight, QRectF(x + 2, y + 1, w - 4, h - 1),
            kVKTNetworkNodeViewCornerRadius));
        return path;
    // Any other shape has an empty outline, so nothing is filled or stroked for it, though its
    // texts are still drawn.
    default:
        return path;
    }
}

const QPainterPath &VKTNKNodeView::path()
{
    if (!m_cachedPath)
        m_cachedPath = makePath();
    return *m_cachedPath;
}

void VKTNKNodeView::updateResizeZoneRects()
{
    const QRectF v = visibleViewRect();
    const double l = v.left(), t = v.top(), r = v.right(), b = v.bottom();
    const double W = v.width(), H = v.height();
    const double half = zoneLength / 2;
    // Clockwise from the top left: even indexes are corners, odd ones sides. Corner squares are
    // centred on the corners of the visible rectangle and each side fills the gap between two of
    // them: if the zone length were 10, a width of 100 would leave 90 for the top side. The index
    // is the zone number that resizingZoneForPoint() returns.
    const std::array<QRectF, 8> zones {
        QRectF(l - half, t - half, zoneLength, zoneLength),
        QRectF(l + half, t - half, W - zoneLength, zoneLength),
        QRectF(r - half, t - half, zoneLength, zoneLength),
        QRectF(r - half, t + half, zoneLength, H - zoneLength),
        QRectF(r - half, b - half, zoneLength, zoneLength),
        QRectF(l + half, b - half, W - zoneLength, zoneLength),
        QRectF(l - half, b - half, zoneLength, zoneLength),
        QRectF(l - half, t + half, zoneLength, H - zoneLength),
    };
    for (size_t i = 0; i < zones.size(); ++i)
        m_resizingZoneRects[i] = VKTRectIntegral(zones[i]);
}

QRectF VKTNKNodeView::rectForResizeZone(qint64 zone) const
{
    // The -1 that resizingZoneForPoint() gives for no zone may be passed in and yields a null
    // rectangle.
    if (zone < 0 || zone >= 8)
        return QRectF();
    return m_resizingZoneRects[size_t(zone)];
}

qint64 VKTNKNodeView::resizingZoneForPoint(const QPointF &point) const
{
    // The first match wins, so where zones overlap the lower number is returned.
    for (qint64 zone = 0; zone < 8; ++zone) {
        if (VKTRectContainsPoint(m_resizingZoneRects[size_t(zone)], point))
            return zone;
    }
    return -1;
}

void VKTNKNodeView::boundsDidChange(const QRectF &)
{
    // The texts wrap at the content width, so a new size makes their frames stale; they are laid
    // out again at the next drawing, while the zones are renewed at once for hit tests.
    m_textFramesValid = false;
    discardPath();
    updateResizeZoneRects();
}

void VKTNKNodeView::updateTextLeading()
{
    // The title is typeset anew only when its indent changed (setTitle() renews it otherwise).
    const double indent = titleIndent(m_iconWidth, m_prefixWidth);
    // An icon of 16 and a prefix of 20 give an indent of 16 + 3 + 20 + 3 = 42.
    if (indent == m_titleTypographyContext.firstLineIndent()
        && m_titleTextStorage.attributedString().string == m_title)
        return;
    m_titleTypographyContext = titleTypographyContext(indent);
    m_titleTextStorage.setCurrentContext(m_titleTypographyContext);
    m_titleTextStorage.setString(m_title.isNull() ? QStringLiteral("") : m_title);
}

void VKTNKNodeView::updateTextFrames()
{
    DQFramesetter &framesetter = DQFramesetter::defaultFramesetter();
    const QRectF content = contentRect();
    const QSizeF prefix
        = framesetter.sizeForTextStorage(m_prefixTextStorage, content.size(), nullptr);
    const double prefixWidth = std::ceil(prefix.width());
    m_prefixFrame = QRectF(content.x() + m_iconWidth + 3, content.y(), prefixWidth,
                           std::ceil(prefix.height()));
    m_prefixWidth = prefixWidth;

    double titleArea = content.height();
    // A preview takes its 110 points before the title does, but the title keeps at least one line:
    // a content height of 150 leaves it 40, and one of 115 leaves it a line height.
    if (m_previewView)
        titleArea = std::max(content.height() - previewRoom, m_titleTypographyContext.lineHeight());
    const double titleHeight = std::ceil(
        framesetter
            .sizeForTextStorage(m_titleTextStorage, QSizeF(content.width(), titleArea), nullptr)
            .height());
    m_titleFrame = QRectF(content.x(), content.y(), content.width(), titleHeight);
    QRectF rest(content.x(), content.y() + titleHeight + kVKTNetworkNodeViewContentInset,
                content.width(), content.height() - titleHeight);

    if (m_showsComment) {
        double commentHeight = commentHeightForCommentContentWidth(m_comment, content.width(),
                                                                   m_previewView != nullptr);
        // The comment sits at the bottom and is what shrinks when space runs out, down to 0, so
        // that the preview keeps its room. Without a preview, a comment of 60 in a rest of 40 gets
        // 40.
        const double room
            = rest.height() - (m_previewView ? previewRoom + kVKTNetworkNodeViewSubviewMargin : 0);
        commentHeight = std::min(commentHeight, std::max(0.0, room));
        m_commentFrame
            = QRectF(content.x(), rest.bottom() - commentHeight, content.width(), commentHeight);
    } else {
        m_commentFrame = QRectF();
    }

    QRectF region;
    if (m_previewView) {
        region = rest;
        // With a comment, the preview gets what lies between title and comment, less a margin.
        if (m_showsComment)
            region.setHeight(m_commentFrame.y() - rest.y() - kVKTNetworkNodeViewSubviewMargin);
    }
    // Widened by the content inset on both sides. Without a preview the region is null, so the
    // frame has no height.
    m_previewFrame
        = QRectF(std::ceil(finiteOrZero(region.x()) - kVKTNetworkNodeViewContentInset),
                 finiteOrZero(region.y()),
                 std::ceil(finiteOrZero(region.width()) + 2 * kVKTNetworkNodeViewContentInset),
                 finiteOrZero(region.height()));
    if (m_previewContainerView) {
        // Child widgets are placed in widget coordinates, which differ from the node's points on a
        // magnified canvas; the aligned rectangle is the smallest whole-number one that holds the
        // mapped frame.
        m_previewContainerView->setGeometry(
            boundsTransform().mapRect(m_previewFrame).toAlignedRect());
        if (m_previewView)
            m_previewView->setGeometry(m_previewContainerView->rect());
    }
    updateTextLeading();
    m_textFramesValid = true;
}

// Returns the height the node should gain or lose and leaves the resizing to the caller; asking
// for the present state returns 0. It measures against the frames of the last layout, which is why
// they are read before being marked stale.
double VKTNKNodeView::showComment(bool show)
{
    double change = 0;
    if (show == m_showsComment)
        return 0;
    const double contentWidth = contentRect().width();
    if (show)
        change
            = (titleHeightForPrefixContentWidth(m_titlePrefix, m_title, contentWidth, m_iconWidth)
               - m_titleFrame.height())
            + commentHeightForCommentContentWidth(m_comment, contentWidth,
                                                  m_previewView != nullptr);
    else
        change = -m_commentFrame.height() - (m_previewView ? kVKTNetworkNodeViewSubviewMargin : 0);
    m_showsComment = show;
    m_textFramesValid = false;
    return change;
}

void VKTNKNodeView::setPreviewView(QWidget *view)
{
    if (view == m_previewView)
        return;
    // A widget deletes its children, so the previous preview goes too if it is still inside this
    // container.
    delete m_previewContainerView;
    auto *container = new QWidget(this);
    // A provisional geometry, replaced by updateTextFrames() below when there is a view. For a
    // null view the container is made as well but not shown.
    container->setGeometry(m_shape == 1 ? QRect(4, 0, 96, 100) : QRect(0, 0, 100, 100));
    m_previewContainerView = container;
    m_previewView = view;
    m_textFramesValid = false;
    if (view) {
        view->setParent(container);
        view->setGeometry(container->rect());
        view->show();
        container->show();
        updateTextFrames();
        update();
    }
}

// Like showComment(), returns a height change for the caller to apply. Replacing one preview by
// another returns 0, since the room is already there.
double VKTNKNodeView::showPreviewView(QWidget *view)
{
    if (view && view == m_previewView)
        return 0;
    double change = 0;
    // Worked out before setPreviewView(), which lays the node out again and overwrites
    // m_titleFrame. With the title fully shown and no comment, the first preview returns 110.
    if (view && !m_previewView)
        change = (titleHeightForPrefixContentWidth(m_titlePrefix, m_title, contentRect().width(),
                                                   m_iconWidth)
                  - m_titleFrame.height())
            + previewRoom + (m_showsComment ? kVKTNetworkNodeViewSubviewMargin : 0);
    else if (!view)
        change = -m_previewFrame.height() - (m_showsComment ? kVKTNetworkNodeViewSubviewMargin : 0);
    setPreviewView(view);
    return change;
}

void VKTNKNodeView::updateFrameFromLayoutAttributesAnimated(bool)
{
    const QRectF target
        = m_layoutAttributes ? m_layoutAttributes->integralFrame() : QRectF(0, 0, 0, 0);
    const QRectF current = frame().toQRectF();
    if (target == current)
        return;
    // A mere move keeps the outline, the zones and the text frames, all of which are in the view's
    // own coordinates.
    if (target.size() == current.size()) {
        setFrameOrigin(Platform::Point(target.topLeft()));
        return;
    }
    setFrame(Platform::Rect(target));
    discardPath();
    updateResizeZoneRects();
}

QFont VKTNKNodeView::titleFont() const
{
    return m_titleTypographyContext.font().qFont();
}

bool VKTNKNodeView::titleContainsPoint(const QPointF &point) const
{
    // The frame is that of the last layout, so a title changed since then is tested against its
    // earlier place.
    return VKTRectContainsPoint(m_titleFrame, point);
}

bool VKTNKNodeView::edgeSourceContainsPoint(const QPointF &point) const
{
    return VKTRectContainsPoint(edgeSourceRect(), point);
}

void VKTNKNodeView::interactionBeganAtPoint(const QPointF &point, QInputEvent *event)
{
    VKTNKView::interactionBeganAtPoint(point, event);
    m_wasInLiveResize = false;
}

void VKTNKNodeView::drawSimply(QPainter &painter, const QPainterPath &outline, bool selected,
                               const QColor &background, const QColor &foreground)
{
    if (selected)
        fillSelectionHalo(painter, outline);
    QColor fill = background;
    // The painter's opacity already holds the background's alpha; leaving it in the colour would
    // apply it twice, turning 0.5 into 0.25.
    fill.setAlphaF(1.0);
    painter.fillPath(outline, fill);
    const QRectF pr = pathRect();
    if (m_shape == 1)
        painter.fillRect(QRectF(pr.x(), pr.y(), 7.0, pr.height()), foreground);
    painter.strokePath(outline, QPen(foreground, kVKTNetworkNodeViewStrokeWidth));
}

void VKTNKNodeView::drawRect(QPainter &painter, const Platform::Rect &)
{
    const QPainterPath &outline = path();
    const bool selected = m_layoutAttributes && m_layoutAttributes->isSelected();
    const QColor background = m_layoutAttributes && m_layoutAttributes->backgroundColor().isValid()
        ? m_layoutAttributes->backgroundColor()
        : VKTInterfaceColor::white();
    const QColor foreground = m_layoutAttributes && m_layoutAttributes->foregroundColor().isValid()
        ? m_layoutAttributes->foregroundColor()
        : VKTInterfaceColor::black();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The view's opacity is its background's alpha: texts included.
    painter.setOpacity(background.alphaF());

    // The layout of the texts, when something changed since the last one (hit tests read it).
    if (!m_textFramesValid)
        updateTextFrames();
    // The 14-point title at a device scale of 0.2 comes to 2.8 and is skipped; at 0.25 it is 3.5
    // and drawn. The test follows the layout, so hit tests have current frames even for a node
    // drawn this small.
    if (VKTNKEdgePainter::deviceScaleOfPainter(painter)
            * m_titleTypographyContext.font().pointSize()
        < smallestLegibleText) {
        drawSimply(painter, outline, selected, background, foreground);
        return;
    }

    // The shadow, inside the inset.
    painter.save();
    painter.translate(0, 2);
    painter.fillPath(outline, QColor::fromRgbF(0, 0, 0, 0.1f));
    painter.restore();

    painter.save();
    // The halo comes before the clip, which would cut off its outer half.
    if (selected)
        fillSelectionHalo(painter, outline);
    painter.setClipPath(outline);
    const QRectF box = boundsRect();
    // The gradient runs over the full bounds, so the outline shows it from 10.5 points in.
    QLinearGradient gradient(QPointF(box.center().x(), box.top()),
                             QPointF(box.center().x(), box.bottom()));
    gradient.setStops(VKTInterfaceColor::gradientStopsWithColor(background));
    painter.fillRect(boundsRect(), gradient);
    painter.restore();

    const QRectF pr = pathRect();
    if (m_shape == 1)
        painter.fillRect(QRectF(pr.x(), pr.y(), 7.0, pr.height()), foreground);
    // Stroked after the clip is gone, so that the line keeps its full width on both sides of the
    // outline.
    painter.strokePath(outline, QPen(foreground, kVKTNetworkNodeViewStrokeWidth));

    if (m_previewContainerView) {
        // With a comment below it the preview needs no mask. Otherwise it is cut to the node's
        // outline, mapped to widget coordinates and then shifted by the container's position,
        // because a mask is given in the container's own coordinates.
        if (m_showsComment)
            m_previewContainerView->clearMask();
        else
            m_previewContainerView->setMask(boundsTransform()
                                                .map(outline)
                                                .translated(-m_previewContainerView->pos())
                                                .toFillPolygon()
                                                .toPolygon());
    }

    // The handle for dragging out an edge is painted only on a selected node;
    // edgeSourceContainsPoint() does not look at the selection itself.
    if (selected) {
        QPainterPath circle;
        circle.addEllipse(edgeSourceRect());
        painter.fillPath(circle, background);
        painter.strokePath(circle, QPen(foreground, 1.0));
    }

    DQFramesetter &framesetter = DQFramesetter::defaultFramesetter();
    framesetter.drawTextStorage(m_prefixTextStorage, &painter, 0, m_prefixFrame);
    framesetter.drawTextStorage(m_titleTextStorage, &painter, 0, m_titleFrame);
    if (!m_comment.isEmpty())
        framesetter.drawTextStorage(m_commentTextStorage, &painter, 0, m_commentFrame);

    if (!m_icon.isNull()) {
        painter.save();
        // setOpacity() replaces the current value, so it is multiplied in: a node at 0.5 shows its
        // icon at 0.3.
        painter.setOpacity(painter.opacity() * 0.6);
        painter.drawImage(QPointF(contentRect().x() - 1.0, 15.0), m_icon);
        painter.restore();
    }
}
