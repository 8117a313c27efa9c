#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPointer>

/*!
    \brief The check box of a report option's row: its title keeps the enabled colour also
    while the box is disabled (an option that cannot be ticked still reads as a heading), and a
    companion text field (textFieldCell(), owned by the box) may stand beside it.

    \note Main thread only.
*/
class VKTOptionButtonCell : public QCheckBox
{
    Q_OBJECT

public:
    explicit VKTOptionButtonCell(QWidget *parent = nullptr);
    ~VKTOptionButtonCell() override;

    // The title is never drawn in the disabled appearance.
    bool textDimsWhenDisabled() const { return false; }

    QLabel *textFieldCell() const { return m_textFieldCell; }
    void setTextFieldCell(QLabel *cell);

protected:
    void changeEvent(QEvent *event) override;

private:
    void keepTitleColour();

    QPointer<QLabel> m_textFieldCell;
    bool m_adjustingPalette = false;
};
