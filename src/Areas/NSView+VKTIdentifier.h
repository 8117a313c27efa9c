#pragma once

class QString;
class QWidget;

// Names for accessibility clients: the identifier is the widget's object name, the label its
// accessible name.
namespace VKTIdentifier {
void vkt_setIdentifier(QWidget *view, const QString &identifier);
void vkt_setLabel(QWidget *view, const QString &label);
} // namespace VKTIdentifier
