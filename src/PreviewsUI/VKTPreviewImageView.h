#pragma once

#include "Platform/AppKit/View.h"

#include <QPixmap>

/*!
    \brief Shows one picture scaled proportionally, up or down, into its bounds, centred.

    \note Main thread only.
*/
class VKTPreviewImageView : public Platform::View
{
    Q_OBJECT

public:
    explicit VKTPreviewImageView(QWidget *parent = nullptr);
    ~VKTPreviewImageView() override;

    QPixmap image() const { return m_image; }
    void setImage(const QPixmap &image);
    // Where the picture is drawn in the bounds.
    QRectF imageRect() const;

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    QPixmap m_image;
};
