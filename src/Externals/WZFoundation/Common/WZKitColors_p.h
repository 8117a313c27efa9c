#pragma once

#include <QtGui/QColor>

// The interface palette colours the bars and their controls draw with, by the names the palette
// gives them. Made on first use and kept for the life of the program. Main thread.
namespace WZKitColors {

QColor actionBarBorderTop(bool active);
QColor actionBarBorderBottom(bool active);
QColor barBorderBottom(bool active);
// Levels 0, 1 and 2 give the first, second and third level separator colour; any other level an
// invalid colour.
QColor separatorColorForLevel(quint64 level, bool active);
QColor control();
QColor black();
// Calibrated grey of the white level and alpha given.
QColor calibratedWhite(double white, double alpha);
QColor calibratedRGB(double red, double green, double blue, double alpha);

} // namespace WZKitColors
