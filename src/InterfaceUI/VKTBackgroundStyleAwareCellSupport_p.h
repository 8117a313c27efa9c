#pragma once

#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/AppKit/View.h"
#include "Platform/Text/AttributedString.h"

#include <QPainter>
#include <QVariant>

#include <optional>

// The value logic the two background-style-aware cells share: an attributed string as the owner
// set it, and the value shown, whose own text colours give way to the cell's text colour on the
// dark background of a selected row.
namespace VKTBackgroundStyleAwareCellSupport {

// 0: normal (light) background, 1: dark, as in a selected row.
enum BackgroundStyle { BackgroundStyleNormal = 0, BackgroundStyleDark = 1 };

struct State
{
    std::optional<Platform::AttributedString> original;
    std::optional<Platform::AttributedString> shown;
    QVariant plainValue;
    int backgroundStyle = BackgroundStyleNormal;
};

inline void updateAttributedStringValue(State &state, Platform::TextFieldCell &cell)
{
    if (!state.original)
        return;
    Platform::AttributedString shown = *state.original;
    if (state.backgroundStyle == BackgroundStyleDark)
        shown.removeAttribute(Platform::ForegroundColorAttributeName, shown.range());
    state.shown = shown;
    cell.setStringValue(shown.string());
}

inline void setObjectValue(State &state, Platform::TextFieldCell &cell, const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Platform::AttributedString>()) {
        state.original = value.value<Platform::AttributedString>();
        state.plainValue = QVariant();
        updateAttributedStringValue(state, cell);
        return;
    }
    state.original.reset();
    state.shown.reset();
    state.plainValue = value;
    cell.setStringValue(value.toString());
}

inline QVariant objectValue(const State &state)
{
    return state.shown ? QVariant::fromValue(*state.shown) : state.plainValue;
}

} // namespace VKTBackgroundStyleAwareCellSupport

namespace VKTBackgroundStyleAwareCellSupport {
// Draws what \a state shows into \a rect: the attributed string with its attributes (on a dark
// background the colourless runs take the selection's text colour of \a view's palette), or
// nothing when there is none (the caller then lets the platform draw the plain value).
bool drawShownValue(const State &state, QPainter &painter, const Platform::Rect &rect,
                    const Platform::View *view);
} // namespace VKTBackgroundStyleAwareCellSupport
