#pragma once

#include "CodingTools/VKTSplitTagAssignments.h"
#include "CodingToolsUI/VKTSplitTagTableAreaDelegate.h"
#include "Interface/VKTRestorable.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class VKTAreaHost;
class VKTBoxArea;
class VKTCreateTagsWindowController;
class VKTEntityPreviewArea;
class VKTSplitTagTableArea;
class VKTTag;

namespace Platform {
class Alert;
} // namespace Platform

/*!
    \brief The split window of one code: new code names collected through the create-codes
    sheet, the table that assigns the code's quotations to them (VKTSplitTagTableArea) above a
    preview of the selected quotation, "Copy Comments" and "Mutually Exclusive", and Done, which
    runs the split action (one undo step "Split Code") and closes the window once it completed.

    Nothing is stored before Done: the assignments live in the window. The original code's own
    set is kept by the code, not by its name, and goes to the action under the code's current
    name, so a rename while the window is open neither creates a code of the old name nor
    loses the set. When every quotation has been ticked away from the original code, Done asks
    "Delete original code?" ("Delete", "Keep", "Cancel"). Names that the code name rule cleans
    to nothing, the original's own name and repeats are not added; a name that later becomes
    the original's name or a smart code's is dropped. Deleting the original code orders the
    window out; Done then only beeps.

    Saved state: "Frame", "AreaHost", "TagNames" (only with names), "MutuallyExclusive",
    "CopyComments"; restored names start without ticks. The project saves it as
    "SplitTagWindowController" with "TagID", the code's UUID.

    \note Main thread only.
*/
class VKTSplitTagWindowController : public VKTWindowController,
                                    public VKTSplitTagTableAreaDelegate,
                                    public VKTRestorable
{
    Q_OBJECT

public:
    // Hard assertion: a code ("originalTag").
    explicit VKTSplitTagWindowController(VKTTag *originalTag, QObject *parent = nullptr);
    ~VKTSplitTagWindowController() override;

    // Registers the kind "VKTSplitTagWindowController" with the project windows. Once.
    static void install();

    VKTTag *originalTag() const { return m_originalTag; }
    const VKTSplitTagAssignments &assignments() const { return m_assignments; }
    const QStringList &tagNames() const { return m_assignments.tagNames(); }
    bool isMutuallyExclusive() const { return m_mutuallyExclusive; }
    bool copiesComments() const { return m_copyComments; }

    // After the window loaded.
    VKTSplitTagTableArea *tableArea() const;
    VKTEntityPreviewArea *previewArea() const;
    QLabel *tagNameLabel() const;
    QCheckBox *commentsButton() const;
    QCheckBox *mutuallyExclusiveButton() const;
    QPushButton *doneButton() const;
    VKTCreateTagsWindowController *createTagsWindowController() const;
    // The alert Done shows while it is up; null otherwise.
    Platform::Alert *noRemainingQuotationsAlert() const { return m_alert.get(); }

    // Commands.
    void addTags(QObject *sender);
    void done(QObject *sender);
    void toggleCopyComments(QObject *sender);
    void toggleMutuallyExclusive(QObject *sender);
    void cancelOperation(QObject *sender);

    // What the create-codes sheet hands back: cleaned, the empty, repeated and original names
    // left out, appended.
    void addTagNames(const QStringList &names);
    void setMutuallyExclusive(bool exclusive);
    void setCopyComments(bool copy);

    void updateView();
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;
    void windowDidMove(Platform::Window *window) override;
    void windowDidResize(Platform::Window *window) override;

    // VKTSplitTagTableAreaDelegate
    void splitTagTableAreaDidSelectQuotation(VKTSplitTagTableArea *area,
                                             VKTQuotation *quotation) override;
    void splitTagTableAreaDidRemoveTagName(VKTSplitTagTableArea *area,
                                           const QString &name) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void registerCommands();
    void contextDidChange(const Platform::Notification &notification);
    void performSplit(bool deleteOriginalTag, QObject *sender);
    QString cleanedName(const QString &name) const;

    VKTTag *m_originalTag;
    VKTSplitTagAssignments m_assignments;
    bool m_mutuallyExclusive = false;
    bool m_copyComments = true;
    QPointer<VKTAreaHost> m_areaHost;
    QPointer<VKTBoxArea> m_rootArea;
    QPointer<VKTSplitTagTableArea> m_tableArea;
    QPointer<VKTEntityPreviewArea> m_previewArea;
    QPointer<QLabel> m_tagNameLabel;
    QPointer<QCheckBox> m_commentsButton;
    QPointer<QCheckBox> m_mutuallyExclusiveButton;
    QPointer<QPushButton> m_addButton;
    QPointer<QPushButton> m_doneButton;
    QPointer<VKTCreateTagsWindowController> m_createTagsWindowController;
    std::unique_ptr<Platform::Alert> m_alert;
    Platform::NotificationCenter::ObserverToken m_contextObservation = 0;
};
