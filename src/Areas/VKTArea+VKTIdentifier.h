#pragma once

#include <QString>

class VKTArea;

// An area's user-interface item identifier: its object name.
namespace VKTIdentifier {
void vkt_setIdentifier(VKTArea *area, const QString &identifier);
// Null without an area.
QString vkt_identifier(const VKTArea *area);
} // namespace VKTIdentifier
