/*
 * Declares a pane that shows and renames users, adding its own layout and name binding to the
 * load, unload and update hooks of VKTInspector.
 */
#pragma once

#include "InspectorsUI/VKTInspector.h"

#include "Platform/AppKit/TextField.h"

#include <QPointer>

/*!
    \brief The inspected users: a title and the name.

    \note Main thread only.
*/
class VKTUserInspector : public VKTInspector
{
    Q_OBJECT
    TAVREL_OBJECT(VKTUserInspector, VKTInspector)

public:
    explicit VKTUserInspector(QObject *parent = nullptr);
    ~VKTUserInspector() override;

    QString inspectorCategory() const override;
    void updateView() override;

    QWidget *titleLabel() const { return m_titleLabel; }
    Platform::TextField *nameTextField() const { return m_nameTextField; }
    QWidget *separator() const { return m_separator; }

protected:
    void viewDidLoad() override;
    void viewWillUnload() override;

private:
    static QWidget *buildView(QObject *owner);

    /* These pointers do not own the widgets and turn null when a widget is destroyed, so the
       accessors above can return null. */
    QPointer<QWidget> m_titleLabel;
    QPointer<Platform::TextField> m_nameTextField;
    QPointer<QWidget> m_separator;
};
