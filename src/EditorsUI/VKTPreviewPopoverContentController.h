#pragma once

#include "InterfaceUI/VKTViewController.h"

#include <QPointer>

#include <memory>

class QLabel;
class QPushButton;
class VKTEntity;
class VKTPopoverController;
class VKTProjectController;

/*!
    \brief The content of the popover that previews a quotation or memo named in the coding
    margin: the entity's title (colour, number and name, shortened in the middle) and an "Open"
    button that closes the popover and opens the entity (in its editor, else in its browser).

    \note Main thread.
*/
class VKTPreviewPopoverContentController : public VKTViewController
{
    Q_OBJECT
    TAVREL_OBJECT(VKTPreviewPopoverContentController, VKTViewController)

public:
    // A popover controller that owns its preview. Hard assertion "entity != nil".
    [[nodiscard]] static std::unique_ptr<VKTPopoverController>
    createPopoverControllerForEntity(VKTEntity *entity, VKTProjectController *projectController);

    VKTPreviewPopoverContentController(VKTEntity *entity, VKTProjectController *projectController,
                                       QObject *parent = nullptr);
    ~VKTPreviewPopoverContentController() override;

    VKTEntity *entity() const { return m_entity; }
    QLabel *titleLabel() const;
    QPushButton *openButton() const;
    void openButtonAction();

protected:
    void loadView() override;

private:
    VKTEntity *m_entity;
    std::weak_ptr<VKTProjectController> m_projectController;
    QPointer<QLabel> m_titleLabel;
    QPointer<QPushButton> m_openButton;
};
