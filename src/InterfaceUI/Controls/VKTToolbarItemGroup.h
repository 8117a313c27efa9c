#pragma once

#include "Platform/AppKit/ToolbarItem.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QStringList>

#include <optional>

class QToolButton;

namespace Platform {
class Responder;
} // namespace Platform

/*!
    \brief A toolbar item group shown as one segmented control, built from parallel lists: one
    image, label, action and (optionally) target per segment. Each segment sends its own action
    and is enabled on its own by the validation of the responder chain.

        auto *undoRedo = new VKTToolbarItemGroup(u"UndoRedo"_s,
            { undoImage, redoImage }, { tr("Undo"), tr("Redo") }, QStringList { u"undo:"_s,
   u"redo:"_s });

    The control is a row of momentary buttons, 32 points per segment (each button 30 wide) and
    27 high; the item is 8 points wider than the control. A null action name leaves its segment
    disabled for good. Targets are held weakly: a segment whose target has gone acts on the
    first responder, as one without a target does.

    Validation (validate(), called by the toolbar) asks for each segment the object that would
    receive its action (Platform::Application::targetForAction() from the segment's target): no
    action, no receiver or a receiver that does not answer the action disables the segment;
    otherwise the receiver's validateUserInterfaceItem() decides, handed a VKTUserInterfaceItem.

    \note Main thread only. Assertions: "cannot create empty itemGroup" for no images, "Arrays
    must have equal sizes" for lists of different lengths.
*/
class VKTToolbarItemGroup : public Platform::ToolbarItemGroup
{
    Q_OBJECT

public:
    // \a actionNames: one per segment, a null string for a segment without action; \a targets,
    // when given, one per segment (null for the first responder).
    VKTToolbarItemGroup(const QString &itemIdentifier, const QList<QIcon> &images,
                        const QStringList &labels, const QStringList &actionNames,
                        const std::optional<QList<Platform::Responder *>> &targets = std::nullopt,
                        QObject *parent = nullptr);
    ~VKTToolbarItemGroup() override;

    QWidget *control() const;
    qsizetype count() const { return m_images.size(); }
    QIcon imageForIndex(qsizetype index) const { return m_images.value(index); }
    QString labelForIndex(qsizetype index) const { return m_labels.value(index); }
    // Null for a segment without action.
    QString actionNameForIndex(qsizetype index) const { return m_actionNames.value(index); }
    QString selectorForIndex(qsizetype index) const { return actionNameForIndex(index); }
    // The segment's target while it lives; null for the first responder.
    Platform::Responder *targetForIndex(qsizetype index) const;
    bool hasTargets() const { return m_hasTargets; }

    QSizeF minSize() const { return m_minSize; }
    QSizeF maxSize() const { return m_maxSize; }
    QToolButton *segmentButton(qsizetype index) const { return m_buttons.value(index); }
    bool isEnabledForSegment(qsizetype index) const;

    // The control's action: sends the segment's action to its target (the responder chain when
    // none) with the group as sender.
    void controlClicked(qsizetype index);
    void validate() override;

    // A new group with the same identifier, images, labels, actions and targets.
    [[nodiscard]] VKTToolbarItemGroup *copy(QObject *parent = nullptr) const;

private:
    struct WeakTarget
    {
        Platform::Responder *responder = nullptr;
        QPointer<QObject> object;
    };

    QList<QIcon> m_images;
    QStringList m_labels;
    QStringList m_actionNames;
    QHash<qsizetype, WeakTarget> m_targets;
    bool m_hasTargets = false;
    QPointer<QWidget> m_control;
    QList<QToolButton *> m_buttons;
    QSizeF m_minSize;
    QSizeF m_maxSize;
};
