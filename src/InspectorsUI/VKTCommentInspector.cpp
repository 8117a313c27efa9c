/*
 * Shows the comment of a single inspected entity in an embedded editor and lays out the title,
 * format buttons and separators around it. Once the view is loaded, an observation of
 * "inspectedObjects" drives inspectedObjectsDidChange(), which creates the editor when first
 * needed and then hands it the project controller and the entity. The editor is reached through
 * two types: as an area for ownership and embedding, and as VKTCommentEditing for its content.
 * updateView() handles geometry alone. The editor factory is shared by all panes of the process.
 */
#include "InspectorsUI/VKTCommentInspector.h"

#include "Areas/VKTArea.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/ViewController/WZContainerView.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Inspectors/Model/VKTInspectedObject.h"
#include "InspectorsUI/VKTCommentEditing.h"
#include "InspectorsUI/VKTPlainCommentEditorArea.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QButtonGroup>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Initialised with its own address, which gives a unique tag; it serves as a key for adding and
// removing this pane's observation and is not dereferenced.
const void *const InspectedObjectsContext = &InspectedObjectsContext;

// The editor's height: the pane does not follow the comment's length.
constexpr double EditorHeight = 120;

VKTCommentInspector::EditorFactory &editorFactory()
{
    static VKTCommentInspector::EditorFactory factory;
    return factory;
}

QToolButton *formatButton(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    // Without focus, a click on a format button leaves the keyboard focus where it is, for
    // instance in the comment being typed.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

const Platform::ObjectClass &VKTCommentInspector::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTCommentInspector>(u"VKTCommentInspector"_s).build();
    return info;
}

VKTCommentInspector::VKTCommentInspector(QObject *parent)
    : VKTLinkedEntityInspector(QString(), parent)
{
    setShowTitle(true);
    setShowSeparator(false);
    registerLayout(u"VKTCommentInspector"_s, &VKTCommentInspector::buildView);
    // These handlers serve actions sent by selector name; the buttons made in buildView() call the
    // same methods directly.
    addActionHandler(u"toggleBold:"_s, [this](QObject *sender) { toggleBold(sender); });
    addActionHandler(u"toggleItalic:"_s, [this](QObject *sender) { toggleItalic(sender); });
    addActionHandler(u"changeHorizontalAlignment:"_s,
                     [this](QObject *sender) { changeHorizontalAlignment(sender); });
}

VKTCommentInspector::~VKTCommentInspector()
{
    // The observation's block captures this pane. viewWillUnload() removes it too; doing it here
    // covers a pane destroyed while its view is still loaded.
    WZObservations::removeAllObservationsForContext(this, InspectedObjectsContext);
    // The editor goes with the pane; its view leaves the frame first.
    if (m_commentsEditContainerView)
        m_commentsEditContainerView->setChildViewController(nullptr);
    if (m_commentEditorArea && m_commentEditorArea->isViewLoaded())
        m_commentEditorArea->view()->removeFromSuperview();
}

QString VKTCommentInspector::inspectorCategory() const
{
    return VKTInspectorCategoryComment;
}

QWidget *VKTCommentInspector::buildView(QObject *owner)
{
    auto *pane = static_cast<VKTCommentInspector *>(owner);
    Platform::View *view = makePaneView(pane);
    view->setFrame(Platform::Rect(0, 0, 260, 8 + 17 + 8 + 1 + EditorHeight + 1 + 8));
    pane->m_titleLabel = makeTitleLabel(tr("Comment"), view);
    pane->m_topBorderSeparator = new WZSeparator(view);
    // The height given here is the one the editor keeps, since updateView() reads it back from
    // this frame.
    auto *container = new WZContainerView(Platform::Rect(0, 0, 260, EditorHeight));
    view->addSubview(container);
    pane->m_commentsEditContainerView = container;
    pane->m_bottomBorderSeparator = new WZSeparator(view);
    pane->m_separator = new WZSeparator(view);
    // The format controls sit at the title's right end; they only beep.
    QToolButton *bold = formatButton(u"B"_s, view);
    QToolButton *italic = formatButton(u"I"_s, view);
    QToolButton *align = formatButton(u"≡"_s, view);
    // With the pane as context object, Qt drops the connection when the pane is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(bold, &QToolButton::clicked, pane, [pane] { pane->toggleBold(nullptr); });
    QObject::connect(italic, &QToolButton::clicked, pane, [pane] { pane->toggleItalic(nullptr); });
    QObject::connect(align, &QToolButton::clicked, pane,
                     [pane] { pane->changeHorizontalAlignment(nullptr); });
    // The fields are QPointers and turn null when the view deletes its widgets, so they do not
    // dangle after an unload.
    pane->m_boldButton = bold;
    pane->m_italicButton = italic;
    pane->m_textAlignControl = align;
    return view;
}

void VKTCommentInspector::viewDidLoad()
{
    VKTLinkedEntityInspector::viewDidLoad();
    WZObservations::addObservationWithObject(
        this, this, u"inspectedObjects"_s, Platform::KeyValueObservingOptions(),
        [this](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            inspectedObjectsDidChange();
        },
        InspectedObjectsContext);
    // The observation is added without options and so reports later changes. Objects that were set
    // before the view was loaded are picked up by this call.
    inspectedObjectsDidChange();
    updateView();
}

void VKTCommentInspector::viewWillUnload()
{
    WZObservations::removeAllObservationsForContext(this, InspectedObjectsContext);
    VKTLinkedEntityInspector::viewWillUnload();
}

void VKTCommentInspector::makeEditorWhenShown()
{
    // A rich editor holds a web page (a renderer process): it is made when the pane first has
    // something to show, which is when the area shows the pane, and then kept.
    if (m_commentEditorArea || !isViewLoaded() || !hasInspectedObjects())
        return;
    VKTArea *editor = makeCommentEditorArea();
    if (!editor)
        return;
    // Makes the pane the QObject parent, and with it the owner, of the editor that the factory
    // handed over.
    editor->setParent(this);
    m_commentEditorArea = editor;
    if (m_commentsEditContainerView)
        m_commentsEditContainerView->setChildViewController(editor);
}

void VKTCommentInspector::inspectedObjectsDidChange()
{
    // Has to come first, as the cast below needs the editor. While there is none, the method ends
    // there and runs again at the next change.
    makeEditorWhenShown();
    // A cast across to the second base of the editor area. It gives null both when no editor
    // exists yet and when the factory made an area without that interface.
    auto *editor = dynamic_cast<VKTCommentEditing *>(m_commentEditorArea.data());
    if (!editor)
        return;
    // Saves go to the controller the area gave the pane (also in a window of its own).
    editor->setProjectController(projectController().get());
    const QList<Platform::Object *> objects = liveInspectedObjects();
    VKTEntity *entity = nullptr;
    // Both lists must have exactly one entry. With two inspected objects of which one is live, the
    // sizes are 1 and 2, and the editor gets no entity instead of the remaining one.
    if (objects.size() == 1 && inspectedObjects().size() == 1) {
        auto *candidate = dynamic_cast<VKTEntity *>(objects.constFirst());
        if (candidate && candidate->hasCommentsRelationship())
            entity = candidate;
    }
    // A change that leaves the same entity inspected does not set it again in the editor.
    if (editor->entity() != entity)
        editor->setEntity(entity);
}

void VKTCommentInspector::updateView()
{
    if (!isViewLoaded())
        return;
    // Brackets the layout together with the call at the end. The early return stands before it, so
    // the flag is not left set.
    setUpdatingView(true);
    const double width = viewWidth();
    double y = layoutTitle(m_titleLabel, width);
    // The format controls: 18-point squares at the title row's right end.
    const double titleY = 8;
    // Three steps of 20 points and a margin of 7 are taken off the width: at 260 the buttons start
    // at 193, 213 and 233, and the last one ends at 251.
    double x = width - 7 - 3 * 20;
    for (QWidget *control :
         { m_boldButton.data(), m_italicButton.data(), m_textAlignControl.data() }) {
        setFrameIfChanged(control, Platform::Rect(x, titleY, 18, 18));
        x += 20;
    }
    setFrameIfChanged(m_topBorderSeparator, Platform::Rect(0, y, width, 1));
    y += 1;
    // Keeps the container's present height and changes just its position and width; without a
    // container the two lines move together.
    const double editorHeight
        = m_commentsEditContainerView ? m_commentsEditContainerView->frame().size.height : 0;
    setFrameIfChanged(m_commentsEditContainerView, Platform::Rect(0, y, width, editorHeight));
    y += editorHeight;
    setFrameIfChanged(m_bottomBorderSeparator, Platform::Rect(0, y, width, 1));
    y += 1 + 8;
    y = layoutSeparator(m_separator, y, width);
    finishLayout(width, y);
    setUpdatingView(false);
}

void VKTCommentInspector::toggleBold(QObject *)
{
    // The sender is not used, which is why the button connections can pass null.
    Platform::Application::shared().beep();
}

void VKTCommentInspector::toggleItalic(QObject *)
{
    Platform::Application::shared().beep();
}

void VKTCommentInspector::changeHorizontalAlignment(QObject *)
{
    Platform::Application::shared().beep();
}

void VKTCommentInspector::setEditorFactory(EditorFactory factory)
{
    // Affects editors made from now on. A pane that already has one keeps it, because
    // makeEditorWhenShown() returns early.
    editorFactory() = std::move(factory);
}

VKTArea *VKTCommentInspector::makeCommentEditorArea()
{
    const EditorFactory &factory = editorFactory();
    // The factory may return null: makeEditorWhenShown() then stores nothing and asks again at the
    // next change of the inspected objects.
    return factory ? factory() : new VKTPlainCommentEditorArea;
}
