#pragma once

#include "InspectorsUI/VKTLinkedEntityInspector.h"

#include <QLineEdit>
#include <QPointer>

class WZDelayedInvocation;

/*!
    \brief Who made the inspected entities and when, and who changed them last and when: two
    label rows of 72 points at x 4 and four read-only fields from x 80 to 7 points before the
    right edge, bound to the common values of the inspected objects (several different ones show
    "Multiple values").

    \note Main thread only.
*/
class VKTOwnershipInspector : public VKTLinkedEntityInspector
{
    Q_OBJECT
    TAVREL_OBJECT(VKTOwnershipInspector, VKTLinkedEntityInspector)

public:
    explicit VKTOwnershipInspector(QObject *parent = nullptr);
    ~VKTOwnershipInspector() override;

    QString inspectorCategory() const override;
    void updateView() override;

    QWidget *titleLabel() const { return m_titleLabel; }
    QWidget *createdLabel() const { return m_createdLabel; }
    QLineEdit *createdTextField() const { return m_createdTextField; }
    QLineEdit *creatorTextField() const { return m_creatorTextField; }
    QWidget *changedLabel() const { return m_changedLabel; }
    QLineEdit *changedTextField() const { return m_changedTextField; }
    QLineEdit *changerTextField() const { return m_changerTextField; }
    QWidget *separator() const { return m_separator; }

protected:
    void viewDidLoad() override;
    void viewWillUnload() override;

private:
    static QWidget *buildView(QObject *owner);

    QPointer<QWidget> m_titleLabel;
    QPointer<QWidget> m_createdLabel;
    QPointer<QLineEdit> m_createdTextField;
    QPointer<QLineEdit> m_creatorTextField;
    QPointer<QWidget> m_changedLabel;
    QPointer<QLineEdit> m_changedTextField;
    QPointer<QLineEdit> m_changerTextField;
    QPointer<QWidget> m_separator;
};

/*!
    \brief When a coding seen as a directed link was made and by which coder (shown only in
    intercoder agreement mode, where codings have the DirectedLink category). Its objects are the
    directed links themselves; it lays itself out again after each real change of them.

    \note Main thread only.
*/
class VKTDirectedLinkOwnerInspector : public VKTInspector
{
    Q_OBJECT
    TAVREL_OBJECT(VKTDirectedLinkOwnerInspector, VKTInspector)

public:
    explicit VKTDirectedLinkOwnerInspector(QObject *parent = nullptr);
    ~VKTDirectedLinkOwnerInspector() override;

    QString inspectorCategory() const override;
    void updateView() override;

    QWidget *titleLabel() const { return m_titleLabel; }
    QLineEdit *createdTextField() const { return m_createdTextField; }
    QLineEdit *creatorTextField() const { return m_creatorTextField; }
    QWidget *separator() const { return m_separator; }
    int updateViewCount() const { return m_updateViews; }

protected:
    void viewDidLoad() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;
    void viewWillUnload() override;

private:
    static QWidget *buildView(QObject *owner);

    QPointer<QWidget> m_titleLabel;
    QPointer<QLineEdit> m_createdTextField;
    QPointer<QLineEdit> m_creatorTextField;
    QPointer<QWidget> m_separator;
    std::shared_ptr<WZDelayedInvocation> m_updateViewInvocation;
    int m_updateViews = 0;
};
