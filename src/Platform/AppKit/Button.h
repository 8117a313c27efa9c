#pragma once

#include "Platform/AppKit/ButtonCell.h"
#include "Platform/AppKit/View.h"

#include <QImage>
#include <QPointer>
#include <QString>

namespace Platform {

class Responder;

// Where a button draws its image beside the title.
enum class ButtonImagePosition : int { Left = 2, Right = 3 };

/*!
    \brief A borderless button that shows a title with an image beside it; a toggle shows its
    alternate title and image while it is on.

    A click (press and release inside) first moves a toggle to its next state, then sends the
    action to the target, or along the responder chain when there is none
    (Application::sendAction(), with the button as sender). While pressed, and while a toggle is
    on, a faint wash lies under the title (the recessed look). Sizes are points; the title is in
    the small system font unless a font is set.

    Subclasses that follow the mouse override updateTrackingAreas(), which runs when the button is
    made, resized or shown again (TrackingArea::setUpdateHandler()).

    \note Main thread only.
*/
class Button : public View
{
    Q_OBJECT

public:
    explicit Button(const Rect &frame = {}, QWidget *parent = nullptr);
    ~Button() override;

    ButtonType buttonType() const { return m_buttonType; }
    // MomentaryPushIn, or Toggle (and its synonyms PushOnPushOff, OnOff).
    void setButtonType(ButtonType type) { m_buttonType = type; }
    int state() const { return m_state; }
    void setState(int state);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString alternateTitle() const { return m_alternateTitle; }
    void setAlternateTitle(const QString &title);
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    QImage alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const QImage &image);
    ButtonImagePosition imagePosition() const { return m_imagePosition; }
    void setImagePosition(ButtonImagePosition position);
    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment alignment);
    QFont titleFont() const { return m_font; }
    void setTitleFont(const QFont &font);

    // Held weakly; null sends along the responder chain.
    Responder *target() const;
    void setTarget(Responder *target);
    QString action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }

    // The title and image shown for the current state.
    QString displayedTitle() const;
    QImage displayedImage() const;
    // Width of \a title in the button's font (points, rounded up).
    double widthOfTitle(const QString &title) const;

    bool isHighlighted() const { return m_highlighted; }
    // What a click does: moves a toggle to its next state, then sends the action.
    void performClick();

protected:
    // Remakes the button's tracking areas; nothing by default.
    virtual void updateTrackingAreas() { }

    void drawRect(QPainter &painter, const Rect &dirtyRect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool isToggle() const;
    void setHighlighted(bool highlighted);

    ButtonType m_buttonType = ButtonType::MomentaryPushIn;
    int m_state = CellStateOff;
    QString m_title;
    QString m_alternateTitle;
    QImage m_image;
    QImage m_alternateImage;
    ButtonImagePosition m_imagePosition = ButtonImagePosition::Left;
    TextAlignment m_alignment = TextAlignment::Natural;
    QFont m_font;
    Responder *m_target = nullptr;
    QPointer<QObject> m_targetObject;
    QString m_action;
    bool m_highlighted = false;
};

} // namespace Platform
