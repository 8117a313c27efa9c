#pragma once

#include "ActionsUI/NSResponder+VKTActions.h"
#include "InspectorsUI/VKTInspector.h"
#include "Interface/VKTFetchedResultsController.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/AppKit/TextField.h"

#include <QPointer>
#include <QVariant>

#include <memory>

class VKTProjectController;
class WZDelayedInvocation;

/*!
    \brief What the selected links are: their kind (the title), the entity they start from, the
    relation that joins them and the entity they point to, each the common value of the links or
    a placeholder ("Multiple sources", "No relation", ...).

    Only code-code and quotation-quotation links change their relation here: for them the pop-up
    lists the project's relations of that kind by name (case-insensitive, digit runs by value)
    and a choice gives every inspected link that relation in one step ("Change Link Relation").
    For codings and memo links it is an inert label ("coding", "linked to").

    While the view is in a window the pane keeps a fetched-results controller over the relations
    of the inspected links' type (fetched again only when the type changes) and follows the
    inspected objects and every change of the project's main context, coalesced into one pass.

    \note Main thread only.
*/
class VKTLinkRelationInspector : public VKTInspector,
                                 public VKTProjectControllerProviding,
                                 public VKTFetchedResultsControllerDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTLinkRelationInspector, VKTInspector)

public:
    // Hard assertion on a null controller ("Invalid parameter not satisfying: projectController").
    explicit VKTLinkRelationInspector(VKTProjectController *projectController,
                                      QObject *parent = nullptr);
    ~VKTLinkRelationInspector() override;

    QString inspectorCategory() const override;
    std::shared_ptr<VKTProjectController> projectController() const override;

    void updateInspectedLinks();
    void updateRelations();
    void updateView() override;
    void controllerDidChangeContent(VKTFetchedResultsController *controller) override;

    // The common link type (a number), or a binding marker; invalid before the first update.
    QVariant inspectedLinkType() const { return m_inspectedLinkType; }
    QVariant inspectedSourceEntity() const { return m_inspectedSource; }
    QVariant inspectedRelation() const { return m_inspectedRelation; }
    QVariant inspectedTargetEntity() const { return m_inspectedTarget; }
    quint64 currentRelationType() const { return m_currentRelationType; }
    VKTFetchedResultsController *relationsController() const { return m_relationsController.get(); }

    // The title for a link type (a number or a marker).
    static QString titleForLinkType(const QVariant &linkType);
    // The item title of a relation in the pop-up.
    static QString titleForRelation(const Platform::Object *relation);

    QWidget *titleLabel() const { return m_titleLabel; }
    Platform::TextField *sourceLabel() const { return m_sourceLabel; }
    Platform::PopUpButton *relationButton() const { return m_relationButton; }
    Platform::TextField *targetLabel() const { return m_targetLabel; }
    QWidget *separator() const { return m_separator; }
    WZDelayedInvocation *updateViewInvocation() const { return m_updateInvocation.get(); }

protected:
    void viewDidLoad() override;
    void viewWillUnload() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;

private:
    static QWidget *buildView(QObject *owner);
    bool chooseRelation(const QVariant &relation, Platform::Error *error);

    std::weak_ptr<VKTProjectController> m_projectController;
    std::shared_ptr<WZDelayedInvocation> m_updateInvocation;
    std::unique_ptr<VKTFetchedResultsController> m_relationsController;
    QVariant m_inspectedLinkType;
    QVariant m_inspectedSource;
    QVariant m_inspectedRelation;
    QVariant m_inspectedTarget;
    quint64 m_currentRelationType = 0;
    QPointer<QWidget> m_titleLabel;
    QPointer<Platform::TextField> m_sourceLabel;
    QPointer<Platform::PopUpButton> m_relationButton;
    QPointer<Platform::TextField> m_targetLabel;
    QPointer<QWidget> m_separator;
};
