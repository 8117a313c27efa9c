/*
 * Lets the user pick entities that can still be added to an agreement session, and adds them. An
 * add button stays enabled while its variant's collection() has something to offer; a click builds
 * a fresh list from that collection and shows it in a popover. Confirming passes the selected rows
 * through onChoose to the variant's addEntities(), which narrows them to its own type and calls
 * the session or a domain. Each button follows one key path of the session, from its variant's
 * constructor until its destructor.
 */
#include "AgreementUI/General/VKTAgreementAddEntitiesViewController.h"

#include "Agreement/VKTAgreementSession.h"
#include "Common/NSString+VKTLocalization.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Popover.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The English text is both the lookup key and the text passed along with it, so rewording a label
// here also changes its key. The alert texts further down have keys of their own instead.
QString addText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The entity's number (documents, quotations); 0 for kinds without one.
quint64 numberOf(const VKTEntity *entity)
{
    return entity->valueForKey(u"number"_s).toULongLong();
}

// A QSet has no defined order, so the result has none either; fillTable() does the sorting. The
// conversion to the base pointer needs the full type of T, which is why the headers of the entity
// kinds are included.
template<class T> QList<VKTEntity *> entitiesOf(const QSet<T *> &set)
{
    return QList<VKTEntity *>(set.cbegin(), set.cend());
}

} // namespace

// --- The list ------------------------------------------------------------------------------

VKTAgreementEntitySelectionViewController::VKTAgreementEntitySelectionViewController(
    const QList<VKTEntity *> &entities, QObject *parent)
    : VKTViewController(QString(), parent)
    , buttonTitle(addText("Add Entities"))
    , m_entities(entities)
{
    // Both selectors get the same handler. m_search is null until loadView() has run, so a Find
    // command before that does nothing.
    for (const QString &selector : { u"performFindPanelAction:"_s, u"performTextFinderAction:"_s })
        addActionHandler(selector, [this](QObject *) {
            if (m_search)
                m_search->setFocus(Qt::ShortcutFocusReason);
        });
}

VKTAgreementEntitySelectionViewController::~VKTAgreementEntitySelectionViewController() = default;

// Null until loadView() has made the widgets, as are tableView() and confirmButton().
QLineEdit *VKTAgreementEntitySelectionViewController::searchField() const
{
    return m_search;
}

QTableWidget *VKTAgreementEntitySelectionViewController::tableView() const
{
    return m_table;
}

QPushButton *VKTAgreementEntitySelectionViewController::confirmButton() const
{
    return m_confirm;
}

// Reads buttonTitle, usesNumberColumn and sortsByNumber, so these have to be set before the view
// is first asked for; a title set later does not reach the button. fillTable() comes last because
// it needs the table in place.
void VKTAgreementEntitySelectionViewController::loadView()
{
    auto *root = new Platform::View;
    root->resize(260, 300);
    auto *layout = new QVBoxLayout(root);
    m_search = new QLineEdit(root);
    m_search->setObjectName(u"searchField"_s);
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, [this] { fillTable(); });
    m_search->installEventFilter(this);
    layout->addWidget(m_search);
    m_table = new QTableWidget(root);
    m_table->setObjectName(u"tableView"_s);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_confirm = new QPushButton(buttonTitle, root);
    m_confirm->setObjectName(u"confirmButton"_s);
    m_confirm->setDefault(true);
    connect(m_confirm, &QPushButton::clicked, this, [this] { addEntities(); });
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    setView(root);
    fillTable();
}

// Rebuilds the whole table from m_entities on each change of the search text, so a selection made
// earlier is lost. Null entities are dropped, and a search of blanks alone counts as empty and
// shows everything.
void VKTAgreementEntitySelectionViewController::fillTable()
{
    if (!m_table)
        return;
    QList<VKTEntity *> shown;
    const QString search = m_search ? m_search->text().trimmed() : QString();
    for (VKTEntity *entity : std::as_const(m_entities))
        if (entity && (search.isEmpty() || entity->name().contains(search, Qt::CaseInsensitive)))
            shown.append(entity);
    QCollator collator;
    // Numeric mode compares runs of digits by value, so "Text 9" comes before "Text 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(shown.begin(), shown.end(), [&](VKTEntity *a, VKTEntity *b) {
        // Equal numbers fall through to the name. With sortsByNumber, the entities 5 "b", 0 "z"
        // and 5 "a" come out as "z", "a", "b"; entities without a number count as 0 and lead the
        // list.
        if (sortsByNumber && numberOf(a) != numberOf(b))
            return numberOf(a) < numberOf(b);
        return collator.compare(a->name(), b->name()) < 0;
    });
    // Clearing drops items, headers and selection but keeps the table's dimensions, so the column
    // and row counts are set anew before any item goes in.
    m_table->clear();
    m_table->setColumnCount(usesNumberColumn ? 2 : 1);
    m_table->setHorizontalHeaderLabels(usesNumberColumn
                                           ? QStringList { addText("No."), addText("Name") }
                                           : QStringList { addText("Name") });
    m_table->horizontalHeader()->setVisible(usesNumberColumn);
    m_table->setRowCount(int(shown.size()));
    for (int row = 0; row < shown.size(); ++row) {
        VKTEntity *entity = shown.at(row);
        auto *name = new QTableWidgetItem(entity->name());
        // The row keeps its entity as a void pointer made from a VKTEntity pointer.
        // shownEntities() has to cast back to exactly that type, since a pointer to a derived
        // class could have a different address.
        name->setData(Qt::UserRole, QVariant::fromValue(static_cast<void *>(entity)));
        if (usesNumberColumn) {
            m_table->setItem(row, 0, new QTableWidgetItem(QString::number(numberOf(entity))));
            m_table->setItem(row, 1, name);
        } else {
            m_table->setItem(row, 0, name);
        }
    }
    // With the first match selected, confirming straight after typing adds that one entity.
    if (!shown.isEmpty())
        m_table->selectRow(0);
}

// Adds up the parts by hand from size hints and row heights, because the list has not been shown
// yet when the popover needs its size.
QSize VKTAgreementEntitySelectionViewController::fittingSize()
{
    // Asking for the view makes loadView() run if it has not yet; the table, field and button used
    // below exist only after that.
    view();
    constexpr int leastWidth = 260, mostWidth = 560, mostRows = 12;
    m_table->resizeColumnsToContents();
    int columns = 0;
    for (int column = 0; column < m_table->columnCount(); ++column)
        columns += m_table->columnWidth(column);
    const int frame = 2 * m_table->frameWidth();
    // An empty list still gets the height of one row, taken from the default section size, and 20
    // rows get the height of 12.
    const int rows = std::clamp(m_table->rowCount(), 1, mostRows);
    const int rowHeight = m_table->rowCount() > 0 ? m_table->rowHeight(0)
                                                  : m_table->verticalHeader()->defaultSectionSize();
    // isHidden() tells whether the header was hidden on purpose. isVisible() would be false for
    // every widget here as long as the window is not on screen.
    const int header = m_table->horizontalHeader()->isHidden()
        ? 0
        : m_table->horizontalHeader()->sizeHint().height();
    // Beyond 12 rows the vertical scroll bar takes up width, which is added so that it does not
    // cover the end of the names.
    const int scrollBar = m_table->rowCount() > mostRows
        ? m_table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_table)
        : 0;
    QLayout *layout = view()->layout();
    const QMargins margins = layout->contentsMargins();
    // A layout can report a negative spacing, which would make the height too small.
    const int spacing = std::max(layout->spacing(), 0);
    const int tableWidth = columns + frame + scrollBar;
    // The widest of table, field and button decides, within the limits. Columns of 230, a frame of
    // 2, a scroll bar of 16 and margins of 9 on both sides give 266; a total of 700 would be cut
    // to 560, and one of 200 raised to 260.
    const int width = std::clamp(
        std::max({ tableWidth, m_search->sizeHint().width(), m_confirm->sizeHint().width() })
            + margins.left() + margins.right(),
        leastWidth, mostWidth);
    // For three rows of 30 without a header, with margins of 9, a field and a button of 24 each,
    // spacing of 6 and a frame of 2: 9 + 24 + 6 + 0 + 90 + 2 + 6 + 24 + 9 = 170.
    const int height = margins.top() + m_search->sizeHint().height() + spacing + header
        + rows * rowHeight + frame + spacing + m_confirm->sizeHint().height() + margins.bottom();
    return { width, height };
}

QList<VKTEntity *> VKTAgreementEntitySelectionViewController::shownEntities() const
{
    QList<VKTEntity *> shown;
    if (!m_table)
        return shown;
    // The entity sits on the name item, which moves to column 1 when there is a number column.
    // usesNumberColumn must therefore still have the value it had when fillTable() ran.
    const int column = usesNumberColumn ? 1 : 0;
    for (int row = 0; row < m_table->rowCount(); ++row)
        shown.append(static_cast<VKTEntity *>(
            m_table->item(row, column)->data(Qt::UserRole).value<void *>()));
    return shown;
}

// Replaces the current selection. Entities that the search has filtered out are passed over, and
// an empty list leaves nothing selected.
void VKTAgreementEntitySelectionViewController::selectEntities(const QList<VKTEntity *> &entities)
{
    if (!m_table)
        return;
    m_table->clearSelection();
    const QList<VKTEntity *> shown = shownEntities();
    for (int row = 0; row < shown.size(); ++row)
        if (entities.contains(shown.at(row)))
            m_table->selectionModel()->select(m_table->model()->index(row, 0),
                                              QItemSelectionModel::Select
                                                  | QItemSelectionModel::Rows);
}

void VKTAgreementEntitySelectionViewController::focusTable()
{
    if (!m_table)
        return;
    m_table->setFocus(Qt::OtherFocusReason);
    if (m_table->rowCount() > 0)
        m_table->selectRow(0);
}

// Takes only a plain Down key from the search field; with a modifier held, the key goes on to the
// field. Returning true keeps the field from handling the key as well.
bool VKTAgreementEntitySelectionViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
            focusTable();
            return true;
        }
    }
    return VKTViewController::eventFilter(watched, event);
}

// The chosen entities come in list order, not in the order they were clicked, and only from rows
// the search leaves in the table. onChoose is called even when nothing is selected, so that its
// owner can still close the popover.
void VKTAgreementEntitySelectionViewController::addEntities()
{
    QList<VKTEntity *> chosen;
    if (m_table) {
        const QList<VKTEntity *> shown = shownEntities();
        for (int row = 0; row < shown.size(); ++row)
            if (m_table->selectionModel()->isRowSelected(row, QModelIndex()))
                chosen.append(shown.at(row));
    }
    if (onChoose)
        onChoose(chosen);
}

// --- The add button ------------------------------------------------------------------------

VKTAgreementAddEntitiesViewController::VKTAgreementAddEntitiesViewController(
    VKTAgreementSession *session, QObject *parent)
    : VKTAgreementViewController(session, parent)
{ }

// The observer's callback captures this, so it has to be removed before the object is gone. An
// m_observer of 0 means none was registered.
VKTAgreementAddEntitiesViewController::~VKTAgreementAddEntitiesViewController()
{
    if (m_popover)
        m_popover->close();
    if (session() && m_observer)
        session()->removeObserver(m_observer);
}

// Cannot be called from the base constructor: collectionKeyPathToObserve() is pure virtual and has
// an answer only once the variant's own constructor runs. A second call does nothing, as the
// observer is already set.
void VKTAgreementAddEntitiesViewController::observeSession()
{
    if (!session() || m_observer)
        return;
    const QString keyPath = collectionKeyPathToObserve();
    m_observer = session()->addObserver([this, keyPath](const QString &changed) {
        if (changed == keyPath)
            updateButton();
    });
}

QPushButton *VKTAgreementAddEntitiesViewController::button() const
{
    return m_button;
}

Platform::Popover *VKTAgreementAddEntitiesViewController::popover() const
{
    return m_popover;
}

VKTAgreementEntitySelectionViewController *
VKTAgreementAddEntitiesViewController::selectionViewController() const
{
    return m_selection;
}

// The button shows only a plus sign, so the title goes to the tooltip and the accessible name.
// updateButton() at the end sets the first state; the observer reports later changes only.
void VKTAgreementAddEntitiesViewController::loadView()
{
    auto *root = new Platform::View;
    auto *layout = new QHBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new QPushButton(u"+"_s, root);
    m_button->setObjectName(u"addButton"_s);
    m_button->setAccessibleName(buttonTitle());
    m_button->setToolTip(buttonTitle());
    connect(m_button, &QPushButton::clicked, this, [this] { showEntitySelectionView(); });
    layout->addWidget(m_button);
    layout->addStretch(1);
    setView(root);
    updateButton();
}

// A change in the session can arrive before the view is loaded, when there is no button yet;
// loadView() then catches up.
void VKTAgreementAddEntitiesViewController::updateButton()
{
    if (m_button)
        m_button->setEnabled(!collection().isEmpty());
}

// Each opening makes a new list, since a list keeps the entities it was constructed with and would
// not follow later changes of collection().
void VKTAgreementAddEntitiesViewController::showEntitySelectionView()
{
    // The popover is anchored to the button, so the view is loaded first if need be.
    if (!m_button)
        view();
    // Deletion waits for the event loop, by which time the popover has been given the new list
    // below.
    if (m_selection)
        m_selection->deleteLater();
    m_selection = new VKTAgreementEntitySelectionViewController(collection(), this);
    // An empty title leaves the list's own "Add Entities" in place.
    if (!buttonTitle().isEmpty())
        m_selection->buttonTitle = buttonTitle();
    // Set before fittingSize() asks for the view, because the table is filled while the view
    // loads.
    m_selection->usesNumberColumn = usesNumberColumn();
    m_selection->sortsByNumber = usesNumberColumn();
    // Confirming with nothing selected adds nothing but closes the popover all the same.
    m_selection->onChoose = [this](const QList<VKTEntity *> &chosen) {
        if (!chosen.isEmpty())
            addEntities(chosen);
        if (m_popover)
            m_popover->close();
    };
    if (!m_popover)
        m_popover = new Platform::Popover(this);
    m_popover->setBehavior(Platform::PopoverBehavior::Transient);
    m_popover->setContentViewController(m_selection);
    m_popover->setContentSize(Platform::Size(QSizeF(m_selection->fittingSize())));
    // An empty rectangle: the whole button; below it.
    m_popover->showRelativeToRect(Platform::Rect(), m_button, Platform::RectEdge::MinY);
    // Once the list shows, typing goes to it.
    QMetaObject::invokeMethod(
        m_selection.data(),
        [selection = m_selection] {
            // The lambda holds its own copy of the pointer, so it acts on this list even if
            // another opening has replaced m_selection by the time it runs.
            if (selection)
                selection->focusTable();
        },
        Qt::QueuedConnection);
}

// --- The variants --------------------------------------------------------------------------

VKTAgreementAddUsersViewController::VKTAgreementAddUsersViewController(VKTAgreementSession *session,
                                                                       QObject *parent)
    : VKTAgreementAddEntitiesViewController(session, parent)
{
    observeSession();
}

QList<VKTEntity *> VKTAgreementAddUsersViewController::collection() const
{
    // Without a session the collection is empty, which also keeps the button disabled.
    return session() ? entitiesOf(session()->remainingUsers()) : QList<VKTEntity *>();
}

QString VKTAgreementAddUsersViewController::collectionKeyPathToObserve() const
{
    return VKTAgreementSessionRemainingUsersKeyPath;
}

// Entities of another kind are skipped, and the session is not called when no user remains.
void VKTAgreementAddUsersViewController::addEntities(const QList<VKTEntity *> &entities)
{
    QList<VKTUser *> users;
    for (VKTEntity *entity : entities)
        if (auto *user = dynamic_cast<VKTUser *>(entity))
            users.append(user);
    if (session() && !users.isEmpty())
        session()->addUsers(users);
}

QString VKTAgreementAddUsersViewController::buttonTitle() const
{
    return addText("Add Users");
}

VKTAgreementAddDocumentsViewController::VKTAgreementAddDocumentsViewController(
    VKTAgreementSession *session, QObject *parent)
    : VKTAgreementAddEntitiesViewController(session, parent)
{
    observeSession();
}

QList<VKTEntity *> VKTAgreementAddDocumentsViewController::collection() const
{
    return session() ? entitiesOf(session()->remainingDocuments()) : QList<VKTEntity *>();
}

QString VKTAgreementAddDocumentsViewController::collectionKeyPathToObserve() const
{
    return VKTAgreementSessionRemainingDocumentsKeyPath;
}

void VKTAgreementAddDocumentsViewController::addEntities(const QList<VKTEntity *> &entities)
{
    QList<VKTDocument *> documents;
    for (VKTEntity *entity : entities)
        if (auto *document = dynamic_cast<VKTDocument *>(entity))
            documents.append(document);
    // Goes through the shared helper rather than straight to the session, so that documents left
    // out are reported to the user.
    if (session() && !documents.isEmpty())
        addDocumentsReportingUnplayable(*session(), documents);
}

// The callback captures nothing, so it does not depend on any controller still being alive when
// the session calls it. When every document could be added, the list is empty and no alert
// appears.
void VKTAgreementAddDocumentsViewController::addDocumentsReportingUnplayable(
    VKTAgreementSession &session, const QList<VKTDocument *> &documents)
{
    session.addDocuments(documents, [](const QList<VKTDocument *> &unplayable) {
        if (unplayable.isEmpty())
            return;
        QStringList names;
        for (const VKTDocument *document : unplayable)
            names.append(document->name());
        Platform::Alert alert;
        alert.setMessageText(VKTLocalization::VKTLocalizedString(
            "addDocumentsReportingUnplayable.messageText",
            u"Some documents are unplayable and could not be added."_s));
        // Both texts are filled in by one call, in a single pass, so a "%1" or "%2" inside a
        // document's name or the translated sentence stays as it is.
        alert.setInformativeText(
            u"%1\n\n%2"_s.arg(VKTLocalization::VKTLocalizedString(
                                  "addDocumentsReportingUnplayable.informativeText",
                                  u"The following unplayable documents were not added:"_s),
                              names.join(u'\n')));
        alert.addButton(addText("OK"));
        alert.runModal();
    });
}

QString VKTAgreementAddDocumentsViewController::buttonTitle() const
{
    return addText("Add Documents");
}

VKTAgreementAddTagsViewController::VKTAgreementAddTagsViewController(
    VKTAgreementSession *session, VKTSemanticDomainPointer domain, QObject *parent)
    : VKTAgreementAddEntitiesViewController(session, parent)
    , m_domain(std::move(domain))
{
    observeSession();
}

QList<VKTEntity *> VKTAgreementAddTagsViewController::collection() const
{
    return session() ? entitiesOf(session()->remainingTags()) : QList<VKTEntity *>();
}

QString VKTAgreementAddTagsViewController::collectionKeyPathToObserve() const
{
    return VKTAgreementSessionRemainingTagsKeyPath;
}

// The chosen codes go to the domain, not to the session, although the list comes from the
// session's remaining codes. With a null domain nothing is added.
void VKTAgreementAddTagsViewController::addEntities(const QList<VKTEntity *> &entities)
{
    QList<VKTTag *> tags;
    for (VKTEntity *entity : entities)
        if (auto *tag = dynamic_cast<VKTTag *>(entity))
            tags.append(tag);
    if (m_domain && !tags.isEmpty())
        m_domain->addTags(tags);
}

QString VKTAgreementAddTagsViewController::buttonTitle() const
{
    return addText("Add Codes");
}
