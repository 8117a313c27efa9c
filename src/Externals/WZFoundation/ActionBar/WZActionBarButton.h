#pragma once

#include "Platform/AppKit/View.h"

#include <QImage>
#include <QPointer>

class QAction;

namespace Platform {
class Responder;
}

/*!
    \brief The action bar's flat push button: no bezel, only its image laid into the whole
    control (scaled down proportionally and centred), a 20 % black wash over the bounds while it
    is pressed, and the image dimmed while disabled.

    A click (press and release inside) sends the action to the target, or along the responder
    chain when there is none (Application::sendAction(), with the button as sender). A switch
    button (the checkbox of the bar) toggles its state between off and on first, and shows its
    alternate image while on. The key equivalent (a character plus Qt::KeyboardModifiers bits)
    clicks the button while its window is active. The title is kept but not drawn: the bar's
    controls show images only.

    The action bar sets every property; the class only draws and tracks the mouse.

    \note Main thread only.
*/
class WZActionBarButton : public Platform::View
{
public:
    // The button types the bar uses.
    enum ButtonType { MomentaryLight = 0, Switch = 3 };

    explicit WZActionBarButton(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~WZActionBarButton() override;

    ButtonType buttonType() const { return m_buttonType; }
    void setButtonType(ButtonType type) { m_buttonType = type; }

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    QImage alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const QImage &image);
    qint64 state() const { return m_state; }
    void setState(qint64 state);
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }
    QString keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const QString &keyEquivalent);
    quint64 keyEquivalentModifierMask() const { return m_keyEquivalentModifierMask; }
    void setKeyEquivalentModifierMask(quint64 mask);
    // Held weakly; null sends along the responder chain.
    Platform::Responder *target() const;
    void setTarget(Platform::Responder *target);
    QString action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }

    // True while the mouse is pressed inside the button.
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    // What a click does: toggles a switch, then sends the action. Nothing while disabled.
    void performClick();

    // The rectangle the image is laid into: the whole bounds.
    virtual Platform::Rect imageRectForBounds(const Platform::Rect &bounds) const;
    // The rectangle the pressed wash covers: the whole bounds.
    virtual Platform::Rect highlightRectForBounds(const Platform::Rect &bounds) const;
    // The image drawn for the current state: the alternate one while a switch is on.
    QImage displayedImage() const;

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    // The image in imageRectForBounds(), scaled down proportionally to fit and centred.
    void drawImage(QPainter &painter, const Platform::Rect &bounds) const;
    void drawPressedWash(QPainter &painter, const Platform::Rect &bounds) const;
    // Sends the action, for subclasses that react to a press differently (the pull-down).
    void sendAction();

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateShortcut();

    ButtonType m_buttonType = MomentaryLight;
    QImage m_image;
    QImage m_alternateImage;
    qint64 m_state = 0;
    QString m_title;
    qint64 m_tag = 0;
    QString m_keyEquivalent;
    quint64 m_keyEquivalentModifierMask = 0;
    Platform::Responder *m_target = nullptr;
    QPointer<QObject> m_targetObject;
    QString m_action;
    bool m_highlighted = false;
    QAction *m_shortcutAction = nullptr; // child; present while a key equivalent is set
};
