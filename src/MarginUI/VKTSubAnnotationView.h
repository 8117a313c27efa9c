#pragma once

#include "Externals/WZFoundation/Views/WZView.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/Text/AttributedString.h"

#include <memory>
#include <optional>

class QPainterPath;
class QTextDocument;
class VKTDirectedLink;
class VKTEntityAssociation;
class WZVerticalCenteredTextFieldCell;

namespace Platform {
class ManagedObject;
}

/*!
    \brief One label hanging on a quotation's bar: a code, memo or linked quotation (a directed
    link seen from the quotation), or a group or network that holds the quotation.

    It shows either entityAssociation() or entity(), never both. Its title follows its width (it
    is truncated to the room between the 5-point insets), its state and its association; its
    colours follow its state and association; its tool tip follows its association. Titles, tool
    tips and colours are stored only when they differ, so unchanged labels are not redrawn. The
    outline depends on what the label shows (pointed, notched or slanted ends, a rounded
    rectangle), and code labels carry a 3-point strip in the stroke colour on their left.

    The layout measures labels with widthWithEntityAssociation(), without making one. Not
    flipped. Thread: main, with the association's context on the main queue.
*/
class VKTSubAnnotationView : public WZView
{
    Q_OBJECT
    TAVREL_OBJECT(VKTSubAnnotationView, WZView)

public:
    explicit VKTSubAnnotationView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTSubAnnotationView() override;

    // At most one of the two is set: setting one while the other is set fails the hard
    // assertion "Only entityAssociation or entity is allowed.".
    std::shared_ptr<VKTEntityAssociation> entityAssociation() const { return m_association; }
    void setEntityAssociation(std::shared_ptr<VKTEntityAssociation> association);
    Platform::ManagedObject *entity() const;
    void setEntity(Platform::ManagedObject *entity);

    bool showIcon() const { return m_showIcon; }
    void setShowIcon(bool showIcon);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    VKTResultType resultType() const { return m_resultType; }
    // Nothing until the label first had room for a title.
    const std::optional<Platform::AttributedString> &title() const { return m_title; }
    QColor fillColor() const { return m_fillColor; }
    QColor strokeColor() const { return m_strokeColor; }
    QColor textColor() const { return m_textColor; }
    WZVerticalCenteredTextFieldCell *textFieldCell() const { return m_cell.get(); }

    // The width of the untruncated title the label would show for \a association; 0 for none.
    static double widthWithEntityAssociation(const VKTEntityAssociation *association,
                                             bool showIcon);
    // A link's title for the width \a width (negative or NaN: 0). With \a truncate only the
    // name is shortened; the icon, relation, space and number prefix stay.
    static Platform::AttributedString attributedTitleOfDirectedLink(const VKTDirectedLink &link,
                                                                    double width, bool truncate,
                                                                    bool showIcon);
    static Platform::AttributedString attributedTitleOfEntity(const Platform::ManagedObject *entity,
                                                              bool showIcon);
    // The drawn width of \a title, in points.
    static double widthOfTitle(const Platform::AttributedString &title);

    struct Colors
    {
        QColor fill;
        QColor stroke;
        QColor text;
    };
    // The label colours for \a base (white when invalid) in the given state.
    static Colors colorsForBaseColor(const QColor &base, bool selected, bool highlighted);
    // Only RGB colours can be near white: red above 0.95, green and blue at least 0.95.
    static bool isNearWhite(const QColor &color);

    // Brings result type, title, tool tip and colours up to date.
    void update();
    void updateTitle();
    void updateToolTip();
    void updateColors();

    void viewDidInstall() override;

    // The outline drawn for the current association in \a rect (y grows upwards); empty for a
    // label that draws none. \a gradient tells whether it is filled with a gradient, and which
    // way (1: fill colour on the left, -1: on the right, 0: plain fill).
    QPainterPath outline(const Platform::Rect &rect, int *gradient = nullptr) const;
    // The text rectangle: the bounds inset by 5 on the left and right, 1 off the bottom.
    Platform::Rect textRect() const;

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Platform::ManagedObject *shownEntity() const;
    QColor baseColor() const;

    std::shared_ptr<VKTEntityAssociation> m_association;
    Platform::WeakRef<Platform::ManagedObject> m_entity;
    bool m_showIcon = false;
    bool m_selected = false;
    bool m_highlighted = false;
    VKTResultType m_resultType;
    std::optional<Platform::AttributedString> m_title;
    // The title laid out for drawing, made on the first draw after the title changed.
    std::unique_ptr<QTextDocument> m_titleDocument;
    QString m_toolTip;
    QColor m_fillColor;
    QColor m_strokeColor;
    QColor m_textColor;
    std::unique_ptr<WZVerticalCenteredTextFieldCell> m_cell;
};
