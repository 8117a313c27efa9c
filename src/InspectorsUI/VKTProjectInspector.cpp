/*
 * Fills and lays out a pane with a project's name and a column of values read from the inspected
 * object by key path. valueRows() drives it: buildView() makes a label and a field for each row,
 * viewDidLoad() gives each field a fetch block, and updateView() refreshes the fields and places
 * them. A change notification from the project's main context leads to another updateView(). Rows,
 * labels and fields are matched by index alone, so their lists must keep the same order. Once the
 * project is closed, the pane can still be laid out, but its fields keep the values they had.
 */
#include "InspectorsUI/VKTProjectInspector.h"

#include "EntityActions/VKTChangeProjectNameAction.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Inspectors/Model/VKTInspectedObject.h"
#include "InterfaceUI/Bindings/VKTTextFieldBinding.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/ArrayController.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectController/VKTProjectController.h"

#include <QLabel>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Its own address is the tag, so removal by this context touches only the observation added with
// it below.
const void *const ContextChangesContext = &ContextChangesContext;

// One value row: its key path and its label.
struct ValueRow
{
    QString keyPath;
    // Untranslated source text; buildView() passes it to tr(), which looks it up in the same
    // context that the QT_TRANSLATE_NOOP marks name.
    const char *label;
};

// updateView() gives the rows at index 0 and 1 a wider gap above, so a row inserted at the front
// also moves that spacing.
const QList<ValueRow> &valueRows()
{
    static const QList<ValueRow> rows {
        { u"selection.currentUser.name"_s, QT_TRANSLATE_NOOP("VKTProjectInspector", "User:") },
        { u"selection.numberOfDocuments"_s,
          QT_TRANSLATE_NOOP("VKTProjectInspector", "Documents:") },
        { u"selection.numberOfDocumentGroups"_s,
          QT_TRANSLATE_NOOP("VKTProjectInspector", "Document Groups:") },
        { u"selection.numberOfQuotations"_s,
          QT_TRANSLATE_NOOP("VKTProjectInspector", "Quotations:") },
        { u"selection.numberOfTags"_s, QT_TRANSLATE_NOOP("VKTProjectInspector", "Codes:") },
        { u"selection.numberOfTagGroups"_s,
          QT_TRANSLATE_NOOP("VKTProjectInspector", "Code Groups:") },
        { u"selection.numberOfMemos"_s, QT_TRANSLATE_NOOP("VKTProjectInspector", "Memos:") },
        { u"selection.numberOfMemoGroups"_s,
          QT_TRANSLATE_NOOP("VKTProjectInspector", "Memo Groups:") },
        { u"selection.numberOfNetworks"_s, QT_TRANSLATE_NOOP("VKTProjectInspector", "Networks:") },
        { u"selection.numberOfTagTagLinks"_s,
          QT_TRANSLATE_NOOP("VKTProjectInspector", "Code Links:") },
        { u"selection.numberOfQuotationQuotationLinks"_s,
          QT_TRANSLATE_NOOP("VKTProjectInspector", "Quotation Links:") },
    };
    return rows;
}

Platform::TextField *makeProjectValueField(QWidget *parent)
{
    auto *field = new Platform::TextField(parent);
    field->setEditable(false);
    field->setFrame(false);
    // A click still focuses the field although it takes no edits; the Tab key passes it by.
    field->setFocusPolicy(Qt::ClickFocus);
    return field;
}

} // namespace

const Platform::ObjectClass &VKTProjectInspector::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTProjectInspector>(u"VKTProjectInspector"_s).build();
    return info;
}

VKTProjectInspector::VKTProjectInspector(VKTProjectController *projectController, QObject *parent)
    : VKTInspector(QString(), parent)
{
    // Checked before weak_from_this() reads through the pointer. The controller must already be
    // owned by a shared_ptr, or the weak pointer stays empty and projectController() returns null.
    TAVREL_PARAMETER_ASSERT(projectController);
    m_projectController = projectController->weak_from_this();
    setShowTitle(true);
    setShowSeparator(false);
    registerLayout(u"VKTProjectInspector"_s, &VKTProjectInspector::buildView);
}

VKTProjectInspector::~VKTProjectInspector()
{
    // Also covers a pane that is destroyed while its view is still loaded.
    WZObservations::removeAllObservationsForContext(this, ContextChangesContext);
}

QString VKTProjectInspector::inspectorCategory() const
{
    return VKTInspectorCategoryProject;
}

std::shared_ptr<VKTProjectController> VKTProjectInspector::projectController() const
{
    return m_projectController.lock();
}

const QStringList &VKTProjectInspector::valueKeyPaths()
{
    static const QStringList paths = [] {
        QStringList list;
        for (const ValueRow &row : valueRows())
            list.append(row.keyPath);
        return list;
    }();
    return paths;
}

QList<QWidget *> VKTProjectInspector::rowLabels() const
{
    QList<QWidget *> labels;
    // A destroyed label stays in the result as null, so the indexes go on matching
    // valueKeyPaths().
    for (const QPointer<QWidget> &label : m_rowLabels)
        labels.append(label.data());
    return labels;
}

QList<Platform::TextField *> VKTProjectInspector::valueTextFields() const
{
    QList<Platform::TextField *> fields;
    for (const QPointer<Platform::TextField> &field : m_valueTextFields)
        fields.append(field.data());
    return fields;
}

namespace {

// The width of the row labels, which end 4 points before the values.
constexpr int RowLabelWidth = 101;

// Labels wider than their column (a long row name in a large system font) are not cut off at
// their start: the rows take one smaller font together, half a point at a time down to 70 % of
// their own, so that the widest fits and no row's name looks smaller than its neighbours'.
void fitLabelsToWidth(const QList<QLabel *> &labels, int width)
{
    if (labels.isEmpty())
        return;
    QFont font = labels.first()->font();
    // A font whose size was set in pixels reports -1 here; such labels keep their size.
    if (font.pointSizeF() <= 0)
        return;
    // The size hint follows the font, so the labels are measured again after each step.
    const auto widest = [&labels] {
        int most = 0;
        for (const QLabel *label : labels)
            most = std::max(most, label->sizeHint().width());
        return most;
    };
    // With a 13 point font the limit is 9.1: the sizes tried run from 12.5 down to 9.5, as 9.0
    // would fall below it. Labels that are still too wide at 9.5 stay so.
    const qreal smallest = font.pointSizeF() * 0.7;
    while (widest() > width && font.pointSizeF() - 0.5 >= smallest) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        for (QLabel *label : labels)
            label->setFont(font);
    }
}

} // namespace

QWidget *VKTProjectInspector::buildView(QObject *owner)
{
    auto *pane = static_cast<VKTProjectInspector *>(owner);
    Platform::View *view = makePaneView(pane);
    view->setFrame(Platform::Rect(0, 0, 260, 300));
    pane->m_titleLabel = makeTitleLabel(tr("Project"), view);
    pane->m_nameTextField = makeNameField(view);
    QList<QLabel *> labels;
    for (const ValueRow &row : valueRows()) {
        auto *label = new QLabel(tr(row.label), view);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        labels.append(label);
        pane->m_rowLabels.append(label);
        pane->m_valueTextFields.append(makeProjectValueField(view));
    }
    // Has to wait until the last label exists, since the widest one decides the font of them all.
    fitLabelsToWidth(labels, RowLabelWidth);
    pane->m_separator = new WZSeparator(view);
    return view;
}

void VKTProjectInspector::viewDidLoad()
{
    VKTInspector::viewDidLoad();
    // The inspected objects are ignored by the block: the rename action is made from the new name
    // alone.
    bindNameField(
        m_nameTextField, u"selection.name"_s,
        [](const QList<Platform::Object *> &, const QString &name) -> std::shared_ptr<VKTAction> {
            return std::make_shared<VKTChangeProjectNameAction>(name);
        },
        u"VKTProjectInspector UVI"_s);
    Platform::ArrayController *controller = inspectedObjectsController();
    for (qsizetype index = 0; index < m_valueTextFields.size(); ++index) {
        if (Platform::TextField *field = m_valueTextFields.at(index)) {
            const QString keyPath = valueRows().at(index).keyPath;
            // The block holds the key path by value and reads the controller anew at each fetch,
            // so a refresh shows the values of that moment.
            vkt_binding(field).setFetchBlock(
                [controller, keyPath] { return controller->valueForKeyPath(keyPath); });
        }
    }
    const std::shared_ptr<VKTProjectController> projectController = this->projectController();
    const std::shared_ptr<VKTManagedObjectContext> context
        = projectController ? projectController->managedObjectContext() : nullptr;
    // Loaded inside the area's update, a missing context is reported, not raised: no exception
    // leaves the run loop's turn. The pane then counts nothing.
    TAVREL_SOFT_ASSERT_MSG(context != nullptr, u"Missing managed object context"_s, {
        updateView();
        return;
    });
    QPointer<VKTProjectInspector> weakSelf(this);
    // No sender is named, so notifications of other contexts arrive too and the block sorts them
    // out by address. The cast to ManagedObjectContext comes before the one to void because a base
    // can lie at another address than its derived object. The pointer is only compared, never read
    // through.
    WZObservations::addObservationWithCenter(
        this, &Platform::NotificationCenter::defaultCenter(),
        Platform::NSManagedObjectContextObjectsDidChangeNotification, nullptr,
        [weakSelf,
         mainContext
         = static_cast<const void *>(static_cast<Platform::ManagedObjectContext *>(context.get()))](
            WZNotificationObservation &, const Platform::Notification &notification) {
            // The main context posts on the main thread; others are not this pane's.
            if (notification.object != mainContext || !Platform::isMainThread() || !weakSelf)
                return;
            // Looked up at each notification; a shared_ptr kept in the block would hold the
            // project alive as long as the observation.
            const std::shared_ptr<VKTProjectController> controller = weakSelf->projectController();
            if (!controller || controller->isClosed())
                return;
            weakSelf->updateView();
        },
        ContextChangesContext);
    // Comes after the fetch blocks are set, because this first pass already refreshes the fields.
    updateView();
}

// Takes back what viewDidLoad() set up. The update is cancelled last, so a pass requested during
// the steps before it is dropped as well.
void VKTProjectInspector::viewWillUnload()
{
    VKTInspector::viewWillUnload();
    unbindNameField();
    for (const QPointer<Platform::TextField> &field : std::as_const(m_valueTextFields)) {
        if (field)
            vkt_binding(field).cancel();
    }
    WZObservations::removeAllObservationsForContext(this, ContextChangesContext);
    cancelUpdateView();
}

void VKTProjectInspector::updateView()
{
    if (!isViewLoaded())
        return;
    ++m_updateViews;
    // The earlier state is put back at the end instead of false, so a pass nested in another
    // update does not end the outer one.
    const bool wasUpdating = isUpdatingView();
    setUpdatingView(true);
    // A closed project's context is torn down: its counts are not read any more.
    const std::shared_ptr<VKTProjectController> controller = projectController();
    if (controller && !controller->isClosed()) {
        for (const QPointer<Platform::TextField> &field : std::as_const(m_valueTextFields)) {
            if (field)
                vkt_binding(field).refresh();
        }
    }
    // The block places the rows from y downwards and returns where the form goes on. With y at 40
    // and fields 17 high, the user row starts at 56, the first count at 89 and the second at 114.
    // At a width of 260 the fields are 144 wide and end at 253.
    layoutNameForm(m_titleLabel, m_nameTextField, m_separator, [this](double y, double width) {
        for (qsizetype index = 0; index < m_valueTextFields.size(); ++index) {
            QWidget *field = m_valueTextFields.at(index);
            QWidget *label = m_rowLabels.at(index);
            // 16 above the current user and above the first count, 8 between the counts.
            y += index <= 1 ? 16 : 8;
            // A field that is gone takes no height, but the gap above it remains.
            const double height = field ? field->sizeHint().height() : 0;
            setFrameIfChanged(field, Platform::Rect(109, y, width - 116, height));
            if (label)
                setFrameIfChanged(label,
                                  Platform::Rect(4, y, RowLabelWidth, label->sizeHint().height()));
            y += height;
        }
        return y + 8;
    });
    setUpdatingView(wasUpdating);
}
