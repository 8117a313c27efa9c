#pragma once

#include "CodingTools/VKTFocusGroupsCoding.h"
#include "Interface/VKTFetchedResultsController.h"
#include "InterfaceUI/VKTViewController.h"
#include "Platform/Foundation/WeakRef.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QRadioButton;
class VKTDocument;
class VKTEntity;
class VKTEntityGroup;
class VKTManagedObjectContext;

namespace Platform {
class PopUpButton;
}

// What the focus-group wizard searches: one document or the text documents of a group.
enum VKTFocusGroupsScopeType : quint64 {
    VKTFocusGroupsScopeTypeDocument = 0,
    VKTFocusGroupsScopeTypeDocumentGroup = 1,
};

/*!
    \brief The focus-group wizard's first stage, "Pattern": the speaker pattern (the two fixed
    ones or the user's own, radio buttons tagged 0 to 2 with the custom pattern's field) and the
    scope (a text document or a document group, radio buttons tagged 0 and 1, each with its
    pop-up).

    The documents pop-up lists the project's text documents in their default order, narrowed by
    the global filters of documents (\a globalFilteredDocuments, none: no filter); the group
    pop-up every document group. Both lists follow the project's changes. Key-value observable:
    "customPattern", "document", "documentGroup".

    \note Main thread only.
*/
class VKTFocusGroupsWizardStage1Controller : public VKTViewController,
                                             public VKTFetchedResultsControllerDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTFocusGroupsWizardStage1Controller, VKTViewController)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString shortTitle READ shortTitle)

public:
    using FilteredDocuments = std::function<std::optional<QSet<VKTEntity *>>()>;

    VKTFocusGroupsWizardStage1Controller(std::shared_ptr<VKTManagedObjectContext> context,
                                         FilteredDocuments globalFilteredDocuments,
                                         QObject *parent = nullptr);
    ~VKTFocusGroupsWizardStage1Controller() override;

    QString title() const;
    QString shortTitle() const;

    VKTFocusGroupsPatternType patternType() const { return m_patternType; }
    void setPatternType(VKTFocusGroupsPatternType type);
    QString customPattern() const { return m_customPattern; }
    void setCustomPattern(const QString &pattern);
    bool patternCustomTextFieldEnabled() const
    {
        return m_patternType == VKTFocusGroupsPatternTypeCustom;
    }
    VKTFocusGroupsScopeType scopeType() const { return m_scopeType; }
    void setScopeType(VKTFocusGroupsScopeType type);
    VKTDocument *document() const;
    void setDocument(VKTDocument *document);
    VKTEntityGroup *documentGroup() const;
    void setDocumentGroup(VKTEntityGroup *group);

    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const
    {
        return m_context.lock();
    }
    // The documents the pop-up offers (none first stands for no choice), after the view loaded.
    QList<VKTDocument *> offeredDocuments() const;
    QList<VKTEntityGroup *> offeredDocumentGroups() const;

    // The pattern and scope radio buttons take the sender's "tag"; the wizard's buttons follow.
    void choosePattern(QObject *sender);
    void chooseScope(QObject *sender);
    // The field's value is customPattern() itself.
    void changeCustomPattern(QObject *sender);

    QRadioButton *patternOption1Button() const;
    QRadioButton *patternOption2Button() const;
    QRadioButton *patternCustomButton() const;
    QLineEdit *patternCustomTextField() const;
    QRadioButton *scopeDocumentButton() const;
    QRadioButton *scopeDocumentGroupButton() const;
    Platform::PopUpButton *documentsButton() const;
    Platform::PopUpButton *documentGroupButton() const;

    void controllerDidChangeContent(VKTFetchedResultsController *controller) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillUnload() override;

private:
    std::unique_ptr<VKTFetchedResultsController> makeListController(const QString &entityName,
                                                                    bool groups);
    void configurePopUp(Platform::PopUpButton *button, bool groups);
    void showChoices();
    void updateWizardButtons();

    std::weak_ptr<VKTManagedObjectContext> m_context;
    FilteredDocuments m_globalFilteredDocuments;
    VKTFocusGroupsPatternType m_patternType = VKTFocusGroupsPatternTypeColon;
    QString m_customPattern;
    VKTFocusGroupsScopeType m_scopeType = VKTFocusGroupsScopeTypeDocument;
    Platform::WeakRef<VKTDocument> m_document;
    Platform::WeakRef<VKTEntityGroup> m_documentGroup;
    std::unique_ptr<VKTFetchedResultsController> m_documentsController;
    std::unique_ptr<VKTFetchedResultsController> m_documentGroupsController;
    QList<QPointer<QRadioButton>> m_patternButtons;
    QList<QPointer<QRadioButton>> m_scopeButtons;
    QPointer<QLineEdit> m_patternCustomTextField;
    QPointer<Platform::PopUpButton> m_documentsButton;
    QPointer<Platform::PopUpButton> m_documentGroupButton;
};
