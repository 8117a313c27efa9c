#pragma once

#include "Platform/AppKit/TableView.h"

#include <functional>

class QKeyEvent;

/*!
    \brief The split table's table view: a key event of exactly one character without any
    modifier (Space, the digits) goes to the key handler first, so that it reaches the table
    area; every other key, and one the handler does not take, gets the table's usual handling.
    Keypad digits carry the keypad modifier and are not handed over. No type-select.
*/
class VKTSplitTagTableView : public Platform::TableView
{
    Q_OBJECT

public:
    // Answers whether it took the key.
    using KeyHandler = std::function<bool(QKeyEvent *event)>;

    explicit VKTSplitTagTableView(QWidget *parent = nullptr);
    ~VKTSplitTagTableView() override;

    void setKeyHandler(KeyHandler handler) { m_keyHandler = std::move(handler); }
    void keyboardSearch(const QString &) override { }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    KeyHandler m_keyHandler;
};
