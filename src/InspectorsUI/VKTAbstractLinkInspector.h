#pragma once

#include "InspectorsUI/VKTEntityTableInspector.h"
#include "ModelKit/Model/VKTLink.h"

#include <memory>

class VKTDirectedLink;

/*!
    \brief The panes that list the entities linked to the inspected entities: codes, memos or
    quotations (one kind each), titled by the kind, every linked entity once.

    A kind collects, for each inspected entity, two lists of directed links (updateInspectedLinks(),
    each link seen from the inspected entity), kept through the project's global filter of the
    row kind; the rows are the distinct targets in the kind's default order, and each row stands
    for every link between it and any inspected entity. Opening a row opens its entity
    ("selectLink:"; double-click, Return, Enter), unlinking removes all links behind the selected
    rows in one action ("deleteLinks:"; Backspace, Delete, forward Delete). The context menu acts
    on the directed links behind the clicked rows.

    Links that went away (deleted, or with an end cleared) count as changes of the pane and are
    never rows.

    \note Main thread only.
*/
class VKTAbstractLinkInspector : public VKTEntityTableInspector
{
    Q_OBJECT
    TAVREL_OBJECT(VKTAbstractLinkInspector, VKTEntityTableInspector)

public:
    ~VKTAbstractLinkInspector() override;

    QString inspectorCategory() const override;

    const VKTLink::DirectedLinks &inspectedLinks() const { return m_inspectedLinks; }
    // Fills inspectedLinks() and the rows (and the kind's title). Abstract here: a hard
    // assertion "Abstract methods".
    virtual void updateInspectedLinks();

    // The links behind the selected rows, and behind the rows a context menu acts on.
    VKTLink::DirectedLinks selectedLinks() const;
    VKTLink::DirectedLinks selectedLinksForContextMenu() const;
    QVariantList selectedItems() const override;

    void selectLink(QObject *sender);
    void deleteLinks(QObject *sender);

protected:
    VKTAbstractLinkInspector(VKTProjectController *projectController, QObject *parent);

    using LinkList = VKTLink::DirectedLinks (*)(VKTEntity *entity);
    // Collects \a first then \a second of every inspected entity, keeps the links of the rows
    // the global filter of \a rowType admits and orders the rows.
    void collectLinks(LinkList first, LinkList second, VKTEntityType rowType);
    // The inspected entities, resolved.
    QList<VKTEntity *> inspectedEntities() const;

    QList<VKTEntity *> collectRows() override;
    bool changeConcernsPane(const VKTChangedObjects &changed) const override;
    QList<Platform::Object *> contextMenuObjects() const override;
    QString doubleActionSelector() const override;
    QString removeSelector() const override;
    QStringList rowActions() const override;
    bool followsGlobalFilters() const override { return true; }

private:
    VKTLink::DirectedLinks linksOfEntities(const QList<VKTEntity *> &entities) const;

    VKTLink::DirectedLinks m_inspectedLinks;
    QList<VKTEntity *> m_collectedRows;
};

// The codes coding an inspected quotation ("Codings"), or linked to an inspected code or memo
// ("Linked Codes").
class VKTTagLinkInspector : public VKTAbstractLinkInspector
{
    Q_OBJECT
    TAVREL_OBJECT(VKTTagLinkInspector, VKTAbstractLinkInspector)

public:
    explicit VKTTagLinkInspector(VKTProjectController *projectController,
                                 QObject *parent = nullptr);
    void updateInspectedLinks() override;
};

// The memos linked to the inspected entities ("Linked Memos").
class VKTMemoLinkInspector : public VKTAbstractLinkInspector
{
    Q_OBJECT
    TAVREL_OBJECT(VKTMemoLinkInspector, VKTAbstractLinkInspector)

public:
    explicit VKTMemoLinkInspector(VKTProjectController *projectController,
                                  QObject *parent = nullptr);
    void updateInspectedLinks() override;
};

// The quotations an inspected code codes ("Coded Quotations"), or linked to an inspected
// quotation or memo ("Linked Quotations").
class VKTQuotationLinkInspector : public VKTAbstractLinkInspector
{
    Q_OBJECT
    TAVREL_OBJECT(VKTQuotationLinkInspector, VKTAbstractLinkInspector)

public:
    explicit VKTQuotationLinkInspector(VKTProjectController *projectController,
                                       QObject *parent = nullptr);
    void updateInspectedLinks() override;
};
