#pragma once

#include "InterfaceUI/VKTWindowController.h"
#include "Platform/AppKit/OutlineView.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QPushButton;
class QRadioButton;
class QUrl;
class VKTObjectChangeNode;
class VKTOutlineView;

namespace Platform {
class Error;
class OperationQueue;
} // namespace Platform

/*!
    \brief The sheet of a merge's review: the differences as a tree, the choice between keeping
    this project's values and taking over those of the merged project, the report export, and
    Merge or Cancel.

    The outline has one column; a node's row shows its title (an empty row for a node without
    one) in a cell view "TableCellView", and a node is expandable when it has children, which
    are asked for when it is first expanded. "Keep the values of this project" (tag 0) is chosen
    each time the window loads; "Take over the values of the merged project" (any other tag)
    sets keep() to false. Merge (done(), the default button) ends the sheet accepted, Cancel
    (cancelOperation(), also Escape) not accepted; the handler gets both once the sheet has
    gone. "Export Report…" (exportMergeReport()) asks for a place and a format ("Merge
    Report", "Export as:", DOC, DOCX, ODT) and writes the report of nodes() there on
    backgroundOperationQueue() under a progress sheet, one export at a time; a failure is shown
    on the sheet, which stays open. Without a report writer the button is hidden.

    \note Main thread only. The handler is required (parameter assertion "completionHandler");
    the nodes may be none (differences the tree does not show), and the sheet asks all the same.
*/
class VKTProjectDifferenceWindowController : public VKTWindowController,
                                             public Platform::OutlineViewDataSource,
                                             public Platform::OutlineViewDelegate
{
    Q_OBJECT

public:
    using CompletionHandler = std::function<void(bool accepted, bool keep)>;
    // Writes the report page at \a reportURL as a document of \a format at \a targetURL.
    using ReportWriter = std::function<bool(const QUrl &reportURL, const QUrl &targetURL,
                                            quint64 format, Platform::Error *error)>;

    explicit VKTProjectDifferenceWindowController(QObject *parent = nullptr);
    ~VKTProjectDifferenceWindowController() override;

    QString windowNibName() const override;

    void showSheetWithNodes(const QList<std::shared_ptr<VKTObjectChangeNode>> &nodes,
                            Platform::Window *window, CompletionHandler completionHandler);

    const QList<std::shared_ptr<VKTObjectChangeNode>> &nodes() const { return m_nodes; }
    void setNodes(const QList<std::shared_ptr<VKTObjectChangeNode>> &nodes);
    bool keep() const { return m_keep; }

    void done(QObject *sender = nullptr);
    void cancelOperation(QObject *sender = nullptr);
    // keep() becomes true for a sender of tag 0 ("tag" property), false for any other.
    void switchStrategy(QObject *sender);
    void exportMergeReport(QObject *sender = nullptr);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // Made on the first export, one operation at a time.
    Platform::OperationQueue *backgroundOperationQueue() const { return m_queue.get(); }

    // The writer of the export; none until one is set (the export is then not offered).
    static void setReportWriter(ReportWriter writer);
    static ReportWriter reportWriter();

    VKTOutlineView *outlineView() const;
    QRadioButton *keepButton() const;
    QRadioButton *takeButton() const;
    QPushButton *exportButton() const;

    // Outline data source and delegate.
    qint64 numberOfChildrenOfItem(Platform::OutlineView *outlineView, void *item) override;
    void *childOfItem(Platform::OutlineView *outlineView, qint64 index, void *item) override;
    bool isItemExpandable(Platform::OutlineView *outlineView, void *item) override;
    QVariant objectValueForTableColumn(Platform::OutlineView *outlineView,
                                       Platform::TableColumn *column, void *item) override;
    QWidget *viewForTableColumn(Platform::OutlineView *outlineView, Platform::TableColumn *column,
                                void *item) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void writeReport(const QUrl &target, quint64 format, bool openExternally);
    const QList<std::shared_ptr<VKTObjectChangeNode>> &childrenOf(void *item) const;

    QList<std::shared_ptr<VKTObjectChangeNode>> m_nodes;
    bool m_keep = true;
    std::unique_ptr<Platform::OperationQueue> m_queue;
    QPointer<VKTOutlineView> m_outline;
    QPointer<QRadioButton> m_keepButton;
    QPointer<QRadioButton> m_takeButton;
    QPointer<QPushButton> m_exportButton;
};
