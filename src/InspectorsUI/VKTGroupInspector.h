#pragma once

#include "InspectorsUI/VKTInspector.h"

#include "Platform/AppKit/TextField.h"

#include <QPointer>

/*!
    \brief The inspected groups: the title names their kind ("Document Group", "User Group",
    "Memo Group", "Code Group", "Network Group", "Group" for other item types, "Groups" for
    several kinds) and the name is renamed through the group rename action. An association
    stands for its target entity.

    Several groups are never renamed (the action renames exactly one), so with several
    inspected the field shows their common name read-only.

    \note Main thread only.
*/
class VKTGroupInspector : public VKTInspector
{
    Q_OBJECT
    TAVREL_OBJECT(VKTGroupInspector, VKTInspector)

public:
    explicit VKTGroupInspector(QObject *parent = nullptr);
    ~VKTGroupInspector() override;

    QString inspectorCategory() const override;
    VKTSelectedObject
    inspectedObjectForProposedInspectedObject(const VKTSelectedObject &object) const override;
    // The title for the selected groups' "itemEntityType" (a marker: "Groups").
    QString inspectorTitle() const;
    static QString titleForItemEntityType(const QVariant &itemEntityType);
    void updateView() override;

    QWidget *titleLabel() const { return m_titleLabel; }
    Platform::TextField *nameTextField() const { return m_nameTextField; }
    QWidget *separator() const { return m_separator; }

protected:
    void viewDidLoad() override;
    void viewWillUnload() override;

private:
    static QWidget *buildView(QObject *owner);

    QPointer<QWidget> m_titleLabel;
    QPointer<Platform::TextField> m_nameTextField;
    QPointer<QWidget> m_separator;
};
