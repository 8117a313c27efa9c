#pragma once

#include "Platform/Text/TextAlignment.h"

#include <QList>
#include <QMetaType>

namespace Platform {

// A tab stop of a paragraph style: where it stands (points from the leading margin) and how text
// aligns at it.
struct TextTab
{
    TextAlignment alignment = TextAlignment::Left;
    double location = 0.0;

    friend bool operator==(const TextTab &, const TextTab &) = default;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::TextTab)
