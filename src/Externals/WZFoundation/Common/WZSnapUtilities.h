#pragma once

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/Foundation/Size.h"

#include <QtGlobal>

#include <functional>

class QPainter;

/*!
    Moving points, sizes and rectangles onto a pixel grid: onto whole positions (grid lines), or
    with halfPoints onto half positions (the middles of grid cells), where a one-unit line is
    sharp.

    The plain functions round in whatever units they are given. The device-space functions carry
    the value through the painter's device transform (user space to device pixels), apply the
    block there and carry the result back; the view functions in NSView+WZSnapUtilities.h do the
    same through a view's backing store.

    Each coordinate c is rounded by the mode's operation op (floor, ceil, or round half away from
    zero): op(c) without halfPoints, op(c + 0.5) - 0.5 with them. A rectangle is snapped corner by
    corner: in floor mode it shrinks to the largest snapped rectangle inside it, in ceil mode it
    grows to the smallest one around it, in round mode each edge moves to the nearest position.

    \note Pure functions, any thread.
*/

// How each coordinate is rounded.
using WZSnapMode = quint64;
inline constexpr WZSnapMode WZSnapModeFloor = 0;
inline constexpr WZSnapMode WZSnapModeCeil = 1;
inline constexpr WZSnapMode WZSnapModeRound = 2;

// Each takes the value in device (or backing) units and returns the transformed value.
using WZPointTransformBlock = std::function<Platform::Point(Platform::Point)>;
using WZSizeTransformBlock = std::function<Platform::Size(Platform::Size)>;
using WZRectTransformBlock = std::function<Platform::Rect(Platform::Rect)>;

// A mode other than the three: hard assertion "Unexpected case".
Platform::Point WZSnapPoint(Platform::Point point, WZSnapMode mode, bool halfPoints);
Platform::Size WZSnapSize(Platform::Size size, WZSnapMode mode, bool halfPoints);
// Reads the rectangle by its true extent (a negative width or height counts to the other side).
// Any mode other than floor and ceil rounds both corners.
Platform::Rect WZSnapRect(Platform::Rect rect, WZSnapMode mode, bool halfPoints);

// Through \a context's device transform (QPainter::deviceTransform()). A null context: hard
// assertion "Missing context"; an empty block: "Missing dispatch block". A size is carried by
// the linear part of the transform only; a rectangle becomes the bounding box of its image.
Platform::Point WZTransformPointInDeviceSpace(const QPainter *context, Platform::Point point,
                                              const WZPointTransformBlock &block);
Platform::Size WZTransformSizeInDeviceSpace(const QPainter *context, Platform::Size size,
                                            const WZSizeTransformBlock &block);
Platform::Rect WZTransformRectInDeviceSpace(const QPainter *context, Platform::Rect rect,
                                            const WZRectTransformBlock &block);

// The snapping functions in device space; halfPoints is passed through unchanged.
Platform::Point WZSnapPointInDeviceSpace(const QPainter *context, Platform::Point point,
                                         WZSnapMode mode, bool halfPoints);
Platform::Size WZSnapSizeInDeviceSpace(const QPainter *context, Platform::Size size,
                                       WZSnapMode mode, bool halfPoints);
Platform::Rect WZSnapRectInDeviceSpace(const QPainter *context, Platform::Rect rect,
                                       WZSnapMode mode, bool halfPoints);
