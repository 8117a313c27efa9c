/*
 * Shows pairs of overlapping quotations as a two-column table, left and right quotation, with a
 * placeholder laid over it while there are no pairs or progress is shown. The list set from
 * outside is the only row data; cells look up their quotations by ID in the project's context when
 * the table asks for them. Selection, double clicks and link clicks go out through the delegate,
 * the selection always by way of one reporting method. Pairs and placeholder strings may be set
 * before the view is loaded, as they are stored and applied on loading.
 */
#include "CodingToolsUI/VKTRedundantCodingsTableArea.h"

#include "CodingTools/VKTRedundantCodingsRules.h"
#include "CodingToolsUI/VKTRedundantCodingsTableAreaDelegate.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/Foundation/Assertions.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "ProjectController/VKTProjectController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Looks the text up in this area's translation context; Qt hands back the English text when no
// translation is found.
QString pairTableText(const char *english)
{
    return QCoreApplication::translate("VKTRedundantCodingsTableArea_", english);
}

void pairTableBeep()
{
    Platform::Application::shared().beep();
}

// Dynamic property on a cell's link button holding the row the cell currently shows. The click
// handler reads it at click time, because a pooled cell can be reused for another row.
const char *const pairRowProperty = "VKTRedundantCodingsRow";

// A cell: the quotation's title and a link button at the right edge.
class PairCell : public QWidget
{
public:
    explicit PairCell(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(2, 0, 0, 0);
        layout->setSpacing(0);
        title = new QLabel(this);
        // Plain text keeps Qt from interpreting a title that happens to look like rich text.
        title->setTextFormat(Qt::PlainText);
        // Ignored lets the label become narrower than its text, so a long title cannot push the
        // link button out of a narrow column.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(title, 1);
        link = new QToolButton(this);
        link->setAutoRaise(true);
        link->setFixedSize(14, 16);
        link->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
        // Clicking the link leaves the keyboard focus where it was.
        link->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(link);
    }
    QLabel *title;
    QToolButton *link;
};

} // namespace

// The controller is held weakly: it must exist here, but later uses have to lock it and cope with
// it being gone.
VKTRedundantCodingsTableArea::VKTRedundantCodingsTableArea(
    const std::shared_ptr<VKTProjectController> &projectController, QObject *parent)
    : VKTArea({}, parent)
    , m_projectController(projectController)
{
    TAVREL_PARAMETER_ASSERT(projectController);
}

VKTRedundantCodingsTableArea::~VKTRedundantCodingsTableArea()
{
    // The table calls back into this object as delegate and data source, so both are cleared in
    // case the table outlives the area.
    if (m_tableView) {
        m_tableView->setDelegate(nullptr);
        m_tableView->setDataSource(nullptr);
    }
}

Platform::TableView *VKTRedundantCodingsTableArea::tableView() const
{
    return m_tableView;
}

VKTPlaceholderView *VKTRedundantCodingsTableArea::placeholderView() const
{
    return m_placeholderView;
}

void VKTRedundantCodingsTableArea::loadView()
{
    auto *root = new WZView(Platform::Rect(0, 0, 200, 200));
    root->resize(200, 200);
    root->setBackgroundColor(Qt::white);
    auto *table = new Platform::TableView(root);
    // The table is one unit taller than its root, 201 for a height of 200, and the root clips the
    // excess. The resize handling in eventFilter keeps the same offset.
    table->setGeometry(0, 0, root->width(), root->height() + 1);
    table->setObjectName(areaIdentifier().isEmpty() ? u"VKTRedundantCodingsTable"_s
                                                    : areaIdentifier());
    table->setFrameShape(QFrame::NoFrame);
    table->setRowHeight(16);
    table->setAlternatingRowColors(true);
    table->setAllowsMultipleSelection(false);
    table->setUsesViewPool(true);
    table->horizontalHeader()->setSectionsMovable(false);
    // The order matters: index 0 must be the left column, since quotationAt takes column 0 for the
    // first quotation of a pair and any other column for the second.
    const struct
    {
        QString identifier;
        const char *title;
        const char *toolTip;
        double width;
    } columns[] = {
        { leftColumn, "Left Quotation",
          "This is the quotation on the left-hand side of the selected quotation pair.", 99 },
        { rightColumn, "Right Quotation",
          "This is the quotation on the right-hand side of the selected quotation pair.", 100 },
    };
    for (const auto &spec : columns) {
        auto column = std::make_unique<Platform::TableColumn>(spec.identifier);
        column->setTitle(pairTableText(spec.title));
        column->setHeaderToolTip(pairTableText(spec.toolTip));
        column->setMinWidth(30);
        column->setWidth(spec.width);
        column->setEditable(false);
        table->addTableColumn(std::move(column));
    }
    // Stretch makes the header share out the available width itself, so users cannot drag the
    // column borders.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setDelegate(this);
    table->setDataSource(this);
    const QPointer<VKTRedundantCodingsTableArea> self(this);
    table->setDoubleAction([self](Platform::TableView *view) {
        if (self)
            self->doubleClickTableRow(view->clickedRow());
    });
    // Until this is set, reportSelection returns early, so nothing during the set-up above reaches
    // the area's delegate.
    m_tableView = table;

    m_placeholderView = new VKTPlaceholderView(Platform::Rect(0, 0, 200, 200), root);
    m_placeholderView->setGeometry(root->rect());
    m_placeholderView->setString(m_placeholderString);
    m_placeholderView->setSecondaryString(m_placeholderSecondaryString);
    // The children have no layout; the filter resizes them along with the root.
    root->installEventFilter(this);
    setView(root);
    // Must follow setView, because updateView does nothing while the view is not loaded. This
    // shows pairs that were set beforehand.
    updateView();
}

bool VKTRedundantCodingsTableArea::eventFilter(QObject *watched, QEvent *event)
{
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize) {
        if (m_tableView)
            m_tableView->setGeometry(0, 0, view()->width(), view()->height() + 1);
        if (m_placeholderView)
            m_placeholderView->setGeometry(view()->rect());
    }
    return VKTArea::eventFilter(watched, event);
}

void VKTRedundantCodingsTableArea::setRedundantCodings(const QList<VKTRedundantCoding> &codings)
{
    // The selected pair stays selected where the new list still has it; otherwise none is.
    std::optional<VKTRedundantCoding> selected;
    // Read the selected pair before the list is replaced, as the row number only has meaning in
    // the old list.
    if (m_tableView) {
        const qint64 row = m_tableView->selectedRow();
        if (row >= 0 && row < m_redundantCodings.size())
            selected = m_redundantCodings.at(row);
    }
    m_redundantCodings = codings;
    if (!m_tableView)
        return;
    // Clearing first keeps the old row number from pointing at a different pair in the new list.
    // The delegate therefore hears of no selection from updateView, and then of the pair again if
    // it is found below.
    m_tableView->deselectAll();
    updateView();
    // Matches by value, not by row: with A, B, C listed and C selected, a new list C, D gives row
    // 0, while A, B gives -1 and leaves nothing selected.
    const qsizetype row = selected ? m_redundantCodings.indexOf(*selected) : -1;
    if (row >= 0) {
        m_tableView->selectRowIndexes(Platform::IndexSet(row), false);
        reportSelection();
    }
}

void VKTRedundantCodingsTableArea::setPlaceholderString(const QString &string)
{
    m_placeholderString = string;
    if (m_placeholderView)
        m_placeholderView->setString(string);
}

void VKTRedundantCodingsTableArea::setPlaceholderSecondaryString(const QString &string)
{
    m_placeholderSecondaryString = string;
    if (m_placeholderView)
        m_placeholderView->setSecondaryString(string);
}

void VKTRedundantCodingsTableArea::setShowProgress(bool show)
{
    m_showProgress = show;
    if (m_placeholderView)
        m_placeholderView->setShowProgress(show);
    updateView();
}

// Reloads the rows and chooses between table and placeholder. With three pairs and progress on,
// the table is hidden and the placeholder shown; with progress off it is the reverse. With no
// pairs and no progress both are visible, the placeholder on top. It ends by reporting the
// selection, so the delegate may be told of an unchanged one.
void VKTRedundantCodingsTableArea::updateView()
{
    if (!isViewLoaded() || !m_tableView)
        return;
    m_tableView->reloadData();
    const bool rows = !m_redundantCodings.isEmpty();
    m_tableView->setVisible(!m_showProgress);
    m_tableView->setAlternatingRowColors(!m_showProgress && rows);
    m_placeholderView->setVisible(m_showProgress || !rows);
    m_placeholderView->raise();
    reportSelection();
}

// Passes null when no row is selected or the row lies outside the list. Otherwise the pointer
// refers into the stored list, so a delegate must copy the pair to keep it beyond the next
// setRedundantCodings.
void VKTRedundantCodingsTableArea::reportSelection()
{
    if (!m_delegate || !m_tableView)
        return;
    const qint64 row = m_tableView->selectedRow();
    m_delegate->redundantCodingsTableAreaDidSelectRedundantCoding(
        this, row >= 0 && row < m_redundantCodings.size() ? &m_redundantCodings.at(row) : nullptr);
}

// Resolves the quotation anew on each call instead of caching it. Gives null for a row outside the
// list or once the project controller is gone.
VKTQuotation *VKTRedundantCodingsTableArea::quotationAt(qint64 row, qint64 column) const
{
    const std::shared_ptr<VKTProjectController> controller = m_projectController.lock();
    if (!controller || row < 0 || row >= m_redundantCodings.size())
        return nullptr;
    const VKTRedundantCoding &coding = m_redundantCodings.at(row);
    return VKTRedundantCodingsRules::existingQuotation(controller->managedObjectContext().get(),
                                                       column == 0 ? coding.quotationID1()
                                                                   : coding.quotationID2());
}

void VKTRedundantCodingsTableArea::doubleClickTableRow(qint64 row)
{
    // A double click that hit no row, such as row -1, only beeps.
    if (row < 0 || row >= m_redundantCodings.size())
        return pairTableBeep();
    if (m_delegate)
        m_delegate->redundantCodingsTableAreaDidDoubleClickRedundantCoding(
            this, m_redundantCodings.at(row));
}

void VKTRedundantCodingsTableArea::clickedLink(qint64 row, qint64 column)
{
    if (row < 0 || row >= m_redundantCodings.size())
        return pairTableBeep();
    // The quotation passed on can be null, for instance when the project controller is gone, so
    // the delegate has to handle that.
    if (m_delegate)
        m_delegate->redundantCodingsTableAreaShouldOpenQuotation(this, quotationAt(row, column));
}

QToolButton *VKTRedundantCodingsTableArea::linkButton(qint64 row, qint64 column) const
{
    QWidget *cell = m_tableView ? m_tableView->viewAtColumn(column, row, true) : nullptr;
    // PairCell has no Q_OBJECT macro, hence dynamic_cast rather than qobject_cast; a null cell
    // simply gives null.
    auto *pair = dynamic_cast<PairCell *>(cell);
    return pair ? pair->link : nullptr;
}

qint64 VKTRedundantCodingsTableArea::numberOfRowsInTableView(Platform::TableView *)
{
    return m_redundantCodings.size();
}

QVariant VKTRedundantCodingsTableArea::objectValueForTableColumn(Platform::TableView *,
                                                                 Platform::TableColumn *, qint64)
{
    // No value is needed, as viewForTableColumn supplies widgets that carry their own text.
    return {};
}

QWidget *VKTRedundantCodingsTableArea::viewForTableColumn(Platform::TableView *tableView,
                                                          Platform::TableColumn *column, qint64 row)
{
    if (!column || row < 0 || row >= m_redundantCodings.size())
        return nullptr;
    // Pooled cells are fetched by column identifier, so a reused cell stays in its column and the
    // side captured by its click handler remains right.
    auto *cell = dynamic_cast<PairCell *>(tableView->makeViewWithIdentifier(column->identifier()));
    if (!cell) {
        cell = new PairCell;
        Platform::TableView::setIdentifierOfView(cell, column->identifier());
        const QPointer<VKTRedundantCodingsTableArea> self(this);
        const bool left = column->identifier() == leftColumn;
        QToolButton *link = cell->link;
        // Connected once, when the cell is created; connecting on reuse would make one click open
        // the quotation several times. The guarded pointer covers a cell that outlives the area.
        QObject::connect(link, &QToolButton::clicked, link, [self, link, left] {
            if (self)
                self->clickedLink(link->property(pairRowProperty).toLongLong(), left ? 0 : 1);
        });
    }
    // Set on every pass, new cell or reused, or the link would act on the row shown before.
    cell->link->setProperty(pairRowProperty, row);
    // The table's own small font, as its rows are 16 points high.
    cell->title->setFont(tableView->font());
    VKTQuotation *quotation = quotationAt(row, column->identifier() == leftColumn ? 0 : 1);
    cell->title->setText(
        VKTEntityView::attributedTitleForEntity(quotation, true, true, true, true).string());
    return cell;
}

void VKTRedundantCodingsTableArea::selectionDidChange(Platform::TableView *)
{
    reportSelection();
}
