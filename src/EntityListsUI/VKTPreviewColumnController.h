#pragma once

#include "EntityListsUI/VKTEntitiesColumnController.h"
#include "EntityListsUI/VKTEntityRowPreview.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <memory>

/*!
    \brief A row of the preview mode: a shaded title strip with the entity's title over the
    entity's preview. The strip of the first row reaches 1 point above the row.
*/
class VKTPreviewCellView : public QWidget
{
    Q_OBJECT

public:
    VKTPreviewCellView(std::unique_ptr<VKTEntityRowPreview> previewArea, QWidget *parent = nullptr);
    ~VKTPreviewCellView() override;

    QFrame *titleStrip() const { return m_strip; }
    QLabel *titleField() const { return m_title; }
    QWidget *previewContainer() const { return m_container; }
    VKTEntityRowPreview *previewArea() const { return m_previewArea.get(); }
    // Whether the cell shows the first row (its strip then starts 1 point higher).
    bool isFirstRow() const { return m_firstRow; }
    void setFirstRow(bool firstRow);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutParts();

    QPointer<QFrame> m_strip;
    QPointer<QLabel> m_title;
    QPointer<QWidget> m_container;
    // Owned: it lives as long as the cell.
    std::unique_ptr<VKTEntityRowPreview> m_previewArea;
    bool m_firstRow = false;
};

/*!
    \brief The one column of the preview mode (110-point rows): each row a VKTPreviewCellView,
    taken from the table's pool of cell widgets and filled anew when handed out.

    Title and previewed entity are set only when they change. A click into a preview selects its
    entity (Control toggles it, Shift selects the rows from the first selected one to the
    entity's first row); only a plain click lets the preview take the click too.
*/
class VKTPreviewColumnController : public VKTEntitiesColumnController
{
public:
    VKTPreviewColumnController(VKTEntitiesArea *area, const QString &identifier);
    ~VKTPreviewColumnController() override;

    std::unique_ptr<Platform::TableColumn> loadColumn() override;
    // Documents by number, quotations by their sortable object, links not at all, the rest by
    // name (numbers in names by value, case and diacritics ignored).
    std::optional<Platform::SortDescriptor> sortDescriptorAscending(bool ascending) override;
    QVariant objectValueForEntity(VKTEntity *entity, qint64 row) override;
    QWidget *viewForEntity(VKTEntity *entity, qint64 row) override;
    void updateView(QWidget *view, VKTEntity *entity, qint64 row) override;

    // A click into \a preview: selects its entity; true when the preview may take it too.
    bool previewWasClicked(VKTEntityRowPreview *preview);
};
