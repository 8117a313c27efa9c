#pragma once

#include "Platform/Text/Font.h"

#include <QColor>
#include <QColorDialog>
#include <QFontDialog>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

namespace Platform {

class Responder;

/*!
    \brief The shared colour panel: one non-modal QColorDialog for the process, made on first use
    of shared(), that sends its action to its target whenever the user picks a colour.

    The target is held weakly; a panel without target or action sends nothing. setColor() shows
    a colour without sending anything (the owner puts the selection's colour in). Continuous
    panels send while the user drags through colours; others only when a colour is chosen.

    \note Main thread only.
*/
class ColorPanel : public QObject
{
    Q_OBJECT

public:
    [[nodiscard]] static ColorPanel &shared();
    // Whether shared() has made the panel yet (owners that only update it ask first).
    [[nodiscard]] static bool sharedExists();

    Responder *target() const;
    void setTarget(Responder *target);
    QString action() const { return m_action; }
    void setAction(const QString &selector) { m_action = selector; }

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool continuous) { m_continuous = continuous; }
    bool showsAlpha() const;
    void setShowsAlpha(bool showsAlpha);

    // Shows and raises the panel.
    void orderFront();
    bool isVisible() const;
    QColorDialog *dialog() const { return m_dialog; }

    // The user's pick: the panel takes the colour and sends its action with itself as sender.
    void userDidChooseColor(const QColor &color);

private:
    ColorPanel();
    ~ColorPanel() override;

    QPointer<QColorDialog> m_dialog;
    QColor m_color = Qt::black;
    QString m_action;
    Responder *m_target = nullptr;
    QPointer<QObject> m_targetObject;
    bool m_continuous = true;
    bool m_updating = false;
};

/*!
    \brief The shared font panel: one non-modal QFontDialog for the process (family, face and
    size; Qt has no form that shows only face and size), made on first use of shared().

    setPanelFont() shows the selection's font without telling anybody; the user's change calls
    the change handler (the program's font manager installs one), which converts the selection's
    fonts with panelConvertFont().

    \note Main thread only.
*/
class FontPanel : public QObject
{
    Q_OBJECT

public:
    using ChangeHandler = std::function<void(FontPanel &panel)>;

    [[nodiscard]] static FontPanel &shared();
    [[nodiscard]] static bool sharedExists();

    void setChangeHandler(ChangeHandler handler) { m_changeHandler = std::move(handler); }

    Font panelFont() const { return m_font; }
    void setPanelFont(const Font &font);
    // \a font in the panel's family, face and size.
    Font panelConvertFont(const Font &font) const;

    void orderFront();
    bool isVisible() const;
    QFontDialog *dialog() const { return m_dialog; }

    // The families of the installed colour fonts (fontconfig's "color" property), which stand
    // for the emoji fonts no text style may name. Read once per process.
    [[nodiscard]] static const QSet<QString> &colorFontFamilies();

    // The user's pick: the panel takes the font and calls the change handler.
    void userDidChooseFont(const Font &font);

private:
    FontPanel();
    ~FontPanel() override;

    QPointer<QFontDialog> m_dialog;
    Font m_font;
    ChangeHandler m_changeHandler;
    bool m_updating = false;
};

} // namespace Platform
