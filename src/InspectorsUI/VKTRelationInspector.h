#pragma once

#include "InspectorsUI/VKTInspector.h"
#include "InterfaceUI/ColorChooser/VKTColorTableController.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/AppKit/TextField.h"

#include <QList>
#include <QPointer>

class VKTAction;
class VKTColorChooser;
class VKTRelation;

/*!
    \brief The properties of the selected relations: name, symbol, short name, formal type, line
    width, line style, layout direction and colour, each the common value of the relations or a
    placeholder ("Multiple names", "No symbol", ...). Each edit is one undoable action on every
    selected relation; the name only for one relation at a time (with several the field shows
    the common name read-only).

    A line width is a whole number from 0 to 100; anything else is refused before it reaches an
    action.

    \note Main thread only.
*/
class VKTRelationInspector : public VKTInspector, public VKTColorTableControllerDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTRelationInspector, VKTInspector)

public:
    // The widest line a relation takes.
    static constexpr quint64 MaximumLineWidth = 100;

    explicit VKTRelationInspector(QObject *parent = nullptr);
    ~VKTRelationInspector() override;

    QString inspectorCategory() const override;
    void updateView() override;

    // "chooseColor:" of the chooser.
    void chooseColor(QObject *sender);
    void didChooseColor(VKTColorTableController *controller, VKTColor *color) override;

    // The line width a text stands for: a whole number 0-100; nullopt for anything else.
    static std::optional<quint64> lineWidthForText(const QVariant &value);

    QWidget *titleLabel() const { return m_titleLabel; }
    Platform::TextField *nameTextField() const { return m_nameTextField; }
    Platform::TextField *symbolTextField() const { return m_symbolTextField; }
    Platform::TextField *shortNameTextField() const { return m_shortNameTextField; }
    Platform::PopUpButton *formalButton() const { return m_formalButton; }
    Platform::TextField *lineWidthTextField() const { return m_lineWidthTextField; }
    Platform::PopUpButton *lineStyleButton() const { return m_lineStyleButton; }
    Platform::PopUpButton *directionButton() const { return m_directionButton; }
    VKTColorChooser *colorChooser() const { return m_colorChooser; }
    QWidget *separator() const { return m_separator; }

protected:
    void viewDidLoad() override;
    void viewWillUnload() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;

private:
    static QWidget *buildView(QObject *owner);
    QList<VKTRelation *> selectedRelations() const;
    // Performs \a action on the pane for a binding; false with \a error when it did not complete.
    bool performEdit(const std::shared_ptr<VKTAction> &action, Platform::Error *error);

    QPointer<QWidget> m_titleLabel;
    QPointer<Platform::TextField> m_nameTextField;
    QPointer<QWidget> m_symbolLabel;
    QPointer<Platform::TextField> m_symbolTextField;
    QPointer<QWidget> m_shortNameLabel;
    QPointer<Platform::TextField> m_shortNameTextField;
    QPointer<QWidget> m_formalLabel;
    QPointer<Platform::PopUpButton> m_formalButton;
    QPointer<QWidget> m_lineWidthLabel;
    QPointer<Platform::TextField> m_lineWidthTextField;
    QPointer<QWidget> m_lineStyleLabel;
    QPointer<Platform::PopUpButton> m_lineStyleButton;
    QPointer<QWidget> m_directionLabel;
    QPointer<Platform::PopUpButton> m_directionButton;
    QPointer<QWidget> m_colorLabel;
    QPointer<VKTColorChooser> m_colorChooser;
    QPointer<QWidget> m_separator;
    QPointer<VKTColorTableController> m_colorTable;
};
