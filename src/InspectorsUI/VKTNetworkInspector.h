#pragma once

#include "InspectorsUI/VKTInspector.h"

#include "Platform/AppKit/TextField.h"
#include <QList>

#include <QPointer>

/*!
    \brief The inspected networks: a title and the name; a name typed goes to every selected
    network in one rename action. An association stands for its target entity.

    \note Main thread only.
*/
class VKTNetworkInspector : public VKTInspector
{
    Q_OBJECT
    TAVREL_OBJECT(VKTNetworkInspector, VKTInspector)

public:
    explicit VKTNetworkInspector(QObject *parent = nullptr);
    ~VKTNetworkInspector() override;

    QString inspectorCategory() const override;
    VKTSelectedObject
    inspectedObjectForProposedInspectedObject(const VKTSelectedObject &object) const override;
    void updateView() override;

    QWidget *titleLabel() const { return m_titleLabel; }
    Platform::TextField *nameTextField() const { return m_nameTextField; }
    QWidget *separator() const { return m_separator; }

protected:
    void viewDidLoad() override;
    void viewWillUnload() override;

private:
    static QWidget *buildView(QObject *owner);

    QPointer<QWidget> m_titleLabel;
    QPointer<Platform::TextField> m_nameTextField;
    QPointer<QWidget> m_separator;
};

/*!
    \brief Four labelled rows for a network node's x, y, width and height (fields at x 109 to 7
    points before the right edge, labels of 101 points). No area lists it; it reads and writes
    no node values and observes nothing.

    \note Main thread only.
*/
class VKTNodeInspector : public VKTInspector
{
    Q_OBJECT
    TAVREL_OBJECT(VKTNodeInspector, VKTInspector)

public:
    explicit VKTNodeInspector(QObject *parent = nullptr);
    ~VKTNodeInspector() override;

    QString inspectorCategory() const override;
    void updateView() override;

    QWidget *titleLabel() const { return m_titleLabel; }
    // x, y, width, height.
    QList<QWidget *> rowLabels() const;
    QList<Platform::TextField *> textFields() const;
    QWidget *separator() const { return m_separator; }

protected:
    void viewDidLoad() override;

private:
    static QWidget *buildView(QObject *owner);

    QPointer<QWidget> m_titleLabel;
    QList<QPointer<QWidget>> m_rowLabels;
    QList<QPointer<Platform::TextField>> m_textFields;
    QPointer<QWidget> m_separator;
};
