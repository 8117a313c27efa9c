#pragma once

#include "Platform/AppKit/ButtonCell.h"
#include "Platform/Foundation/Bundle.h"

#include <QIcon>
#include <QImage>
#include <QPainter>

namespace VKTFollowLinkButton {

// The follow-link template image, drawn black on clear at 32 pixels a side (the button cell
// scales it down into its rectangle).
inline QImage followLinkTemplateImage()
{
    static const QImage image = [] {
        QImage drawn(32, 32, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        const QString path = Platform::Bundle::mainBundle().pathForResource(
            QStringLiteral("Icons/VKTFollowLinkTemplate"), QStringLiteral("svg"));
        if (!path.isEmpty()) {
            QPainter painter(&drawn);
            QIcon(path).paint(&painter, drawn.rect());
        }
        return drawn;
    }();
    return image;
}

// The button of the follow-link fields: a switch drawn as its image only, scaled down, without
// title, border or bezel.
inline void configureButtonCell(Platform::ButtonCell &cell)
{
    cell.setButtonType(Platform::ButtonType::Switch);
    cell.setImagePosition(Platform::CellImagePosition::ImageOnly);
    cell.setImageScaling(Platform::ImageScaling::ProportionallyDown);
    cell.setBordered(false);
    cell.setBezeled(false);
    cell.setImage(followLinkTemplateImage());
}

} // namespace VKTFollowLinkButton
