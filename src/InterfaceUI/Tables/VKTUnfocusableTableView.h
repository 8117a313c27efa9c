#pragma once

#include "Platform/AppKit/TableView.h"

// A table that never takes the keyboard focus: Tab passes it by and it never becomes first
// responder.
class VKTUnfocusableTableView : public Platform::TableView
{
    Q_OBJECT

public:
    explicit VKTUnfocusableTableView(QWidget *parent = nullptr);
    ~VKTUnfocusableTableView() override;

    bool acceptsFirstResponder() const override { return false; }
    bool becomeFirstResponder() override { return false; }
};
