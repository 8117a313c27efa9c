#pragma once

#include "EditorsUI/Printing/VKTPagedDocumentPrintingView.h"

/*!
    \brief Prints images: the page views are image views with rotation and flip applied,
    each drawn as it shows itself.
*/
class VKTImageDocumentPrintingView : public VKTPagedDocumentPrintingView
{
    Q_OBJECT

public:
    using VKTPagedDocumentPrintingView::VKTPagedDocumentPrintingView;

    void drawContentForPage(QPainter &painter, qint64 page) override;
    Platform::Rect boxForPage(qint64 page) const override;
    double maxLocationForPage(qint64 page) const override;
};
