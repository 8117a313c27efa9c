#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

#include <QPainterPath>

/*!
    \brief The content view of the project library window: transparent outside a rounded
    rectangle of its bounds (radius VKTProjectLibraryCornerRadius), filled with the library's
    content colour inside, so the borderless window takes a rounded shape.

    \note Main thread only.
*/
class VKTProjectLibraryContentView : public WZView
{
    Q_OBJECT

public:
    explicit VKTProjectLibraryContentView(QWidget *parent = nullptr);
    ~VKTProjectLibraryContentView() override;

    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
};

// The corner radius of the library window's shape, in both directions.
inline constexpr double VKTProjectLibraryCornerRadius = 4.5;

// The window's rounded shape (its top-level widget's area with the corner radius), in the
// coordinates of \a widget: the clip that keeps drawing inside the rounded corners.
QPainterPath VKTProjectLibraryWindowShapeInWidget(const QWidget *widget);
