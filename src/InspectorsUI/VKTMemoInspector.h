/*
 * Declares the pane that shows and renames memos, built on the linked-entity pane. The view hooks
 * bind and unbind the name field, and updateView() lays out the three widgets.
 */
#pragma once

#include "InspectorsUI/VKTLinkedEntityInspector.h"

#include "Platform/AppKit/TextField.h"

#include <QPointer>

/*!
    \brief The inspected memos: a title and the name (memo names are unique).

    \note Main thread only.
*/
class VKTMemoInspector : public VKTLinkedEntityInspector
{
    Q_OBJECT
    TAVREL_OBJECT(VKTMemoInspector, VKTLinkedEntityInspector)

public:
    explicit VKTMemoInspector(QObject *parent = nullptr);
    ~VKTMemoInspector() override;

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

    /* QPointer turns null when its widget is destroyed, so the accessors above return null before
       the view is built and after its widgets are gone. */
    QPointer<QWidget> m_titleLabel;
    QPointer<Platform::TextField> m_nameTextField;
    QPointer<QWidget> m_separator;
};
