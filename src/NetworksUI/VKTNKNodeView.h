#pragma once

#include "Networks/DQCoreText/DQTextStorage.h"
#include "Networks/VKTNKNodeViewMeasures.h"
#include "NetworksUI/VKTNKView.h"

#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QUuid>

#include <array>
#include <memory>
#include <optional>

class VKTNKNodeLayoutAttributes;

// The node view's measures, in points.
inline constexpr double kVKTNetworkNodeViewStrokeWidth = 1.0;
inline constexpr double kVKTNetworkNodeViewContentInset = 6.0;
inline constexpr double kVKTNetworkNodeViewSubviewMargin = 4.0;
inline constexpr double kVKTNetworkNodeViewMinimumWidth = 60.0;
inline constexpr double kVKTNetworkNodeViewResizingTrackingAreaLength = 6.0;
inline constexpr double kVKTNetworkNodeViewEdgeSourceDiameter = 9.0;
inline constexpr double kVKTNetworkNodeViewMinPreviewHeight = 100.0;
inline constexpr double kVKTNetworkNodeViewInnerPadding = 5.0;
inline constexpr double kVKTNetworkNodeViewHalfRoundLeftContentInset = 4.0;
inline constexpr double kVKTNetworkNodeViewCornerRadius = 3.0;

/*!
    \brief One node of a network on the canvas: an outline in the shape of its entity's kind
    (0 rounded rectangle, 1 rectangle with a colour bar, 2 cut top-right corner, 3 rounded, 4 cut
    top-left and bottom-right corners, 5 rectangle, 6 tab-topped body), a gradient in the node's
    background colour, a frame line in its foreground colour, the icon, prefix, title, comment and
    a hosted preview, laid out from its own size; a halo and an edge-source circle when selected;
    eight resizing zones along its outline.

    It decides nothing about selection, moves or resizes: it reports the pointer through its base
    and the controller acts. Its sizing rules are those of VKTNKNodeViewMeasures, which the node
    actions share. The layer shadow of the platform is painted inside the 10-point inset (offset
    (0, 2), opacity 0.1), no widget effect. Drawn so small that its title would be under 3
    device pixels high (a network zoomed far out), a node shows its outline filled flat in its
    background colour, its frame line, colour bar and selection halo, no shadow, texts or icon.

    \note Main thread only.
*/
class VKTNKNodeView : public VKTNKView, public VKTNKNodeViewMeasures
{
    Q_OBJECT

public:
    explicit VKTNKNodeView(const Platform::Rect &frame = {}, qint64 shape = 0,
                           QWidget *parent = nullptr);
    ~VKTNKNodeView() override;

    qint64 shape() const { return m_shape; }
    const QUuid &UUID() const { return m_UUID; }
    void setUUID(const QUuid &uuid) { m_UUID = uuid; }
    const std::shared_ptr<VKTNKNodeLayoutAttributes> &layoutAttributes() const
    {
        return m_layoutAttributes;
    }
    void setLayoutAttributes(const std::shared_ptr<VKTNKNodeLayoutAttributes> &attributes);

    const QString &title() const { return m_title; }
    void setTitle(const QString &title);
    const QString &comment() const { return m_comment; }
    void setComment(const QString &comment);
    const QString &titlePrefix() const { return m_titlePrefix; }
    void setTitlePrefix(const QString &prefix);
    const QImage &icon() const { return m_icon; }
    void setIcon(const QImage &icon);
    bool showsComment() const { return m_showsComment; }
    void setShowsComment(bool shows)
    {
        m_showsComment = shows;
        m_textFramesValid = false;
    }
    // Sets the flag and answers how much taller the node must become (its owner resizes it).
    double showComment(bool show);
    QWidget *previewView() const { return m_previewView; }
    void setPreviewView(QWidget *view);
    // Replaces the preview and answers how much taller the node must become.
    double showPreviewView(QWidget *view);
    QWidget *previewContainerView() const { return m_previewContainerView; }

    double iconWidth() const { return m_iconWidth; }
    double prefixWidth() const { return m_prefixWidth; }
    QRectF titleFrame() const { return m_titleFrame; }
    QRectF prefixFrame() const { return m_prefixFrame; }
    QRectF commentFrame() const { return m_commentFrame; }
    QRectF previewFrame() const { return m_previewFrame; }
    bool wasInLiveResize() const { return m_wasInLiveResize; }
    void viewWillBeginLiveResize() { m_wasInLiveResize = false; }
    void viewDidEndLiveResize() { m_wasInLiveResize = true; }

    QRectF boundsRect() const;
    QRectF visibleViewRect() const;
    QRectF pathRect() const;
    QRectF contentRect() const;
    QRectF edgeSourceRect() const;

    // Width 80; the title's line height, 110 with a preview, and 31 high.
    QSizeF minimumSize() const;
    // The same for any node view: with or without a preview.
    static QSizeF minimumSizeShowingPreview(bool showsPreview);
    double minimumPreviewHeight() const { return 110.0; }
    double currentPreviewHeight() const;

    const QPainterPath &path();
    void discardPath() { m_cachedPath.reset(); }
    void updateResizeZoneRects();
    QRectF rectForResizeZone(qint64 zone) const;
    // The first zone (0 to 7) whose rectangle holds the point (view coordinates); -1 for none.
    qint64 resizingZoneForPoint(const QPointF &point) const;

    void updateTextLeading();
    void updateTextFrames();
    // Moves and sizes the view to its attributes' integral frame.
    void updateFrameFromLayoutAttributesAnimated(bool animated);

    QFont titleFont() const;
    bool titleContainsPoint(const QPointF &point) const;
    bool edgeSourceContainsPoint(const QPointF &point) const;

    void interactionBeganAtPoint(const QPointF &point, QInputEvent *event) override;

    DQTextStorage &titleTextStorage() { return m_titleTextStorage; }
    DQTextStorage &prefixTextStorage() { return m_prefixTextStorage; }
    DQTextStorage &commentTextStorage() { return m_commentTextStorage; }

protected:
    void boundsDidChange(const QRectF &bounds) override;
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    QPainterPath makePath() const;
    // A node too small for its texts to be read: its outline, colours and selection only.
    void drawSimply(QPainter &painter, const QPainterPath &outline, bool selected,
                    const QColor &background, const QColor &foreground);

    qint64 m_shape = 0;
    std::optional<QPainterPath> m_cachedPath;
    std::array<QRectF, 8> m_resizingZoneRects;
    bool m_showsComment = false;
    bool m_wasInLiveResize = false;
    bool m_textFramesValid = false;
    QUuid m_UUID;
    std::shared_ptr<VKTNKNodeLayoutAttributes> m_layoutAttributes;
    QString m_titlePrefix;
    QString m_title;
    QString m_comment;
    QImage m_icon;
    QPointer<QWidget> m_previewView;
    DQTypographyContext m_titleTypographyContext;
    DQTypographyContext m_prefixTypographyContext;
    DQTypographyContext m_commentTypographyContext;
    DQTextStorage m_titleTextStorage;
    DQTextStorage m_prefixTextStorage;
    DQTextStorage m_commentTextStorage;
    double m_iconWidth = 0;
    double m_prefixWidth = 0;
    QPointer<QWidget> m_previewContainerView;
    QRectF m_titleFrame;
    QRectF m_prefixFrame;
    QRectF m_commentFrame;
    QRectF m_previewFrame;
};
