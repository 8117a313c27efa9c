/*
 * Shows one report option as a check box filling a table cell; setOption() sets its state, font
 * and title anew each time, so one view can serve different options in turn.
 */
#include "ExportsUI/VKTReportOptionTableCellView.h"

#include "Exports/VKTReportOption.h"
#include "ExportsUI/VKTOptionButtonCell.h"
#include "Platform/AppKit/TableView.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>

using namespace Qt::StringLiterals;

QString VKTReportOptionTableCellView::identifier()
{
    return u"VKTReportOption"_s;
}

VKTReportOptionTableCellView::VKTReportOptionTableCellView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    m_checkBox = new VKTOptionButtonCell(this);
    m_checkBox->setObjectName(u"checkBox"_s);
    layout->addWidget(m_checkBox, 1);
    Platform::TableView::setIdentifierOfView(this, identifier());
}

VKTReportOptionTableCellView::~VKTReportOptionTableCellView() = default;

void VKTReportOptionTableCellView::setOption(const VKTReportOption &option)
{
    m_checkBox->setEnabled(option.isEnabled());
    // The small control size's system font.
    QFont font = QApplication::font();
    // A 13 point application font gives 11. The floor of 1 also covers a font sized in pixels,
    // whose point size reads as -1.
    font.setPointSizeF(std::max(1.0, font.pointSizeF() - 2));
    font.setBold(!option.isEnabled());
    m_checkBox->setFont(font);
    // A title such as "Creating & Modifying User" is shown as it is, never as a mnemonic.
    m_checkBox->setText(QString(option.title()).replace(u'&', u"&&"_s));
    // Signals are blocked for the rest of the method, so filling the cell is not taken for the
    // user's click.
    const QSignalBlocker quiet(m_checkBox);
    m_checkBox->setChecked(option.isActive());
}
