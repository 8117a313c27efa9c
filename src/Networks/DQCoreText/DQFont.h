#pragma once

#include <QFont>
#include <QString>

/*!
    \brief A font of the node texts by the name the kit gives it ("HelveticaNeue",
    "HelveticaNeue-Medium", "HelveticaNeue-Italic", "Helvetica") and its size in points, the
    canvas's units.

    Those faces are not installed here: one table maps each name to a static face of Roboto
    (Regular, Medium, Italic) that the program carries in its resources (":/Resources/Fonts",
    taken from the fonts-roboto-unhinted package at build time) and loads into the application's
    font database on first use. Sizes are pixel sizes, and hinting is off, so text measures the
    same on every screen and machine. An unknown name, or a program whose resources lack the faces,
    falls back to the application's default font.

    \note Thread: any.
*/
class DQFont
{
public:
    DQFont() = default;
    DQFont(const QString &name, double pointSize)
        : m_name(name)
        , m_pointSize(pointSize)
    { }

    const QString &postScriptName() const { return m_name; }
    double pointSize() const { return m_pointSize; }
    bool isNull() const { return m_name.isEmpty(); }

    // The Qt font of this name and size (needs a QGuiApplication).
    QFont qFont() const;
    // The cap height: the first baseline of a text block below its top.
    double capHeight() const;

    // Whether fonts can be measured: a QGuiApplication exists and the font database was not
    // switched off with setFontsAvailableForTesting(false).
    static bool fontsAvailable();
    static void setFontsAvailableForTesting(bool available);

    friend bool operator==(const DQFont &a, const DQFont &b)
    {
        return a.m_name == b.m_name && a.m_pointSize == b.m_pointSize;
    }

private:
    QString m_name;
    double m_pointSize = 0;
};
