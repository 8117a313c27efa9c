/*
 * Shows the speakers of a coding in a table and writes ticks and code names straight into that
 * coding, which is held by pointer, so there is no separate step to apply them. The model keeps no
 * rows of its own and reads them through the stage. Edited code names go from setData() to
 * changedCodes(), which stores them and has the model announce the row. The check boxes are
 * widgets laid over the first column, outside the model, so reloadData() must both reset the model
 * and build them again. A coding may be set before the view exists, as loadView() ends with a
 * reload.
 */
#include "CodingToolsUI/VKTFocusGroupsWizardStage2Controller.h"

#include "CodingToolsUI/VKTEditingTableView.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Foundation/Assertions.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString focusGroupsStage2Text(const char *english)
{
    return QCoreApplication::translate("VKTFocusGroupsWizardStage2Controller", english);
}

// The speakers of the stage's proposal: the check boxes are cell widgets of the first column,
// the second shows the name, the third edits the code names.
class FocusGroupsSpeakersModel : public QAbstractTableModel
{
public:
    // The stage is also the parent and deletes the model, which is why a plain pointer back to it
    // is enough.
    explicit FocusGroupsSpeakersModel(VKTFocusGroupsWizardStage2Controller *stage)
        : QAbstractTableModel(stage)
        , m_stage(stage)
    { }

    // The table is flat, so a valid parent has no rows. The number is read from the coding on each
    // call, and a changed speaker list therefore needs reload() to keep the view in step.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_stage->numberOfRows();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 3;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const VKTFocusGroupsSpeaker *speaker = speakerAt(index.row());
        if (!speaker)
            return {};
        switch (index.column()) {
        case VKTFocusGroupsWizardStage2Controller::ColumnName:
            if (role == Qt::DisplayRole)
                return speaker->name;
            break;
        case VKTFocusGroupsWizardStage2Controller::ColumnCodes:
            // The editor starts from the same text that is shown, joined with the separator that
            // changedCodes() splits at: the names Mood and Work appear as "Mood;Work".
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return speaker->tagNames.join(u';');
            break;
        default:
            break;
        }
        return {};
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole
            || index.column() != VKTFocusGroupsWizardStage2Controller::ColumnCodes)
            return false;
        // dataChanged is not emitted here because changedCodes() does so through rowChanged()
        // after storing the names.
        m_stage->changedCodes(index.row(), value.toString());
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        if (index.column() == VKTFocusGroupsWizardStage2Controller::ColumnCodes)
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        // Gives the column's fixed identifier, which unlike the title does not depend on the
        // translation.
        if (role == Qt::UserRole)
            return VKTFocusGroupsWizardStage2Controller::columnIdentifier(section);
        if (role != Qt::DisplayRole)
            return {};
        switch (section) {
        case VKTFocusGroupsWizardStage2Controller::ColumnName:
            return focusGroupsStage2Text("Speaker");
        case VKTFocusGroupsWizardStage2Controller::ColumnCodes:
            return focusGroupsStage2Text("Codes (separated by \";\")");
        default:
            return QString();
        }
    }
    // The reset makes the view drop its cell widgets and its selection, so reloadData() has to put
    // in new check boxes after each call.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    void rowChanged(int row) { Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1)); }

private:
    // Null without a coding or for a row out of range, which covers the row -1 of an invalid
    // index. The pointer leads into the speaker list and must not be kept beyond a change of that
    // list.
    const VKTFocusGroupsSpeaker *speakerAt(int row) const
    {
        const VKTFocusGroupsCodingPointer &coding = m_stage->coding();
        return coding && row >= 0 && row < coding->speakers.size() ? &coding->speakers.at(row)
                                                                   : nullptr;
    }

    VKTFocusGroupsWizardStage2Controller *m_stage;
};

} // namespace

QString VKTFocusGroupsWizardStage2Controller::columnIdentifier(int column)
{
    switch (column) {
    case ColumnSelected:
        return u"VKTFocusGroupsColumnSelected"_s;
    case ColumnName:
        return u"VKTFocusGroupsColumnName"_s;
    case ColumnCodes:
        return u"VKTFocusGroupsColumnCodes"_s;
    default:
        return {};
    }
}

VKTFocusGroupsWizardStage2Controller::VKTFocusGroupsWizardStage2Controller(
    std::shared_ptr<VKTManagedObjectContext> context, QObject *parent)
    : VKTViewController(QString(), parent)
    , m_context(context)
{ }

VKTFocusGroupsWizardStage2Controller::~VKTFocusGroupsWizardStage2Controller() = default;

QString VKTFocusGroupsWizardStage2Controller::title() const
{
    return focusGroupsStage2Text("Choose the speakers and their codes");
}

QString VKTFocusGroupsWizardStage2Controller::shortTitle() const
{
    return focusGroupsStage2Text("Coding");
}

// A null coding is allowed and empties the table. Before the view is loaded the coding is only
// stored.
void VKTFocusGroupsWizardStage2Controller::setCoding(VKTFocusGroupsCodingPointer coding)
{
    m_coding = std::move(coding);
    reloadData();
}

int VKTFocusGroupsWizardStage2Controller::numberOfRows() const
{
    return m_coding ? int(m_coding->speakers.size()) : 0;
}

// Null when the view is not loaded, the row is out of range or its cell has no widget yet.
QCheckBox *VKTFocusGroupsWizardStage2Controller::checkBoxOfRow(int row) const
{
    if (!m_tableView || !m_model || row < 0 || row >= m_model->rowCount())
        return nullptr;
    QWidget *cell = m_tableView->indexWidget(m_model->index(row, ColumnSelected));
    return cell ? cell->findChild<QCheckBox *>() : nullptr;
}

void VKTFocusGroupsWizardStage2Controller::reloadData()
{
    if (!m_tableView || !m_model)
        return;
    // Must come before the loop: a reset afterwards would remove the check boxes just made.
    static_cast<FocusGroupsSpeakersModel *>(m_model.data())->reload();
    QPointer<VKTFocusGroupsWizardStage2Controller> weak(this);
    for (int row = 0; row < numberOfRows(); ++row) {
        // The check box is the cell's first subview.
        auto *cell = new QWidget;
        auto *layout = new QHBoxLayout(cell);
        layout->setContentsMargins(4, 0, 4, 0);
        auto *box = new QCheckBox(cell);
        // Set before the connection is made, and the state comes from the coding, so ticks survive
        // a reload.
        box->setChecked(m_coding->speakers.at(row).selected);
        layout->addWidget(box);
        layout->addStretch(1);
        connect(box, &QCheckBox::clicked, this, [weak, box] {
            if (weak)
                weak->selectSpeaker(box);
        });
        // The cell was made without a parent; from here on the table owns it and deletes it.
        m_tableView->setIndexWidget(m_model->index(row, ColumnSelected), cell);
    }
}

// A click on a box in a selected row applies to the whole selection. With rows 1, 2 and 4
// selected, ticking row 2 ticks all three, while ticking row 5 changes row 5 alone and leaves the
// selection as it is.
void VKTFocusGroupsWizardStage2Controller::selectSpeaker(QObject *checkBox)
{
    int row = -1;
    // The row is found by comparing the boxes now in the table, so a box that no longer belongs to
    // it ends in the beep below.
    for (int each = 0; each < numberOfRows(); ++each)
        if (checkBox && checkBoxOfRow(each) == checkBox) {
            row = each;
            break;
        }
    auto *box = qobject_cast<QCheckBox *>(checkBox);
    if (row < 0 || !box || !m_coding) {
        Platform::Application::shared().beep();
        return;
    }
    // clicked arrives after the box has changed, so this is already the new state.
    const bool on = box->isChecked();
    QList<int> rows;
    // The table exists at this point, since checkBoxOfRow() finds no row without it.
    if (QItemSelectionModel *selection = m_tableView->selectionModel()) {
        for (const QModelIndex &index : selection->selectedRows())
            rows.append(index.row());
    }
    if (!rows.contains(row))
        rows = { row };
    for (const int each : std::as_const(rows)) {
        if (each < 0 || each >= numberOfRows())
            continue;
        m_coding->speakers[each].selected = on;
        // The clicked box already has the new state and is passed over. The others are set with
        // their signals blocked, as the loop itself updates their speakers.
        if (QCheckBox *other = checkBoxOfRow(each); other && other->isChecked() != on) {
            const QSignalBlocker blocker(other);
            other->setChecked(on);
        }
    }
}

// Replaces the speaker's code names with those in the text; a text that yields no name clears
// them. Order is kept and repeated names are not merged. The view must have been loaded, because
// loadView() creates the model used at the end.
void VKTFocusGroupsWizardStage2Controller::changedCodes(int row, const QString &text)
{
    if (!m_coding || row < 0 || row >= numberOfRows()) {
        Platform::Application::shared().beep();
        return;
    }
    const std::shared_ptr<VKTManagedObjectContext> context = m_context.lock();
    TAVREL_ASSERT(context != nullptr, u"Managed object context expected"_s);
    if (!context)
        return;
    const VKTEntityNameRule rule = VKTEntityNameRule::ruleWithResultType(
        VKTResultTypeWithEntityType(VKTEntityTypeTag), context.get());
    QStringList names;
    // Each part is cleaned by the name rule for codes, and parts left empty are dropped, so a
    // stray or trailing separator adds no code.
    for (const QString &part : text.split(u';')) {
        const QString name = rule.cleanNameForName(part);
        if (!name.isEmpty())
            names.append(name);
    }
    m_coding->speakers[row].tagNames = names;
    // Repaints the row from the stored names, which may differ from what was typed.
    static_cast<FocusGroupsSpeakersModel *>(m_model.data())->rowChanged(row);
}

void VKTFocusGroupsWizardStage2Controller::viewDidInstall()
{
    VKTViewController::viewDidInstall();
    // Builds the rows again whenever the view is installed, so changes made to the coding without
    // setCoding() show up too.
    reloadData();
}

void VKTFocusGroupsWizardStage2Controller::loadView()
{
    auto *root = new WZView(Platform::Rect(0, 0, 460, 300));
    auto *layout = new QVBoxLayout(root);
    auto *label = new QLabel(
        focusGroupsStage2Text("Tick the speakers to code and give each the names of its codes."),
        root);
    label->setWordWrap(true);
    layout->addWidget(label);
    m_tableView = new VKTEditingTableView(root);
    m_tableView->setObjectName(u"tableView"_s);
    m_model = new FocusGroupsSpeakersModel(this);
    m_tableView->setModel(m_model);
    // selectSpeaker() relies on whole rows being selected, since selectedRows() reports only rows
    // in which every column is selected.
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A single click does not open the editor, which leaves it free for selecting several rows.
    m_tableView->setEditTriggers(QAbstractItemView::DoubleClicked
                                 | QAbstractItemView::EditKeyPressed);
    m_tableView->verticalHeader()->hide();
    m_tableView->horizontalHeader()->setSectionResizeMode(ColumnSelected,
                                                          QHeaderView::ResizeToContents);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->setColumnWidth(ColumnName, 140);
    layout->addWidget(m_tableView, 1);
    setView(root);
    // Shows a coding that was set before the view was loaded, when reloadData() had no table to
    // fill.
    reloadData();
}
