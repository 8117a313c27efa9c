#include "WordFrequenciesUI/VKTWordFrequenciesWithWordListsActionArea.h"

#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Bindings/VKTPopUpButtonBinding.h"
#include "ModelKit/Model/VKTWordList.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "WordFrequencies/VKTWordFrequenciesSupport.h"
#include "WordFrequenciesUI/WordFrequenciesUILogging.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr double PaneHeight = 183;

QString paneText(const char *english)
{
    return VKTWordFrequenciesSupport::localized(english);
}

int spinValue(quint64 value)
{
    return int(std::min<quint64>(value, quint64(std::numeric_limits<int>::max())));
}

// The threshold's entry: an emptied entry, once left or confirmed, is the smallest threshold
// (a plain spin box would put the last value back).
class ThresholdSpinBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

    void fixup(QString &input) const override
    {
        if (input.trimmed().isEmpty())
            input = QString::number(minimum());
        else
            QSpinBox::fixup(input);
    }
};

} // namespace

const Platform::ObjectClass &VKTWordFrequenciesWithWordListsActionArea::staticObjectClass()
{
    using A = VKTWordFrequenciesWithWordListsActionArea;
    static const auto info
        = Platform::ObjectClass::Builder<A>(u"VKTWordFrequenciesWithWordListsActionArea"_s)
              .property(u"ignoreCase"_s, &A::ignoreCase, &A::setIgnoreCase)
              .property(u"separateByEntity"_s, &A::separateByEntity, &A::setSeparateByEntity)
              .property(u"threshold"_s, &A::threshold, &A::setThreshold)
              .property(u"maxThreshold"_s, &A::maxThreshold, &A::setMaxThreshold)
              .readOnly(u"minThreshold"_s, &A::minThreshold)
              .readOnly(u"wordListType"_s, &A::wordListType)
              .property(u"stopList"_s, &A::stopList, &A::setStopList)
              .property(u"goList"_s, &A::goList, &A::setGoList)
              .readOnly(u"wordList"_s, &A::wordList)
              .build();
    return info;
}

VKTWordFrequenciesWithWordListsActionArea::VKTWordFrequenciesWithWordListsActionArea(
    VKTProjectController *projectController)
{
    TAVREL_PARAMETER_ASSERT(projectController);
    m_projectController = projectController ? projectController->weak_from_this()
                                            : std::weak_ptr<VKTProjectController>();
    setMinSize(QSizeF(500, PaneHeight));
    setMaxSize(QSizeF(std::numeric_limits<double>::max(), PaneHeight));
}

VKTWordFrequenciesWithWordListsActionArea::~VKTWordFrequenciesWithWordListsActionArea()
{
    for (Platform::PopUpButton *button : { m_stopListsButton.data(), m_goListsButton.data() }) {
        if (button)
            vkt_binding(button).cancel();
    }
    for (VKTFetchedResultsController *controller :
         { m_stopListsController.get(), m_goListsController.get() }) {
        if (controller)
            controller->setDelegate(nullptr);
    }
}

void VKTWordFrequenciesWithWordListsActionArea::setIgnoreCase(bool ignoreCase)
{
    if (ignoreCase != m_ignoreCase)
        changeValueForKey(u"ignoreCase"_s, [&] { m_ignoreCase = ignoreCase; });
    updateControls();
}

void VKTWordFrequenciesWithWordListsActionArea::setSeparateByEntity(bool separate)
{
    if (separate != m_separateByEntity)
        changeValueForKey(u"separateByEntity"_s, [&] { m_separateByEntity = separate; });
    updateControls();
}

void VKTWordFrequenciesWithWordListsActionArea::setThreshold(quint64 threshold)
{
    const quint64 kept = std::clamp(threshold, minThreshold(), m_maxThreshold);
    if (kept != m_threshold)
        changeValueForKey(u"threshold"_s, [&] { m_threshold = kept; });
    updateControls();
}

void VKTWordFrequenciesWithWordListsActionArea::setMaxThreshold(quint64 maximum)
{
    const quint64 kept = std::max<quint64>(maximum, 1);
    if (kept != m_maxThreshold)
        changeValueForKey(u"maxThreshold"_s, [&] { m_maxThreshold = kept; });
    if (m_threshold > m_maxThreshold)
        setThreshold(m_maxThreshold);
    updateControls();
}

void VKTWordFrequenciesWithWordListsActionArea::setStopList(VKTWordList *list)
{
    if (list != m_stopList.get())
        changeValueForKey(u"stopList"_s, [&] { m_stopList = list; });
}

void VKTWordFrequenciesWithWordListsActionArea::setGoList(VKTWordList *list)
{
    if (list != m_goList.get())
        changeValueForKey(u"goList"_s, [&] { m_goList = list; });
}

void VKTWordFrequenciesWithWordListsActionArea::setWordList(VKTWordList *list)
{
    if (list != m_wordList.get())
        changeValueForKey(u"wordList"_s, [&] { m_wordList = list; });
}

void VKTWordFrequenciesWithWordListsActionArea::setNilValueForKey(const QString &key)
{
    if (key == u"threshold"_s) {
        setThreshold(minThreshold());
        return;
    }
    VKTArea::setNilValueForKey(key);
}

QRadioButton *VKTWordFrequenciesWithWordListsActionArea::typeButton(quint64 type) const
{
    return type < quint64(m_typeButtons.size()) ? m_typeButtons.at(qsizetype(type)).data()
                                                : nullptr;
}

void VKTWordFrequenciesWithWordListsActionArea::selectWordListType(quint64 type)
{
    if (type <= 2 && type != m_wordListType)
        changeValueForKey(u"wordListType"_s, [&] { m_wordListType = type; });
    updateWordList();
}

void VKTWordFrequenciesWithWordListsActionArea::updateWordList()
{
    switch (m_wordListType) {
    case 0:
        setWordList(nullptr);
        break;
    case 1:
        setWordList(stopList());
        break;
    case 2:
        setWordList(goList());
        break;
    default:
        return;
    }
    updateControls();
}

void VKTWordFrequenciesWithWordListsActionArea::openWordLists()
{
    const std::shared_ptr<VKTProjectController> controller = m_projectController.lock();
    if (VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(controller.get()))
        windowed->openWordList(wordList());
}

std::unique_ptr<VKTFetchedResultsController>
VKTWordFrequenciesWithWordListsActionArea::makeListsController(quint64 type)
{
    const std::shared_ptr<VKTProjectController> controller = m_projectController.lock();
    std::shared_ptr<VKTManagedObjectContext> context
        = controller ? controller->managedObjectContext() : nullptr;
    TAVREL_ASSERT(context != nullptr, u"Managed object context expected"_s);
    if (!context)
        return nullptr;
    auto lists = std::make_unique<VKTFetchedResultsController>(
        Platform::FetchRequest(
            VKTWordList::entityName(),
            Platform::Predicate::equal(u"type"_s, QVariant::fromValue<qulonglong>(type))),
        std::static_pointer_cast<Platform::ManagedObjectContext>(context));
    lists->setSortDescriptors(QList<Platform::SortDescriptor> { Platform::SortDescriptor(
        u"name"_s, true, Platform::SortDescriptor::Comparison::NumericCaseDiacriticInsensitive) });
    lists->setGroupsKeyPath(u"type"_s);
    lists->setGroupSortDescriptors({ Platform::SortDescriptor(u"self"_s, false) });
    lists->setDelegate(this);
    Platform::Error error;
    if (!lists->performFetchWithError(&error))
        TAVREL_LOG(lcWordFrequenciesUI, Warning).noquote()
            << u"Could not fetch stop and go lists: %1"_s.arg(error.debugDescription());
    return lists;
}

void VKTWordFrequenciesWithWordListsActionArea::configurePopUp(Platform::PopUpButton *button,
                                                               const QString &key, quint64 type)
{
    VKTPopUpButtonBinding &binding = vkt_binding(button);
    const bool stop = type == 1;
    binding.configureWithObject(this, key, true);
    binding.setMultipleValuesPlaceholder(
        paneText(stop ? "Multiple stop lists" : "Multiple go lists"));
    binding.setNoSelectionPlaceholder(paneText(stop ? "No stop list" : "No go list"));
    binding.setNotApplicablePlaceholder(paneText(stop ? "No stop list" : "No go list"));
    binding.setPlaceholder(paneText(stop ? "Select stop list…" : "Select go list…"));
    binding.setInsertNilPlaceholder(true);
    QPointer<VKTWordFrequenciesWithWordListsActionArea> weak(this);
    binding.setValuesBlock([weak, stop] {
        QVariantList values;
        if (!weak)
            return values;
        VKTFetchedResultsController *lists
            = stop ? weak->m_stopListsController.get() : weak->m_goListsController.get();
        if (lists) {
            for (Platform::ManagedObject *list : lists->fetchedObjects())
                values.append(Platform::objectVariant(list));
        }
        return values;
    });
    binding.setValueNameBlock([](const QVariant &value) {
        auto *list = Platform::objectCast<VKTWordList>(value);
        return list ? list->name() : QString();
    });
    binding.setFetchBlock([weak, stop] {
        if (!weak)
            return QVariant();
        VKTWordList *list = stop ? weak->stopList() : weak->goList();
        return list ? Platform::objectVariant(list) : QVariant();
    });
    binding.setUpdateBlock([weak, stop](const QVariant &value, Platform::Error *) {
        if (!weak)
            return false;
        auto *list = Platform::objectCast<VKTWordList>(value);
        if (stop)
            weak->setStopList(list);
        else
            weak->setGoList(list);
        weak->updateWordList();
        return true;
    });
    binding.refresh();
}

void VKTWordFrequenciesWithWordListsActionArea::loadView()
{
    auto *root = new WZView(Platform::Rect(0, 0, 500, PaneHeight));
    root->setBackgroundColor(VKTInterfaceColor::windowBackground());
    QPointer<VKTWordFrequenciesWithWordListsActionArea> weak(this);

    auto *ignore = new QCheckBox(paneText("Ignore case"), root);
    ignore->setObjectName(u"IgnoreCase"_s);
    QObject::connect(ignore, &QCheckBox::toggled, this, [weak](bool on) {
        if (weak)
            weak->setIgnoreCase(on);
    });
    m_ignoreCaseButton = ignore;
    auto *separate = new QCheckBox(paneText("Separate by item"), root);
    separate->setObjectName(u"SeparateByEntity"_s);
    QObject::connect(separate, &QCheckBox::toggled, this, [weak](bool on) {
        if (weak)
            weak->setSeparateByEntity(on);
    });
    m_separateByEntityButton = separate;
    auto *threshold = new ThresholdSpinBox(root);
    threshold->setObjectName(u"Threshold"_s);
    QObject::connect(threshold, &QSpinBox::valueChanged, this, [weak](int value) {
        if (weak)
            weak->setThreshold(quint64(std::max(value, 1)));
    });
    m_thresholdField = threshold;

    auto *group = new QButtonGroup(root);
    const char *typeTitles[] = { "No list", "Stop list:", "Go list:" };
    for (int tag = 0; tag < 3; ++tag) {
        auto *button = new QRadioButton(paneText(typeTitles[tag]), root);
        button->setObjectName(u"WordListType%1"_s.arg(tag));
        group->addButton(button, tag);
        m_typeButtons.append(button);
    }
    QObject::connect(group, &QButtonGroup::idClicked, this, [weak](int tag) {
        if (weak)
            weak->selectWordListType(quint64(tag));
    });
    m_stopListsButton = new Platform::PopUpButton(root);
    m_stopListsButton->setObjectName(u"StopLists"_s);
    m_goListsButton = new Platform::PopUpButton(root);
    m_goListsButton->setObjectName(u"GoLists"_s);
    m_wordListsButton = new QPushButton(paneText("Word Lists…"), root);
    QObject::connect(m_wordListsButton, &QPushButton::clicked, this, [weak] {
        if (weak)
            weak->openWordLists();
    });

    auto *layout = new QGridLayout(root);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(6);
    layout->addWidget(ignore, 0, 0, 1, 2);
    layout->addWidget(separate, 1, 0, 1, 2);
    layout->addWidget(new QLabel(paneText("Minimum count:"), root), 2, 0);
    layout->addWidget(threshold, 2, 1);
    layout->addWidget(m_typeButtons.at(0), 0, 2);
    layout->addWidget(m_typeButtons.at(1), 1, 2);
    layout->addWidget(m_stopListsButton, 1, 3);
    layout->addWidget(m_typeButtons.at(2), 2, 2);
    layout->addWidget(m_goListsButton, 2, 3);
    layout->addWidget(m_wordListsButton, 3, 3, Qt::AlignRight);
    layout->setColumnStretch(3, 1);
    layout->setRowStretch(4, 1);
    setView(root);

    m_stopListsController = makeListsController(1);
    m_goListsController = makeListsController(2);
    configurePopUp(m_stopListsButton, u"stopList"_s, 1);
    configurePopUp(m_goListsButton, u"goList"_s, 2);
    updateWordList();
    updateControls();
}

void VKTWordFrequenciesWithWordListsActionArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    for (Platform::PopUpButton *button : { m_stopListsButton.data(), m_goListsButton.data() }) {
        if (button)
            vkt_binding(button).cancel();
    }
}

void VKTWordFrequenciesWithWordListsActionArea::updateControls()
{
    if (!isViewLoaded())
        return;
    const QSignalBlocker ignoreBlocker(m_ignoreCaseButton);
    m_ignoreCaseButton->setChecked(m_ignoreCase);
    const QSignalBlocker separateBlocker(m_separateByEntityButton);
    m_separateByEntityButton->setChecked(m_separateByEntity);
    const QSignalBlocker thresholdBlocker(m_thresholdField);
    m_thresholdField->setRange(spinValue(minThreshold()), spinValue(m_maxThreshold));
    m_thresholdField->setValue(spinValue(m_threshold));
    if (QRadioButton *chosen = typeButton(m_wordListType)) {
        const QSignalBlocker typeBlocker(chosen);
        chosen->setChecked(true);
    }
    m_stopListsButton->setEnabled(m_wordListType == 1);
    m_goListsButton->setEnabled(m_wordListType == 2);
}

void VKTWordFrequenciesWithWordListsActionArea::controllerDidChangeContent(
    VKTFetchedResultsController *controller)
{
    const auto follow = [this](VKTFetchedResultsController *lists, VKTWordList *chosen,
                               Platform::PopUpButton *button, bool stop) {
        if (chosen && !lists->fetchedObjects().contains(chosen)) {
            if (stop)
                setStopList(nullptr);
            else
                setGoList(nullptr);
        }
        if (button)
            vkt_binding(button).refresh();
    };
    if (controller && controller == m_stopListsController.get())
        follow(controller, stopList(), m_stopListsButton, true);
    else if (controller && controller == m_goListsController.get())
        follow(controller, goList(), m_goListsButton, false);
    updateWordList();
}
