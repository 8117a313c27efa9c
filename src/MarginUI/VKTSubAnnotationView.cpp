/*
 * Draws one small margin label: a coloured shape with an optional icon and a one-line title,
 * standing either for an entity association or for a single managed object, but not for both at
 * once. The setters store what is shown and how, then refresh the values derived from it: result
 * type, title, tool tip and colours. Painting uses those stored values and works out only the
 * outline afresh, while the laid-out title is kept until the title changes. The static functions
 * build and measure titles without a view, so a caller can learn the width a label wants before
 * making one. They share caches that last as long as the process and belong to the main thread.
 */
#include "MarginUI/VKTSubAnnotationView.h"

#include "Common/NSAttributedString+VKTAdditions.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Views/WZVerticalCenteredTextFieldCell.h"
#include "MarginUI/VKTMarginColor_p.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTEntityAssociation.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/AttributedTextDocument.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/ParagraphStyle.h"
#include "Presentation/VKTDirectedLink+VKTView.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTEntityIcons.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextDocument>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Left free on both sides of the title, so a label 100 wide has 90 for its text.
constexpr double textInset = 5.0;
// Width set aside for the icon and the space after it when a name is shortened. It is a fixed
// figure, not measured from the image.
constexpr double iconAllowance = 16.0;

// Names use the normal attributes; relation names and number prefixes use the dimmed ones. The
// plain font is kept beside them because widthOfText() has to measure in the font the titles are
// set in.
struct TitleAttributes
{
    Platform::TextAttributes normal;
    Platform::TextAttributes dimmed;
    QFont font;
};

// Built on first use and then shared by all titles.
const TitleAttributes &titleAttributes()
{
    static const TitleAttributes attributes = [] {
        TitleAttributes made;
        const Platform::Font font
            = VKTEntityView::controlContentFont(VKTEntityView::ControlSizeSmall);
        made.font = font.toQFont();
        Platform::ParagraphStyle style;
        style.setLineBreakMode(Platform::LineBreakMode::ByTruncatingMiddle);
        made.normal = {
            { Platform::FontAttributeName, QVariant::fromValue(font) },
            { Platform::ForegroundColorAttributeName, VKTInterfaceColor::text() },
            { Platform::ParagraphStyleAttributeName, QVariant::fromValue(style) },
        };
        // Starting from a copy keeps font and paragraph style the same, so dimmed and normal text
        // of equal wording have the same width and only the colour differs.
        made.dimmed = made.normal;
        QColor dimmed = VKTInterfaceColor::text();
        dimmed.setAlphaF(0.6f);
        made.dimmed.insert(Platform::ForegroundColorAttributeName, dimmed);
        return made;
    }();
    return attributes;
}

double widthOfText(const QString &text)
{
    return QFontMetricsF(titleAttributes().font).horizontalAdvance(text);
}

// A null object or one that is not an entity gives the unknown type, because dynamic_cast yields
// null for both; callers need no check of their own.
VKTEntityType entityTypeOf(const Platform::ManagedObject *object)
{
    const auto *entity = dynamic_cast<const VKTEntity *>(object);
    return entity ? entity->entityType() : VKTEntityTypeUnknown;
}

// The kind of item a group holds, or 0 for null and for anything that is not a group.
quint64 itemEntityTypeOf(const Platform::ManagedObject *object)
{
    const auto *group = dynamic_cast<const VKTEntityGroup *>(object);
    return group ? group->itemEntityTypeValue() : 0;
}

// The margin icon of \a object's kind, in its commented variant when it has a comment; none
// for other kinds.
QImage marginIcon(const Platform::ManagedObject *object, bool groupsAndNetworks)
{
    const auto *entity = dynamic_cast<const VKTEntity *>(object);
    if (!entity)
        return {};
    QString kind;
    switch (entity->entityType()) {
    case VKTEntityTypeQuotation:
        kind = u"Hyperlink"_s;
        break;
    case VKTEntityTypeTag:
        kind = u"Code"_s;
        break;
    case VKTEntityTypeMemo:
        kind = u"Memo"_s;
        break;
    case VKTEntityTypeGroup:
        // Link titles pass false here and so show no icon for groups and networks; titles of
        // single entities pass true.
        if (!groupsAndNetworks)
            return {};
        if (itemEntityTypeOf(entity) == VKTEntityTypeTag)
            kind = u"CodeGroup"_s;
        else if (itemEntityTypeOf(entity) == VKTEntityTypeMemo)
            kind = u"MemoGroup"_s;
        else
            return {};
        break;
    case VKTEntityTypeNetwork:
        if (!groupsAndNetworks)
            return {};
        kind = u"NetworkView"_s;
        break;
    default:
        return {};
    }
    // The image name is put together from parts: a quotation with a comment gives
    // VKTNewIcon_Margin_Hyperlink_Commented. Renaming a kind above therefore means renaming its
    // image too.
    QString name = u"VKTNewIcon_Margin_"_s + kind;
    if (entity->currentComment())
        name += u"_Commented"_s;
    return VKTEntityIcons::namedIcon(name);
}

// The icon piece (attachment at baseline −2 and one plain space) and its allowance.
double appendIcon(Platform::AttributedString &pieces, const QImage &icon)
{
    // Without an icon nothing is appended, not even the space, and the allowance is 0, so the name
    // keeps the full width.
    if (icon.isNull())
        return 0;
    Platform::AttributedString attachment = VKTEntityView::attributedStringWithImage(icon);
    attachment.addAttribute(Platform::BaselineOffsetAttributeName, -2.0,
                            Platform::Range(0, attachment.length()));
    pieces.append(attachment);
    pieces.append(Platform::AttributedString(u" "_s));
    return iconAllowance;
}

} // namespace

const Platform::ObjectClass &VKTSubAnnotationView::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTSubAnnotationView>(u"VKTSubAnnotationView"_s).build();
    return info;
}

VKTSubAnnotationView::VKTSubAnnotationView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
    , m_cell(std::make_unique<WZVerticalCenteredTextFieldCell>())
{
    m_cell->setBordered(false);
    m_cell->setBackgroundStyle(Platform::CellBackgroundStyleNormal);
    m_cell->setUsesSingleLineMode(true);
    m_cell->setLineBreakMode(Platform::LineBreakMode::ByClipping);
    m_cell->setWraps(false);
    m_cell->setControlSize(Platform::ControlSize::Small);
    m_cell->setFont(titleAttributes().font);
}

VKTSubAnnotationView::~VKTSubAnnotationView() = default;

// Passing an association equal to the stored one does nothing: the view keeps the object it
// already has, even if the new pointer is a different one. To change from an entity to an
// association, call setEntity(nullptr) first, since the assertion allows only one of them to be
// set.
void VKTSubAnnotationView::setEntityAssociation(std::shared_ptr<VKTEntityAssociation> association)
{
    const bool same = m_association == association
        || (m_association && association && m_association->isEqual(*association));
    if (same)
        return;
    TAVREL_ASSERT(!association || !m_entity, u"Only entityAssociation or entity is allowed."_s);
    m_association = std::move(association);
    update();
}

Platform::ManagedObject *VKTSubAnnotationView::entity() const
{
    return m_entity.get();
}

// The mirror of setEntityAssociation(), but compared by identity alone. The association has to be
// cleared before an entity is set; passing null is accepted at any time.
void VKTSubAnnotationView::setEntity(Platform::ManagedObject *entity)
{
    if (m_entity.get() == entity)
        return;
    TAVREL_ASSERT(!entity || !m_association, u"Only entityAssociation or entity is allowed."_s);
    m_entity = entity;
    update();
}

void VKTSubAnnotationView::setShowIcon(bool showIcon)
{
    if (m_showIcon == showIcon)
        return;
    m_showIcon = showIcon;
    // The icon affects the title only, through its own width and the room left for a name; shape,
    // colours and tool tip do not depend on it.
    updateTitle();
}

// Selection changes title and colours but neither the result type nor the tool tip, so the full
// update() is not needed.
void VKTSubAnnotationView::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    updateTitle();
    updateColors();
    setNeedsDisplay();
}

void VKTSubAnnotationView::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    updateTitle();
    updateColors();
    setNeedsDisplay();
}

// The association decides whenever there is one: if its target is null the result is null, with no
// fallback to the single entity.
Platform::ManagedObject *VKTSubAnnotationView::shownEntity() const
{
    if (m_association)
        return m_association->target();
    return m_entity.get();
}

namespace {

// A measured title: equal titles (the same text with the same attributes) have equal widths.
struct MeasuredTitle
{
    Platform::AttributedString title;
    bool operator==(const MeasuredTitle &other) const { return title == other.title; }
};

// Only the text is hashed. That agrees with the equality above, since equal titles have equal
// text; titles that differ in attributes alone land on the same hash and are told apart by the
// comparison.
size_t qHash(const MeasuredTitle &key, size_t seed) noexcept
{
    return qHash(key.title.string(), seed);
}

// What text widths depend on besides the title: the default font and the screen's resolution.
QString measuringEnvironment()
{
    // With no screen the resolution counts as 0, so the string changes once a screen appears, and
    // widths measured before that are dropped.
    const QScreen *screen = QGuiApplication::primaryScreen();
    return QGuiApplication::font().key() + u'/'
        + QString::number(screen ? screen->logicalDotsPerInchY() : 0.0);
}

} // namespace

// Returns the width of the title laid out on one line, from the store when the same title was
// measured before.
double VKTSubAnnotationView::widthOfTitle(const Platform::AttributedString &title)
{
    // Main thread only. The labels of one code, memo or group share their title, so each title
    // is laid out once (a text layout is most of the cost of measuring a margin's labels) while
    // the fonts and the screen stay as they are; the store is bounded.
    static QHash<MeasuredTitle, double> widths;
    static QString environment;
    constexpr qsizetype MaximumTitles = 20000;
    // The check comes before the lookup, so no width from an older font or resolution is returned.
    // A full store is emptied as a whole rather than entry by entry: the call after the 20000th
    // title starts again from nothing, even if its own title was stored.
    if (QString now = measuringEnvironment();
        now != environment || widths.size() >= MaximumTitles) {
        widths.clear();
        environment = std::move(now);
    }
    MeasuredTitle key { title };
    if (const auto found = widths.constFind(key); found != widths.cend())
        return found.value();
    // One document serves every measurement: making one per title cost most of the time.
    static QTextDocument *document = [] {
        auto *made = new QTextDocument;
        // The content is replaced at each measurement; with undo on, the document would record
        // those replacements.
        made->setUndoRedoEnabled(false);
        return made;
    }();
    Platform::setAttributedString(*document, title);
    // Qt's default margin of 4 on each side would be counted in the ideal width and add 8 to it.
    document->setDocumentMargin(0);
    const double width = document->idealWidth();
    widths.insert(std::move(key), width);
    return width;
}

// The width a label's title needs when nothing is shortened, without the insets that textRect()
// takes off. Links are tried first because their titles also carry a prefix and perhaps a relation
// name. A null association, or a plain one without a target, needs 0.
double VKTSubAnnotationView::widthWithEntityAssociation(const VKTEntityAssociation *association,
                                                        bool showIcon)
{
    if (!association)
        return 0;
    if (const auto *link = dynamic_cast<const VKTDirectedLink *>(association))
        return widthOfTitle(attributedTitleOfDirectedLink(*link, std::numeric_limits<double>::max(),
                                                          false, showIcon));
    if (const Platform::ManagedObject *target = association->target())
        return widthOfTitle(attributedTitleOfEntity(target, showIcon));
    return 0;
}

// Joins icon, number prefix, name and relation name into the title of a link. The relation takes
// part only for links between two codes or two quotations. With truncate off the width has no
// effect, which is how widthWithEntityAssociation() gets the full length.
Platform::AttributedString
VKTSubAnnotationView::attributedTitleOfDirectedLink(const VKTDirectedLink &link, double width,
                                                    bool truncate, bool showIcon)
{
    const TitleAttributes &attributes = titleAttributes();
    const VKTLinkType linkType = link.linkType();
    const Platform::ManagedObject *target = link.target();
    const auto *quotation = dynamic_cast<const VKTQuotation *>(target);
    const auto *entity = dynamic_cast<const VKTEntity *>(target);
    // Quotations go by their display name, other entities by their name; a target that is neither
    // leaves the name empty.
    QString name = quotation ? quotation->displayName() : (entity ? entity->name() : QString());
    const QString prefix = VKTDirectedLinkView::numberPrefix(target);
    // Written as a negated comparison so that NaN also becomes 0; a test for width < 0 would let
    // it through.
    if (!(width >= 0))
        width = 0;

    Platform::AttributedString icon;
    const double allowance = showIcon ? appendIcon(icon, marginIcon(target, false)) : 0;
    const Platform::AttributedString prefixPiece = prefix.isEmpty()
        ? Platform::AttributedString()
        : Platform::AttributedString(prefix, attributes.dimmed);
    const bool related = linkType == VKTLinkTypeTagTag || linkType == VKTLinkTypeQuotationQuotation;
    Platform::AttributedString space;
    Platform::AttributedString relation;
    if (related) {
        const auto *relationEntity = dynamic_cast<const VKTEntity *>(link.relation());
        space = Platform::AttributedString(u" "_s, attributes.normal);
        relation = Platform::AttributedString(relationEntity ? relationEntity->name() : QString(),
                                              attributes.dimmed);
        // Only the name is shortened; relation and prefix stay whole and their widths are taken
        // off first. With a width of 100, an icon, a relation of 30, a space of 3 and a prefix of
        // 10, the name gets 100 - 16 - (30 + 3 + 2) - 10 = 39.
        if (truncate)
            name = VKTAdditions::vkt_stringByTruncatingForWidth(
                name,
                width - allowance
                    - (widthOfText(relation.string()) + widthOfText(space.string()) + 2.0)
                    - widthOfText(prefixPiece.string()),
                widthOfText);
    } else if (truncate) {
        name = VKTAdditions::vkt_stringByTruncatingForWidth(name, width - allowance, widthOfText);
    }
    const Platform::AttributedString namePiece(name, attributes.normal);

    Platform::AttributedString title = icon;
    // The order of the words shows the direction. For a relation "explains" and a target "Fear", a
    // forward link reads "explains Fear" and a backward one "Fear explains".
    if (related && link.forwardDirection()) {
        title.append(relation);
        title.append(space);
        if (linkType == VKTLinkTypeQuotationQuotation)
            title.append(prefixPiece);
        title.append(namePiece);
    } else if (related) {
        title.append(prefixPiece);
        title.append(namePiece);
        title.append(space);
        title.append(relation);
    } else {
        title.append(prefixPiece);
        title.append(namePiece);
    }
    return title;
}

// The title is not fitted to a width here, which is why the allowance from appendIcon() goes
// unused; what does not fit is cut off by the clip in drawRect(). An object that is not an entity
// gives an empty title.
Platform::AttributedString
VKTSubAnnotationView::attributedTitleOfEntity(const Platform::ManagedObject *entity, bool showIcon)
{
    Platform::AttributedString title;
    if (showIcon)
        appendIcon(title, marginIcon(entity, true));
    if (const auto *viewed = dynamic_cast<const VKTEntity *>(entity))
        title.append(Platform::AttributedString(VKTEntityView::titleForEntity(viewed),
                                                titleAttributes().normal));
    return title;
}

// For bounds of 100 by 16 at the origin this is x 5, y 1, 90 wide and 15 high. At a view width of
// 10 or less the result has no positive width, which updateTitle() checks for.
Platform::Rect VKTSubAnnotationView::textRect() const
{
    const Platform::Rect b = bounds();
    return Platform::Rect(b.minX() + textInset, b.minY() + 1.0, b.width() - 2 * textInset,
                          b.height() - 1.0);
}

// Derives everything again after the shown object changes. Within this class the name hides
// QWidget::update(), so a mere repaint is requested with setNeedsDisplay() instead.
void VKTSubAnnotationView::update()
{
    if (const auto *link = dynamic_cast<const VKTDirectedLink *>(m_association.get())) {
        // A link is recorded by its link type, whatever its target is. Other associations fall to
        // the branch below and are recorded by the kind of their target, just like a single
        // entity.
        m_resultType = VKTResultTypeMake(VKTEntityTypeLink, 0, link->linkType(), 0);
    } else if (const Platform::ManagedObject *shown = shownEntity()) {
        const VKTEntityType type = entityTypeOf(shown);
        m_resultType = VKTResultTypeMake(
            type, type == VKTEntityTypeGroup ? itemEntityTypeOf(shown) : 0, 0, 0);
    } else {
        m_resultType = VKTResultTypeUnknown;
    }
    updateTitle();
    updateToolTip();
    updateColors();
}

void VKTSubAnnotationView::updateTitle()
{
    const Platform::Rect text = textRect();
    // Without room for text the previous title stays as it is; resizeEvent() calls here again once
    // the view has a width.
    if (!(text.width() > 0))
        return;
    std::optional<Platform::AttributedString> title;
    if (const auto *link = dynamic_cast<const VKTDirectedLink *>(m_association.get()))
        title = attributedTitleOfDirectedLink(*link, text.width(), true, m_showIcon);
    else if (const Platform::ManagedObject *shown = shownEntity())
        title = attributedTitleOfEntity(shown, m_showIcon);
    // Recoloured before the comparison below, so a title that differs in colour alone also
    // replaces the stored one.
    if (title && (m_selected || m_highlighted))
        title = VKTAdditions::vkt_attributedStringByChangingTextColorForSelection(*title, true);
    if (title != m_title) {
        m_title = std::move(title);
        // Has to go together with the title: drawRect() lays the title out only when there is no
        // document, and would otherwise go on painting the old one.
        m_titleDocument.reset();
        setNeedsDisplay();
    }
}

// The text does not depend on width, icon or selection, so only update() calls this.
void VKTSubAnnotationView::updateToolTip()
{
    QString toolTip;
    if (const auto *link = dynamic_cast<const VKTDirectedLink *>(m_association.get()))
        toolTip = VKTDirectedLinkView::titleWithCreatingUser(*link);
    else if (const auto *shown = dynamic_cast<const VKTEntity *>(shownEntity()))
        toolTip = VKTEntityView::titleForEntity(shown);
    if (toolTip != m_toolTip) {
        m_toolTip = toolTip;
        setToolTip(toolTip);
    }
}

// Links between two quotations or two codes take the colour of their relation, other links that of
// the code they point to, and a code shown by itself its own. White stands in wherever no valid
// colour is found, so a code-to-code link without a relation is white even if its target is
// coloured.
QColor VKTSubAnnotationView::baseColor() const
{
    const VKTColor *color = nullptr;
    if (const auto *link = dynamic_cast<const VKTDirectedLink *>(m_association.get())) {
        const VKTLinkType type = link->linkType();
        if (type == VKTLinkTypeQuotationQuotation || type == VKTLinkTypeTagTag) {
            if (const auto *relation = dynamic_cast<const VKTRelation *>(link->relation()))
                color = relation->color();
        } else if (const auto *code = dynamic_cast<const VKTTag *>(link->target())) {
            color = code->color();
        }
    } else if (const auto *code = dynamic_cast<const VKTTag *>(shownEntity())) {
        color = code->color();
    }
    const QColor foreground = color ? color->foregroundNSColor() : QColor();
    return foreground.isValid()
        ? foreground
        : VKTInterfaceColor::calibratedRed_1_0_green_1_0_blue_1_0_alpha_1_0();
}

bool VKTSubAnnotationView::isNearWhite(const QColor &color)
{
    if (color.spec() != QColor::Rgb)
        return false;
    // Compared in the colour's own 16-bit components, where 0.95 is stored as this.
    constexpr quint16 level = 62258;
    // Red has to lie above the level, while green and blue may equal it. In 8-bit terms a grey of
    // 243 passes (243 * 257 = 62451) and one of 242 does not (62194).
    const QRgba64 c = color.rgba64();
    return c.red() > level && c.green() >= level && c.blue() >= level;
}

// Selection wins over highlighting. A near-white base gets a fixed grey in both states instead of
// a shade derived from it; in the plain state every base is treated alike. An invalid base counts
// as white.
VKTSubAnnotationView::Colors
VKTSubAnnotationView::colorsForBaseColor(const QColor &base, bool selected, bool highlighted)
{
    const QColor color = base.isValid()
        ? base
        : VKTInterfaceColor::calibratedRed_1_0_green_1_0_blue_1_0_alpha_1_0();
    const bool nearWhite = isNearWhite(color);
    Colors colors;
    if (selected)
        colors.fill = nearWhite ? VKTInterfaceColor::calibratedWhite_0_5_alpha_1_0()
                                : VKTMarginColor::shadow(color, 0.15);
    else if (highlighted)
        colors.fill = nearWhite ? VKTInterfaceColor::calibratedWhite_0_88_alpha_1_0()
                                : VKTMarginColor::highlight(color, 0.2);
    else
        colors.fill = VKTMarginColor::highlight(color, 0.7);
    // On a selected label the stroke equals the fill, so neither the border nor the strip that
    // drawRect() adds for codes stands out.
    colors.stroke = selected ? colors.fill : VKTMarginColor::shadow(colors.fill, 0.2);
    colors.text = selected || highlighted ? VKTInterfaceColor::white() : VKTInterfaceColor::text();
    return colors;
}

void VKTSubAnnotationView::updateColors()
{
    const Colors colors = colorsForBaseColor(baseColor(), m_selected, m_highlighted);
    // Each colour is compared by itself, so a refresh that changes none of them requests no
    // repaint.
    const auto store = [this](QColor &stored, const QColor &color) {
        if (stored == color)
            return;
        stored = color;
        setNeedsDisplay();
    };
    store(m_fillColor, colors.fill);
    store(m_strokeColor, colors.stroke);
    store(m_textColor, colors.text);
}

void VKTSubAnnotationView::viewDidInstall()
{
    WZView::viewDidInstall();
    // Setters called before the view had a width leave it without a title, so the derived values
    // are made again here.
    update();
}

void VKTSubAnnotationView::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    // The width decides how far a link's name is shortened. Titles of single entities come out
    // equal and keep their layout.
    updateTitle();
}

// Builds the shape inside r and reports through gradient, which may be null, where the fill
// darkens: 1 towards the right end, -1 towards the left, 0 for a plain fill. The path stays empty
// when nothing is shown and for kinds without a shape, such as a single code. The y axis points up
// here, so y is the lower edge.
QPainterPath VKTSubAnnotationView::outline(const Platform::Rect &r, int *gradient) const
{
    const double x = r.minX(), y = r.minY(), w = r.width(), h = r.height();
    const double m = y + h / 2;
    if (gradient)
        *gradient = 0;
    QPainterPath path;
    const auto polygon = [&path](std::initializer_list<QPointF> corners) {
        path.addPolygon(QPolygonF(corners));
        path.closeSubpath();
    };
    // The upper edge is shifted 5 to the right of the lower one. For a width of 100 at x 0 and an
    // inset of 4, the lower edge runs from 4 to 91 and the upper one from 9 to 96.
    const auto parallelogram = [&](double inset) {
        polygon({ { x + inset, y },
                  { x + inset + 5, y + h },
                  { x + w - inset, y + h },
                  { x + w - inset - 5, y } });
    };
    const auto rounded = [&] { path.addRoundedRect(r.toQRectF(), 1.5, 1.5); };

    if (const auto *link = dynamic_cast<const VKTDirectedLink *>(m_association.get())) {
        const VKTLinkType type = link->linkType();
        if (type == VKTLinkTypeQuotationQuotation) {
            const auto *relation = dynamic_cast<const VKTRelation *>(link->relation());
            // A symmetric relation has no direction and gets a point at both ends. Without a
            // relation object the link's own direction decides.
            if (relation && relation->symmetricValue()) {
                polygon({ { x + 5, y },
                          { x, m },
                          { x + 5, y + h },
                          { x + w - 5, y + h },
                          { x + w, m },
                          { x + w - 5, y } });
            } else if (link->forwardDirection()) {
                // An arrow to the right, notched at the left end. In a rectangle of 100 by 20 at
                // the origin the notch is at (5, 10) and the tip at (100, 10).
                polygon({ { x, y },
                          { x + 5, m },
                          { x, y + h },
                          { x + w - 5, y + h },
                          { x + w, m },
                          { x + w - 5, y } });
                if (gradient)
                    *gradient = 1;
            } else {
                // The same arrow mirrored, with its tip at the left.
                polygon({ { x + 5, y },
                          { x, m },
                          { x + 5, y + h },
                          { x + w, y + h },
                          { x + w - 5, m },
                          { x + w, y } });
                if (gradient)
                    *gradient = -1;
            }
        } else if (type == VKTLinkTypeMemoQuotation) {
            parallelogram(0);
        } else {
            rounded();
        }
        return path;
    }
    const Platform::ManagedObject *shown = shownEntity();
    if (!shown)
        return path;
    switch (entityTypeOf(shown)) {
    case VKTEntityTypeGroup:
        if (itemEntityTypeOf(shown) == VKTEntityTypeTag) {
            rounded();
            path.addRect(r.insetBy(4.0, 0).toQRectF());
        } else if (itemEntityTypeOf(shown) == VKTEntityTypeMemo) {
            parallelogram(0);
            parallelogram(4);
        }
        break;
    case VKTEntityTypeNetwork:
        // A rectangle with two corners cut off, the upper left and the lower right, each from half
        // the height and 5 wide.
        polygon({ { x, y },
                  { x, m },
                  { x + 5, y + h },
                  { x + w, y + h },
                  { x + w, m },
                  { x + w - 5, y } });
        break;
    default:
        break;
    }
    return path;
}

void VKTSubAnnotationView::drawRect(QPainter &painter, const Platform::Rect &dirtyRect)
{
    WZView::drawRect(painter, dirtyRect);
    // The 1-wide pen is centred on the path, so half a unit of inset keeps the whole stroke inside
    // the view: for a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    const Platform::Rect r = bounds().insetBy(0.5, 0.5);
    int gradient = 0;
    const QPainterPath path = outline(r, &gradient);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!path.isEmpty()) {
        if (gradient != 0) {
            const QColor dark = VKTMarginColor::shadow(m_fillColor, 0.12);
            QLinearGradient fill(r.minX(), 0, r.minX() + r.width(), 0);
            // The darker end is the one the arrow points to.
            fill.setColorAt(0, gradient > 0 ? m_fillColor : dark);
            fill.setColorAt(1, gradient > 0 ? dark : m_fillColor);
            painter.fillPath(path, fill);
        } else {
            painter.fillPath(path, m_fillColor);
        }
    }
    // Codes and links from a code to a quotation carry a strip at the left edge. For a code it is
    // the only shape drawn, as its outline is empty. It comes after the fill, which would cover
    // it, and before the border.
    if (m_resultType.linkType == VKTLinkTypeTagQuotation
        || m_resultType.entityType == VKTEntityTypeTag) {
        // With bounds of 100 by 16 the strip covers x 1 to 4 and y 1 to 15.
        Platform::Rect strip = r.insetBy(0.5, 0.5);
        strip.size.width = 3.0;
        painter.fillRect(strip.toQRectF(), m_strokeColor);
    }
    if (!path.isEmpty()) {
        painter.setPen(QPen(m_strokeColor, 1.0));
        painter.drawPath(path);
    }
    painter.restore();
    // The title, drawn in the text colour.
    const Platform::Rect text = textRect();
    // Laying the title out is most of a label's drawing: it is done once per title, not at
    // every paint.
    if (!m_titleDocument) {
        m_titleDocument = std::make_unique<QTextDocument>();
        m_titleDocument->setDocumentMargin(0);
        Platform::setAttributedString(*m_titleDocument,
                                      m_title.value_or(Platform::AttributedString()));
    }
    QTextDocument &document = *m_titleDocument;
    painter.save();
    // The view draws with y pointing up, but Qt lays text out downwards; without the flip the
    // title would be upside down. With a text rectangle from y 1 to 16, layout position 0 maps to
    // 16 and 15 maps to 1. The transform is combined with the painter's current one, so the view's
    // own placement is kept.
    const QTransform flip = QTransform::fromTranslate(0, text.minY() + text.height()).scale(1, -1);
    painter.setTransform(flip, true);
    // Centres the title, rounded down to whole units. A layout taller than the rectangle gives a
    // negative offset: (15 - 18) / 2 = -1.5 becomes -2.
    const double top = std::floor((text.height() - document.size().height()) / 2);
    painter.translate(text.minX(), top);
    // Subtracting top undoes the translation just made, so the clip is the text rectangle itself
    // however the title is centred.
    painter.setClipRect(QRectF(0, -top, text.width(), text.height()));
    QAbstractTextDocumentLayout::PaintContext context;
    // Qt uses this colour for runs whose format sets no foreground of its own.
    context.palette.setColor(QPalette::Text, m_textColor);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}
