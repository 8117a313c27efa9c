#pragma once

#include "InterfaceUI/VKTViewController.h"

#include <QLabel>
#include <QPointer>

/*!
    \brief The focus-group wizard's last stage, "Summary": how many codings the coding made
    ("%lu coding(s) were created").

    \note Main thread only.
*/
class VKTFocusGroupsWizardStage3Controller : public VKTViewController
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString shortTitle READ shortTitle)

public:
    explicit VKTFocusGroupsWizardStage3Controller(QObject *parent = nullptr);
    ~VKTFocusGroupsWizardStage3Controller() override;

    QString title() const;
    QString shortTitle() const;

    quint64 numberOfCodings() const { return m_numberOfCodings; }
    void setNumberOfCodings(quint64 number);
    QString text() const;

    QLabel *textLabel() const { return m_label; }

protected:
    void loadView() override;

private:
    quint64 m_numberOfCodings = 0;
    QPointer<QLabel> m_label;
};
