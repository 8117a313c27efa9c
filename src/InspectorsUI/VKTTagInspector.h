#pragma once

#include "InspectorsUI/VKTLinkedEntityInspector.h"
#include "InterfaceUI/ColorChooser/VKTColorChooser.h"
#include "InterfaceUI/ColorChooser/VKTColorTableController.h"

#include "Platform/AppKit/TextField.h"

#include <QPointer>

/*!
    \brief The inspected codes: the name (the rename goes to the first selected code; several
    codes never share a name, so the field is then disabled with "Multiple names") and the
    colour, shown by a colour chooser from x 50 to 66 points before the right edge. Clicking the
    chooser ends the window's editing and opens the shared colour table over the project's
    colours ("No Color" first); the chosen colour goes to every selected code in one action
    ("Change Code Color").

    \note Main thread only.
*/
class VKTTagInspector : public VKTLinkedEntityInspector, public VKTColorTableControllerDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTTagInspector, VKTLinkedEntityInspector)

public:
    // Hard assertion on a null controller ("Invalid parameter not satisfying: projectController").
    explicit VKTTagInspector(VKTProjectController *projectController, QObject *parent = nullptr);
    ~VKTTagInspector() override;

    QString inspectorCategory() const override;
    void updateView() override;

    // "chooseColor:" of the chooser.
    void chooseColor(QObject *sender);
    void didChooseColor(VKTColorTableController *controller, VKTColor *color) override;

    QWidget *titleLabel() const { return m_titleLabel; }
    Platform::TextField *nameTextField() const { return m_nameTextField; }
    QWidget *colorLabel() const { return m_colorLabel; }
    VKTColorChooser *colorChooser() const { return m_colorChooser; }
    QWidget *separator() const { return m_separator; }

protected:
    void viewDidLoad() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;
    void viewWillUnload() override;

private:
    static QWidget *buildView(QObject *owner);

    QPointer<QWidget> m_titleLabel;
    QPointer<Platform::TextField> m_nameTextField;
    QPointer<QWidget> m_colorLabel;
    QPointer<VKTColorChooser> m_colorChooser;
    QPointer<QWidget> m_separator;
    QPointer<VKTColorTableController> m_colorTable;
};
