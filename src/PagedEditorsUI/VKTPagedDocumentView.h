#pragma once

#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/AppKit/ScrollView.h"

// The flipped container of a paged editor's page views (origin at the top left of the column).
class VKTPagedDocumentView : public WZView
{
    Q_OBJECT

public:
    explicit VKTPagedDocumentView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTPagedDocumentView() override;

    bool isFlipped() const override { return true; }
};

// The scroll view of a paged editor: it opts out of responsive scrolling, so every scroll is
// drawn from the pages' own caches on the main thread.
class VKTUnresponsiveScrollView : public Platform::ScrollView
{
    Q_OBJECT

public:
    explicit VKTUnresponsiveScrollView(QWidget *parent = nullptr);
    ~VKTUnresponsiveScrollView() override;

    static bool isCompatibleWithResponsiveScrolling() { return false; }
};
