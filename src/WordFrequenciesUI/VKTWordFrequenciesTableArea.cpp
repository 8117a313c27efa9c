#include "WordFrequenciesUI/VKTWordFrequenciesTableArea.h"

#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Cells/VKTBarValueCell.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/TableHeaderCell.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/Text/StringCompare.h"
#include "WordFrequencies/VKTWordFrequenciesResult.h"
#include "WordFrequencies/VKTWordFrequenciesSupport.h"
#include "WordFrequenciesUI/WordFrequenciesUILogging.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLocale>
#include <QMouseEvent>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

const QString WordColumn = u"VKTWordFrequenciesTableColumnWord"_s;
const QString LengthColumn = u"VKTWordFrequenciesTableColumnLength"_s;
const QString CountColumn = u"VKTWordFrequenciesTableColumnCount"_s;
const QString PercentColumn = u"VKTWordFrequenciesTableColumnPercent"_s;

QString entityColumnIdentifier(const Platform::ObjectID &id)
{
    return u"%1-count"_s.arg(id.uriRepresentation().toString());
}

QString entitySortKey(const Platform::ObjectID &id)
{
    return u"resultByObjectIDStrings.%1.count"_s.arg(id.uriRepresentation().toString());
}

QFont smallFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(Platform::systemFontSizeForControlSize(Platform::ControlSize::Small));
    return font;
}

// Digits of one width, as the count cells of the entity lists take them.
QFont digitFont()
{
    QFont font(u"DejaVu Sans"_s);
    font.setPointSizeF(Platform::systemFontSizeForControlSize(Platform::ControlSize::Small));
    font.setWeight(QFont::Normal);
    return font;
}

void prepareNumberCell(Platform::TextFieldCell &cell)
{
    cell.setEditable(false);
    cell.setAlignment(Platform::TextAlignment::Right);
    cell.setUsesSingleLineMode(true);
    cell.setLineBreakMode(Platform::LineBreakMode::ByTruncatingHead);
    cell.setWraps(false);
    cell.setControlSize(Platform::ControlSize::Small);
    cell.setFont(digitFont());
}

// The % cell: the share with exactly three fraction digits in the user's locale.
class PercentCell : public Platform::TextFieldCell
{
public:
    void setObjectValue(const QVariant &value) override
    {
        Platform::TextFieldCell::setObjectValue(value);
        if (value.isValid())
            setStringValue(QLocale().toString(value.toDouble(), 'f', 3));
    }
};

std::unique_ptr<Platform::TableColumn> makeColumn(const QString &identifier, const QString &title,
                                                  const QString &sortKey,
                                                  Platform::SortDescriptor::Comparison comparison,
                                                  std::unique_ptr<Platform::TextFieldCell> cell)
{
    auto column = std::make_unique<Platform::TableColumn>(identifier);
    column->setTitle(title);
    column->setHeaderToolTip(title);
    column->setEditable(false);
    column->setSortDescriptorPrototype(Platform::SortDescriptor(sortKey, true, comparison));
    const bool isWord = identifier == WordColumn;
    if (Platform::TableHeaderCell *header = column->headerCell())
        header->setAlignment(isWord ? Platform::TextAlignment::Left
                                    : Platform::TextAlignment::Right);
    // The title's width, in the header's font, and the header's insets.
    const QFontMetricsF metrics(smallFont());
    column->setMinWidth(std::ceil(metrics.horizontalAdvance(title)) + 12);
    column->setDataCell(std::move(cell));
    return column;
}

std::unique_ptr<Platform::TextFieldCell> wordCell()
{
    auto cell = std::make_unique<Platform::TextFieldCell>();
    cell->setEditable(false);
    cell->setUsesSingleLineMode(true);
    cell->setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
    cell->setControlSize(Platform::ControlSize::Small);
    cell->setFont(smallFont());
    return cell;
}

std::unique_ptr<Platform::TextFieldCell> barCell()
{
    auto cell = std::make_unique<VKTBarValueCell>();
    prepareNumberCell(*cell);
    return cell;
}

QVariant pairOf(quint64 value, std::optional<quint64> maximum)
{
    return QVariantList { QVariant::fromValue<qulonglong>(value),
                          QVariant::fromValue<qulonglong>(maximum.value_or(0)) };
}

// A right press only opens the context menu: the table would select the pressed row, and the
// menu's commands act on the clicked row alone without changing the selection.
class WordTableRightPress : public QObject
{
public:
    explicit WordTableRightPress(QWidget *viewport)
        : QObject(viewport)
    {
        viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
                return true;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

VKTWordFrequenciesTableAreaDelegate::~VKTWordFrequenciesTableAreaDelegate() = default;

VKTWordFrequenciesTableArea::VKTWordFrequenciesTableArea()
{
    setMinSize(QSizeF(260, 80));
}

VKTWordFrequenciesTableArea::~VKTWordFrequenciesTableArea()
{
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
        Platform::Menu::setContextMenuProvider(m_tableView->viewport(), {});
    }
}

void VKTWordFrequenciesTableArea::loadView()
{
    auto *root = new WZView(Platform::Rect(0, 0, 200, 200));
    root->setBackgroundColor(VKTInterfaceColor::white());
    auto *layout = new QGridLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *table = new VKTTableView(root);
    table->setObjectName(u"WordFrequenciesTable"_s);
    table->setRowHeight(16);
    table->setAlternatingRowColors(true);
    table->setAllowsMultipleSelection(true);
    table->setAllowsEmptySelection(true);
    table->setFrameShape(QFrame::NoFrame);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPointer<VKTWordFrequenciesTableArea> weak(this);
    table->setDoubleAction([weak](Platform::TableView *) {
        if (weak)
            weak->doubleClickTableRow();
    });
    using Comparison = Platform::SortDescriptor::Comparison;
    table->addTableColumn(makeColumn(WordColumn, VKTWordFrequenciesSupport::localized("Word"),
                                     u"word"_s, Comparison::NumericCaseDiacriticInsensitive,
                                     wordCell()));
    table->tableColumnWithIdentifier(WordColumn)->setWidth(220);
    auto lengthCell = std::make_unique<Platform::TextFieldCell>();
    prepareNumberCell(*lengthCell);
    table->addTableColumn(makeColumn(LengthColumn, VKTWordFrequenciesSupport::localized("Length"),
                                     u"length"_s, Comparison::Plain, std::move(lengthCell)));
    table->addTableColumn(makeColumn(CountColumn, VKTWordFrequenciesSupport::localized("Count"),
                                     u"count"_s, Comparison::Plain, barCell()));
    auto percentCell = std::make_unique<PercentCell>();
    prepareNumberCell(*percentCell);
    table->addTableColumn(
        makeColumn(PercentColumn, u"%"_s, u"count"_s, Comparison::Plain, std::move(percentCell)));
    for (Platform::TableColumn *column : table->tableColumns())
        column->setWidth(std::max(column->width(), column->minWidth()));
    // Rows start sorted by word.
    table->setSortDescriptors(
        { *table->tableColumnWithIdentifier(WordColumn)->sortDescriptorPrototype() });
    m_tableView = table;
    layout->addWidget(table, 0, 0);

    auto *placeholder = new VKTPlaceholderView(Platform::Rect(0, 0, 200, 200), root);
    placeholder->setString(m_placeholderString);
    placeholder->setSecondaryString(m_placeholderSecondaryString);
    m_placeholderView = placeholder;
    layout->addWidget(placeholder, 0, 0);
    placeholder->raise();
    setView(root);

    table->setDataSource(this);
    table->setDelegate(this);
    // The row under a right press counts for the menu's commands while the menu shows and
    // until its item's action has run; the selection stays as it is.
    new WordTableRightPress(table->viewport());
    Platform::Menu::setContextMenuProvider(
        table->viewport(), [weak](const QPoint &position) -> Platform::Menu * {
            if (!weak || !weak->m_contextMenu || !weak->m_tableView)
                return nullptr;
            Platform::TableView *view = weak->m_tableView;
            weak->m_contextRow = view->rowAtPoint(view->convertPointFromViewport(position));
            weak->m_hasContextRow = true;
            return weak->m_contextMenu.data();
        });
    table->setVisible(false);
}

void VKTWordFrequenciesTableArea::viewDidInstall()
{
    VKTArea::viewDidInstall();
    m_installed = true;
    updateView();
}

void VKTWordFrequenciesTableArea::viewWillUninstall()
{
    VKTArea::viewWillUninstall();
    m_installed = false;
}

void VKTWordFrequenciesTableArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

void VKTWordFrequenciesTableArea::setResult(
    const std::shared_ptr<const VKTWordFrequenciesResult> &result)
{
    if (result == m_result)
        return;
    m_result = result;
    m_wordSortKeys.clear();
    if (m_installed)
        updateView();
}

void VKTWordFrequenciesTableArea::setThreshold(quint64 threshold)
{
    if (threshold == m_threshold)
        return;
    m_threshold = threshold;
    if (m_installed)
        updateView();
}

void VKTWordFrequenciesTableArea::setContextMenu(Platform::Menu *menu)
{
    view();
    if (m_contextMenu)
        QObject::disconnect(m_contextMenu, &QMenu::aboutToHide, this, nullptr);
    m_contextMenu = menu;
    if (!menu)
        return;
    QPointer<VKTWordFrequenciesTableArea> weak(this);
    QObject::connect(menu, &QMenu::aboutToHide, this, [weak] {
        QMetaObject::invokeMethod(
            qApp,
            [weak] {
                if (weak)
                    weak->m_hasContextRow = false;
            },
            Qt::QueuedConnection);
    });
}

void VKTWordFrequenciesTableArea::setPlaceholderString(const QString &string)
{
    m_placeholderString = string;
    if (m_placeholderView)
        m_placeholderView->setString(string);
}

void VKTWordFrequenciesTableArea::setPlaceholderSecondaryString(const QString &string)
{
    m_placeholderSecondaryString = string;
    if (m_placeholderView)
        m_placeholderView->setSecondaryString(string);
}

QList<VKTWordFrequenciesTableArea::SummaryPointer>
VKTWordFrequenciesTableArea::selectedSummaryResults() const
{
    QList<SummaryPointer> selected;
    if (!m_tableView)
        return selected;
    m_tableView->selectedRowIndexes().enumerateIndexes([&](qint64 row, bool *) {
        if (row >= 0 && row < m_sorted.size())
            selected.append(m_sorted.at(row));
    });
    return selected;
}

QList<VKTWordFrequenciesTableArea::SummaryPointer>
VKTWordFrequenciesTableArea::selectedSummaryResultsForContextMenu() const
{
    if (!m_tableView)
        return {};
    const qint64 clicked = m_hasContextRow ? m_contextRow : m_tableView->clickedRow();
    if (clicked < 0 || clicked >= m_sorted.size())
        return {};
    if (m_tableView->isRowSelected(clicked))
        return selectedSummaryResults();
    return { m_sorted.at(clicked) };
}

void VKTWordFrequenciesTableArea::selectWords(const QStringList &words)
{
    if (!m_tableView)
        return;
    const QSet<QString> wanted(words.cbegin(), words.cend());
    Platform::IndexSet rows;
    for (qsizetype row = 0; row < m_sorted.size(); ++row) {
        if (wanted.contains(m_sorted.at(row)->word()))
            rows.addIndex(row);
    }
    m_tableView->selectRowIndexes(rows, false);
}

void VKTWordFrequenciesTableArea::updateView()
{
    // A refresh asked for during one (the selection restored below may ask) runs once more
    // afterwards instead of being lost.
    if (m_updatingView) {
        m_refreshAgain = true;
        return;
    }
    m_updatingView = true;
    do {
        m_refreshAgain = false;
        refresh();
    } while (m_refreshAgain);
    m_updatingView = false;
}

void VKTWordFrequenciesTableArea::refresh()
{
    view();
    const bool empty = !m_result || m_result->summaryResults().isEmpty();
    m_tableView->setVisible(!empty);
    m_placeholderView->setVisible(empty);
    if (m_result) {
        const QStringList selectedWords = [this] {
            QStringList words;
            for (const SummaryPointer &summary : selectedSummaryResults())
                words.append(summary->word());
            return words;
        }();
        updateEntityColumns();
        m_sorted.clear();
        for (const SummaryPointer &summary : m_result->summaryResults()) {
            if (summary->count() >= m_threshold)
                m_sorted.append(summary);
        }
        sortShownRows();
        updateScales();
        m_tableView->reloadData();
        selectWords(selectedWords);
    }
    ++m_refreshCount;
}

std::unique_ptr<Platform::TableColumn>
VKTWordFrequenciesTableArea::makeEntityColumn(const Platform::ObjectID &id,
                                              const QString &title) const
{
    auto column = makeColumn(entityColumnIdentifier(id), title, entitySortKey(id),
                             Platform::SortDescriptor::Comparison::Plain, barCell());
    column->setWidth(80);
    column->setMinWidth(60);
    return column;
}

void VKTWordFrequenciesTableArea::updateEntityColumns()
{
    if (Platform::TableHeaderView *header = m_tableView->headerView())
        header->viewport()->update();
    QList<Platform::TableColumn *> columns;
    std::vector<std::unique_ptr<Platform::TableColumn>> made;
    QHash<QString, Platform::ObjectID> keys;
    if (m_separateByEntity) {
        QHash<Platform::ObjectID, std::optional<quint64>> scales;
        for (const Platform::ObjectID &id : m_result->objectIDs()) {
            scales.insert(id, std::nullopt);
            QString title;
            Platform::Error error;
            auto *entity = m_context
                ? dynamic_cast<VKTEntity *>(m_context->existingObjectWithID(id, &error))
                : nullptr;
            if (entity)
                title = entity->name();
            else
                TAVREL_LOG(lcWordFrequenciesUI, Warning).noquote()
                    << u"Cannot fetch object with ID %1: %2"_s.arg(
                           id.uriRepresentation().toString(), error.localizedDescription());
            keys.insert(entitySortKey(id), id);
            if (Platform::TableColumn *existing
                = m_tableView->tableColumnWithIdentifier(entityColumnIdentifier(id))) {
                existing->setTitle(title);
                existing->setHeaderToolTip(title);
                columns.append(existing);
            } else {
                made.push_back(makeEntityColumn(id, title));
                columns.append(made.back().get());
            }
        }
        m_maximumCountByObjectID = scales;
    } else {
        m_maximumCountByObjectID.clear();
    }
    m_sortKeyObjectIDs = keys;
    if (columns == m_entityColumns || (columns.isEmpty() && m_entityColumns.isEmpty()))
        return;
    // Old columns go, kept ones come back in the new order with their widths.
    std::vector<std::unique_ptr<Platform::TableColumn>> kept;
    for (Platform::TableColumn *old : std::as_const(m_entityColumns)) {
        std::unique_ptr<Platform::TableColumn> removed = m_tableView->removeTableColumn(old);
        if (columns.contains(old))
            kept.push_back(std::move(removed));
    }
    for (Platform::TableColumn *column : std::as_const(columns)) {
        auto takeFrom = [column](std::vector<std::unique_ptr<Platform::TableColumn>> &list)
            -> std::unique_ptr<Platform::TableColumn> {
            for (auto &each : list) {
                if (each.get() == column)
                    return std::move(each);
            }
            return nullptr;
        };
        std::unique_ptr<Platform::TableColumn> owned = takeFrom(kept);
        if (!owned)
            owned = takeFrom(made);
        if (owned)
            m_tableView->addTableColumn(std::move(owned));
    }
    m_entityColumns = columns;
}

void VKTWordFrequenciesTableArea::sortShownRows()
{
    const QList<Platform::SortDescriptor> descriptors = m_tableView->sortDescriptors();
    if (descriptors.isEmpty())
        return;
    // The Word column compares as vkt_localizedStandardCaseInsensitiveCompare does (case and
    // diacritics folded, digit runs by value), on folded forms made once per word: folding both
    // sides in every comparison made a sort of 100,000 words take most of a second.
    constexpr Platform::StringCompareOptions folding = Platform::CaseInsensitiveSearch
        | Platform::NumericSearch | Platform::DiacriticInsensitiveSearch;
    std::vector<QString> wordKeys;
    const bool byWord = std::any_of(descriptors.cbegin(), descriptors.cend(),
                                    [](const auto &d) { return d.key() == u"word"_s; });
    if (byWord) {
        wordKeys.reserve(size_t(m_sorted.size()));
        for (const SummaryPointer &summary : std::as_const(m_sorted)) {
            auto found = m_wordSortKeys.find(summary.get());
            if (found == m_wordSortKeys.end())
                found = m_wordSortKeys.insert(summary.get(),
                                              Platform::foldString(summary->word(), folding));
            // A shared copy: a value of the hash moves when the hash grows.
            wordKeys.push_back(found.value());
        }
    }
    // One comparison per descriptor, the first deciding, later ones breaking ties; rows are
    // compared by their index in m_sorted.
    using Compare = std::function<int(qsizetype, qsizetype)>;
    QList<Compare> comparisons;
    for (const Platform::SortDescriptor &descriptor : descriptors) {
        const int sign = descriptor.ascending() ? 1 : -1;
        const QString &key = descriptor.key();
        if (key == u"word"_s) {
            comparisons.append([sign, &wordKeys](qsizetype a, qsizetype b) {
                // The keys are folded already: compared as they stand, digit runs by value.
                return sign
                    * Platform::compareStrings(wordKeys[size_t(a)], wordKeys[size_t(b)],
                                               Platform::NumericSearch | Platform::LiteralSearch);
            });
        } else if (key == u"length"_s || key == u"count"_s) {
            const bool byLength = key == u"length"_s;
            comparisons.append([this, sign, byLength](qsizetype a, qsizetype b) {
                const SummaryPointer &first = m_sorted.at(a);
                const SummaryPointer &second = m_sorted.at(b);
                const quint64 x = byLength ? first->length() : first->count();
                const quint64 y = byLength ? second->length() : second->count();
                return sign * (x < y ? -1 : (x > y ? 1 : 0));
            });
        } else if (m_sortKeyObjectIDs.contains(key)) {
            const Platform::ObjectID id = m_sortKeyObjectIDs.value(key);
            comparisons.append([this, sign, id](qsizetype a, qsizetype b) {
                const quint64 x = m_sorted.at(a)->countForObjectID(id);
                const quint64 y = m_sorted.at(b)->countForObjectID(id);
                return sign * (x < y ? -1 : (x > y ? 1 : 0));
            });
        }
    }
    std::vector<qsizetype> order(size_t(m_sorted.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&comparisons](qsizetype a, qsizetype b) {
        for (const Compare &compare : comparisons) {
            if (const int result = compare(a, b))
                return result < 0;
        }
        return false;
    });
    QList<SummaryPointer> sorted;
    sorted.reserve(m_sorted.size());
    for (const qsizetype index : order)
        sorted.append(m_sorted.at(index));
    m_sorted = std::move(sorted);
}

void VKTWordFrequenciesTableArea::updateScales()
{
    quint64 maximum = 0;
    quint64 total = 0;
    QHash<Platform::ObjectID, quint64> maximumByID;
    for (const SummaryPointer &summary : std::as_const(m_sorted)) {
        maximum = std::max(maximum, summary->count());
        total += summary->count();
    }
    if (m_separateByEntity && m_result) {
        const QList<Platform::ObjectID> &ids = m_result->objectIDs();
        for (const SummaryPointer &summary : std::as_const(m_sorted)) {
            for (const auto &[index, count] : summary->entityCounts()) {
                if (index < 0 || index >= ids.size())
                    continue;
                quint64 &largest = maximumByID[ids.at(index)];
                largest = std::max(largest, count);
            }
        }
    }
    bool changed = false;
    if (m_maximumCount != maximum) {
        m_maximumCount = maximum;
        changed = true;
    }
    if (m_totalCount != total) {
        m_totalCount = total;
        changed = true;
    }
    for (auto it = m_maximumCountByObjectID.begin(); it != m_maximumCountByObjectID.end(); ++it) {
        const quint64 largest = maximumByID.value(it.key(), 0);
        if (it.value() != largest) {
            it.value() = largest;
            changed = true;
        }
    }
    if (changed)
        m_tableView->reloadData();
}

qint64 VKTWordFrequenciesTableArea::numberOfRowsInTableView(Platform::TableView *)
{
    return m_sorted.size();
}

QVariant VKTWordFrequenciesTableArea::objectValueForTableColumn(Platform::TableView *,
                                                                Platform::TableColumn *column,
                                                                qint64 row)
{
    if (!column || row < 0 || row >= m_sorted.size())
        return {};
    const SummaryPointer &summary = m_sorted.at(row);
    const QString &identifier = column->identifier();
    if (identifier == WordColumn)
        return summary->word();
    if (identifier == LengthColumn)
        return QVariant::fromValue<qulonglong>(summary->length());
    if (identifier == CountColumn)
        return pairOf(summary->count(), m_maximumCount);
    if (identifier == PercentColumn) {
        const quint64 total = m_totalCount.value_or(0);
        return total == 0 ? 0.0 : double(summary->count()) / double(total) * 100.0;
    }
    if (identifier.endsWith(u"-count"_s)) {
        const QString key = u"resultByObjectIDStrings.%1.count"_s.arg(identifier.chopped(6));
        const auto found = m_sortKeyObjectIDs.constFind(key);
        if (found == m_sortKeyObjectIDs.cend())
            return {};
        return pairOf(summary->countForObjectID(*found),
                      m_maximumCountByObjectID.value(*found, std::nullopt));
    }
    return {};
}

void VKTWordFrequenciesTableArea::sortDescriptorsDidChange(Platform::TableView *,
                                                           const QList<Platform::SortDescriptor> &)
{
    updateView();
}

void VKTWordFrequenciesTableArea::doubleClickTableRow()
{
    const qint64 row = m_tableView ? m_tableView->clickedRow() : -1;
    if (row < 0 || row >= m_sorted.size()) {
        Platform::Application::shared().beep();
        return;
    }
    if (m_delegate)
        m_delegate->didDoubleClickSummaryResult(this, m_sorted.at(row));
}
