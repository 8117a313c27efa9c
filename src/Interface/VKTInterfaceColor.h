#pragma once

#include <QColor>
#include <QString>

/*!
    \brief The one place from which views take their colours: class functions only.

    Three kinds of colour: wrappers of the platform's standard colours (uncached), fixed
    calibrated colours named after their components (made on first use and kept), and semantic
    colours named after their use. A semantic colour is named: it would come from the
    application's colour resources under its own name (assetColorName()); this build ships no
    colour resources, so a named colour answers its fixed fallback, looked up on every call.

    This holds the colours of the project library window; the other families join as their
    views arrive.

    \note The first call of a cached function takes no lock: call the palette on the main thread
    (drawing code does).
*/
class VKTInterfaceColor
{
public:
    VKTInterfaceColor() = delete;

    // The length of "+[VKTInterfaceColor " that is cut off a function's full name to obtain the
    // name of its resource colour.
    static constexpr int MethodPrefixLength = 20;
    // The resource name of a full method name: "+[VKTInterfaceColor projectLibraryContent]" gives
    // "projectLibraryContent". A text too short to hold the prefix and the bracket gives "".
    static QString assetColorName(const QString &fullMethodName);

    // Standard colours.
    static QColor clear();
    static QColor white();

    // Fixed calibrated colours.
    static const QColor &calibratedWhite_0_756_alpha_1_0();
    static const QColor &calibratedWhite_0_9_alpha_1_0();

    // The project library window (named colours).
    static QColor projectLibraryButtonRollover();
    static QColor projectLibraryButtonSeparator();
    static QColor projectLibraryContent();
    static QColor projectLibraryGradientStart();
    static QColor projectLibraryGradientEnd();
    static QColor projectLibrarySelectionBorderTop();
    static QColor projectLibrarySelectionBorderBottom();
    static QColor projectLibrarySelectionGradientStart();
    static QColor projectLibrarySelectionGradientEnd();
};
