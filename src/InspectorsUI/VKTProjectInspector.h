#pragma once

#include "ActionsUI/NSResponder+VKTActions.h"
#include "InspectorsUI/VKTInspector.h"

#include "Platform/AppKit/TextField.h"
#include <QList>

#include <QPointer>

class VKTProjectController;

/*!
    \brief The inspected project: its name (renamed through the project rename action), its
    current user and ten counts of its contents (documents, document groups, quotations, codes,
    code groups, memos, memo groups, networks, code links, quotation links).

    Rows: labels of 101 points at x 4, values from x 109 to 7 points before the right edge; 16
    points above the current user and above the documents, 8 between the other counts. The
    counts are read again on each layout pass, and every change of the project's main context
    lays the pane out at once; the name field's frame changes once per pass
    ("VKTProjectInspector UVI").

    The pane keeps its project controller (weakly) and provides it to the actions it performs.

    \note Main thread only.
*/
class VKTProjectInspector : public VKTInspector, public VKTProjectControllerProviding
{
    Q_OBJECT
    TAVREL_OBJECT(VKTProjectInspector, VKTInspector)

public:
    // Hard assertion on a null controller ("Invalid parameter not satisfying: projectController").
    explicit VKTProjectInspector(VKTProjectController *projectController,
                                 QObject *parent = nullptr);
    ~VKTProjectInspector() override;

    QString inspectorCategory() const override;
    void updateView() override;
    std::shared_ptr<VKTProjectController> projectController() const override;

    // The key paths of the value rows, current user first, then the ten counts.
    static const QStringList &valueKeyPaths();

    QWidget *titleLabel() const { return m_titleLabel; }
    Platform::TextField *nameTextField() const { return m_nameTextField; }
    // In the order of valueKeyPaths().
    QList<QWidget *> rowLabels() const;
    QList<Platform::TextField *> valueTextFields() const;
    QWidget *separator() const { return m_separator; }
    int updateViewCount() const { return m_updateViews; }

protected:
    void viewDidLoad() override;
    void viewWillUnload() override;

private:
    static QWidget *buildView(QObject *owner);

    std::weak_ptr<VKTProjectController> m_projectController;
    QPointer<QWidget> m_titleLabel;
    QPointer<Platform::TextField> m_nameTextField;
    QList<QPointer<QWidget>> m_rowLabels;
    QList<QPointer<Platform::TextField>> m_valueTextFields;
    QPointer<QWidget> m_separator;
    int m_updateViews = 0;
};
