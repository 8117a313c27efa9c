#pragma once

#include "InspectorsUI/VKTLinkedEntityInspector.h"

#include "Platform/AppKit/TextField.h"

#include "InterfaceUI/Controls/VKTButtonTextField.h"

#include <QPointer>

/*!
    \brief The inspected quotations: the display name (the name, or the excerpt of an unnamed
    quotation; clearing the name shows the excerpt again) and the name of the quotation's
    document, with a button that opens the quotation in front (the project window's opening;
    a beep where there is none).

    \note Main thread only.
*/
class VKTQuotationInspector : public VKTLinkedEntityInspector
{
    Q_OBJECT
    TAVREL_OBJECT(VKTQuotationInspector, VKTLinkedEntityInspector)

public:
    // Hard assertion on a null controller ("Invalid parameter not satisfying: projectController").
    explicit VKTQuotationInspector(VKTProjectController *projectController,
                                   QObject *parent = nullptr);
    ~VKTQuotationInspector() override;

    QString inspectorCategory() const override;
    // "openQuotation:" of the document button.
    void openQuotation(QObject *sender);
    void updateView() override;

    QWidget *titleLabel() const { return m_titleLabel; }
    Platform::TextField *nameTextField() const { return m_nameTextField; }
    QWidget *documentLabel() const { return m_documentLabel; }
    VKTButtonTextField *documentTextField() const { return m_documentTextField; }
    QWidget *separator() const { return m_separator; }

protected:
    void viewDidLoad() override;
    void viewWillUnload() override;

private:
    static QWidget *buildView(QObject *owner);

    QPointer<QWidget> m_titleLabel;
    QPointer<Platform::TextField> m_nameTextField;
    QPointer<QWidget> m_documentLabel;
    QPointer<VKTButtonTextField> m_documentTextField;
    QPointer<QWidget> m_separator;
};
