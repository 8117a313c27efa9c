#pragma once

#include "Externals/WZFoundation/Windows/WZWindow.h"

/*!
    \brief The window class of a project's windows: the kit's window that refuses Print and
    leaves every other item to the platform window's validation.

    \note Main thread only.
*/
class VKTWindow : public WZWindow
{
    Q_OBJECT

public:
    explicit VKTWindow(QWidget *parent = nullptr);
    ~VKTWindow() override;

    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;
};
