#pragma once

#include "Platform/AppKit/TextFieldCell.h"

namespace Platform {

// How a button reacts to a click and shows its state, as the platform numbers them.
enum class ButtonType : int {
    MomentaryLight = 0,
    PushOnPushOff = 1,
    Toggle = 2,
    Switch = 3,
    Radio = 4,
    MomentaryChange = 5,
    OnOff = 6,
    MomentaryPushIn = 7,
};

enum class CellImagePosition : int { NoImage = 0, ImageOnly = 1, ImageLeft = 2 };

enum class ImageScaling : int {
    ProportionallyDown = 0,
    AxesIndependently = 1,
    None = 2,
    ProportionallyUpOrDown = 3,
};

enum CellState : int { CellStateMixed = -1, CellStateOff = 0, CellStateOn = 1 };

/*!
    \brief A button drawn as a cell: a check box (switch type) with its title, or an image alone
    scaled into the frame, with an on, off or mixed state.

    The object value is the state. A click tracked inside the frame (trackMouse()) moves a
    switch, toggle, on-off or push-on-push-off button to its next state (mixed only when
    allowed); momentary types keep their state and only highlight while pressed. The hit test
    answers content and trackable area inside the frame.

    \note Main thread only.
*/
class ButtonCell : public TextFieldCell
{
public:
    ButtonCell();
    ~ButtonCell() override;

    ButtonType buttonType() const { return m_type; }
    void setButtonType(ButtonType type) { m_type = type; }
    CellImagePosition imagePosition() const { return m_imagePosition; }
    void setImagePosition(CellImagePosition position) { m_imagePosition = position; }
    ImageScaling imageScaling() const { return m_scaling; }
    void setImageScaling(ImageScaling scaling) { m_scaling = scaling; }
    int state() const { return m_state; }
    void setState(int state);
    bool allowsMixedState() const { return m_allowsMixed; }
    void setAllowsMixedState(bool allows) { m_allowsMixed = allows; }
    int nextState() const;
    void setNextState() { setState(nextState()); }

    QVariant objectValue() const override { return m_state; }
    void setObjectValue(const QVariant &value) override;

    // Where the image goes in \a frame with the cell's scaling, centred.
    Rect imageRectForBounds(const Rect &frame) const;

    void drawInteriorWithFrame(QPainter &painter, const Rect &frame, View *view) override;
    CellHitResults hitTestForEvent(const Point &location, const Rect &frame,
                                   View *view) const override;
    bool trackMouse(const Point &location, const Rect &frame, View *view,
                    bool untilMouseUp) override;

private:
    ButtonType m_type = ButtonType::MomentaryPushIn;
    CellImagePosition m_imagePosition = CellImagePosition::NoImage;
    ImageScaling m_scaling = ImageScaling::ProportionallyDown;
    int m_state = CellStateOff;
    bool m_allowsMixed = false;
};

} // namespace Platform
