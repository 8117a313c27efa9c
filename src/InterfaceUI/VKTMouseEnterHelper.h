#pragma once

#include "Platform/AppKit/TrackingArea.h"

#include <QObject>

#include <functional>

/*!
    \brief Holds the blocks a view runs when the mouse enters or leaves it, as the owner of the
    view's tracking area (NSView+VKTMouseEnterBlocks.h).
*/
class VKTMouseEnterHelper : public QObject, public Platform::TrackingAreaOwner
{
    Q_OBJECT

public:
    using Block = std::function<void()>;

    explicit VKTMouseEnterHelper(QObject *parent = nullptr);
    ~VKTMouseEnterHelper() override;

    Block onMouseEntered;
    Block onMouseLeaved;

    void mouseEntered(const Platform::TrackingEvent &event) override;
    void mouseExited(const Platform::TrackingEvent &event) override;
};
