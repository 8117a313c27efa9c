#pragma once

#include "Platform/AppKit/Window.h"

/*!
    \brief The utility panels of the program: a panel window that answers Print with a beep and
    keeps the Print menu item disabled.

    \note Main thread only.
*/
class VKTPanel : public Platform::Window
{
    Q_OBJECT

public:
    explicit VKTPanel(QWidget *parent = nullptr);

    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;
};
