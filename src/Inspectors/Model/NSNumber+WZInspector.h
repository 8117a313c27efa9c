#pragma once

#include <QString>
#include <QVariant>

/*!
    Stored numbers as the words panes and lists show, looked up in the application's string
    tables by their English wording. A number is read as its unsigned value, so a signed -1 is
    the all-bits-set value. Any thread.
*/
namespace WZInspector {

// "Yes" for a true boolean value, else "No".
QString booleanStringValue(const QVariant &number);
// 0 "Symmetric", 1 "Asymmetric", 2 "Transitive", any other number "Undefined".
QString relationFormalTypeStringValue(const QVariant &number);
// 0 "Solid", 1 "Dashed", any other number "Undefined".
QString relationLineStyleStringValue(const QVariant &number);
// 0 "None", 1 "Left → Right", 2 "Right → Left", 3 "Top → Bottom", 4 "Bottom → Top", any other
// number "Undefined".
QString relationLayoutDirectionStringValue(const QVariant &number);

} // namespace WZInspector
