/*
 * Shows a count of codings as one line of wrapped text. The number may be set before or after the
 * view loads, because the text is built anew from the stored number each time.
 */
#include "CodingToolsUI/VKTFocusGroupsWizardStage3Controller.h"

#include "Externals/WZFoundation/Views/WZView.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

VKTFocusGroupsWizardStage3Controller::VKTFocusGroupsWizardStage3Controller(QObject *parent)
    : VKTViewController(QString(), parent)
{ }

VKTFocusGroupsWizardStage3Controller::~VKTFocusGroupsWizardStage3Controller() = default;

QString VKTFocusGroupsWizardStage3Controller::title() const
{
    return QCoreApplication::translate("VKTFocusGroupsWizardStage3Controller", "Summary");
}

QString VKTFocusGroupsWizardStage3Controller::shortTitle() const
{
    return QCoreApplication::translate("VKTFocusGroupsWizardStage3Controller", "Summary");
}

QString VKTFocusGroupsWizardStage3Controller::text() const
{
    // The placeholder is replaced as literal text, so a translation has to keep "%lu" unchanged; a
    // count of 3 gives "3 coding(s) were created".
    return QCoreApplication::translate("VKTFocusGroupsWizardStage3Controller",
                                       "%lu coding(s) were created")
        .replace(QStringLiteral("%lu"), QString::number(m_numberOfCodings));
}

void VKTFocusGroupsWizardStage3Controller::setNumberOfCodings(quint64 number)
{
    m_numberOfCodings = number;
    // Before loadView there is no label to change; the stored number is used when the label is
    // made.
    if (m_label)
        m_label->setText(text());
}

void VKTFocusGroupsWizardStage3Controller::loadView()
{
    auto *root = new WZView(Platform::Rect(0, 0, 460, 300));
    auto *layout = new QVBoxLayout(root);
    m_label = new QLabel(text(), root);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    layout->addStretch(1);
    setView(root);
}
