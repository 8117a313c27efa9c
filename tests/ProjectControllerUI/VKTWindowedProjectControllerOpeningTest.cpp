// Opening entities by kind: documents in the project window, links refused with a warning, codes
// in their quotations window, users selected in the user manager, and the managers shown in
// their order with what belongs to each. Recording stand-ins of the windows; a real store.

#include "../ModelKit/ModelStores.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "ProjectControllerUI/StandInWindowControllers.h"
#include "ProjectControllerUI/VKTProjectWindowControlling.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QPointer>

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// Registers recording window kinds under the class names the project looks up, lets the project
// open entities and reads the outcome from one shared Journal. The make functions of the fixture
// build the windows, and their overrides append a line with what they were handed. The entities
// come from the project context of ModelStores, while the project controller itself is made with
// nullptr. Kinds are registered outside any single project, so the fixture has to take its names
// out again when it ends.
class OpeningProject : public VKTWindowedProjectController
{
public:
    OpeningProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

struct Journal
{
    QStringList entries;
};

class RecordingProjectWindow : public VKTProjectWindowControlling
{
public:
    explicit RecordingProjectWindow(Journal &journal)
        : journal(journal)
    { }
    QObject *openDocument(VKTDocument *document) override
    {
        journal.entries.append(u"document "_s + document->name());
        return this;
    }
    Journal &journal;
};

class SelectingManager : public VKTEntityBrowserWindowController, public VKTEntitySelecting
{
public:
    explicit SelectingManager(Journal &journal)
        : journal(journal)
    { }
    // The cast to VKTEntity is unchecked, so each object handed over has to be an entity.
    void selectEntities(const QList<Platform::ManagedObject *> &entities) override
    {
        QStringList names;
        for (Platform::ManagedObject *object : entities)
            names.append(static_cast<VKTEntity *>(object)->name());
        // Entity, link and relation type come first, then the names in the order received: two
        // users give "manager 4.0.0: Ann, Bob".
        journal.entries.append(u"manager %1.%2.%3: %4"_s.arg(resultType.entityType)
                                   .arg(resultType.linkType)
                                   .arg(resultType.relationType)
                                   .arg(names.join(u", "_s)));
    }
    Journal &journal;
};

class SubjectWindow : public VKTWindowController, public VKTEntitySubjectWindow
{
public:
    explicit SubjectWindow(Journal &journal)
        : VKTWindowController(new Platform::Window)
        , journal(journal)
    { }
    VKTEntity *subject() const override { return m_subject; }
    // The subject must not be null, since its name goes straight into the journal.
    void setSubject(VKTEntity *subject) override
    {
        m_subject = subject;
        journal.entries.append(u"quotations of "_s + subject->name());
    }
    Journal &journal;

private:
    VKTEntity *m_subject = nullptr;
};

class Opening : public ::testing::Test
{
protected:
    Opening()
    {
        VKTProjectWindowKind projectWindows;
        // The function captures the fixture, so the kind must not stay registered beyond the
        // fixture's life.
        projectWindows.make = [this](VKTWindowedProjectController &, const VKTWindowKindKey &) {
            return keep(new RecordingProjectWindow(journal));
        };
        VKTProjectWindowKinds::registerKind("VKTProjectWindowControlling", projectWindows);
        VKTProjectWindowKind managers;
        // Takes the key back out of an existing manager, the reverse of make below, which puts it
        // in. The static cast holds only for controllers of this kind.
        managers.keyOf = [](const VKTWindowController *controller) {
            VKTWindowKindKey key;
            key.resultType
                = static_cast<const VKTEntityBrowserWindowController *>(controller)->resultType;
            return key;
        };
        // The result type of a key is optional and is read here unchecked, so a manager can be
        // made only from a key that has one. The numbers in the journal come from this copy.
        managers.make = [this](VKTWindowedProjectController &, const VKTWindowKindKey &key) {
            auto *manager = new SelectingManager(journal);
            manager->resultType = *key.resultType;
            return keep(manager);
        };
        VKTProjectWindowKinds::registerKind("VKTEntityBrowserWindowController", managers);
        VKTProjectWindowKind codes;
        codes.make = [this](VKTWindowedProjectController &, const VKTWindowKindKey &) {
            return keep(new SubjectWindow(journal));
        };
        VKTProjectWindowKinds::registerKind("VKTTagQuotationsWindowController", codes);
        // Comes after the registrations, because the project window is made by the first of them.
        project->createProjectWindowController();
    }
    ~Opening() override
    {
        // The windowed controller keeps its window controllers without owning them: the test
        // deletes the ones its kinds made.
        project->setWindowControllers({});
        for (const QPointer<VKTWindowController> &controller : std::as_const(m_made)) {
            // A controller deleted elsewhere has turned its QPointer null; skipping it rules out a
            // second delete.
            if (!controller)
                continue;
            // window() is asked only where a window has already been loaded.
            if (controller->isWindowLoaded())
                controller->window()->orderOut();
            delete controller.data();
        }
        VKTProjectWindowKinds::unregisterKind("VKTProjectWindowControlling");
        VKTProjectWindowKinds::unregisterKind("VKTEntityBrowserWindowController");
        VKTProjectWindowKinds::unregisterKind("VKTTagQuotationsWindowController");
    }

    // Notes the controller for deletion and hands it back, so that a make function can do both in
    // one expression.
    VKTWindowController *keep(VKTWindowController *controller)
    {
        m_made.append(controller);
        return controller;
    }
    QList<QPointer<VKTWindowController>> m_made;

    template<class T> T *named(const QString &name)
    {
        auto *made = T::insertInManagedObjectContext(stores.project());
        made->setName(name);
        return made;
    }
    // The link type selects the name of the entity to insert. The result is null if the inserted
    // object is no VKTLink.
    VKTLink *link(VKTLinkType type)
    {
        return dynamic_cast<VKTLink *>(
            stores.project()->insertNewObject(VKTEntityNameFromLinkType(type)));
    }
    VKTRelation *relation(const QString &name, quint64 type)
    {
        auto *made = named<VKTRelation>(name);
        made->setRelationTypeValue(type);
        return made;
    }

    // Declared first and so destroyed last: the entities outlive the project that was given them.
    ModelKitTest::ModelStores stores;
    Journal journal;
    std::shared_ptr<OpeningProject> project = std::make_shared<OpeningProject>();
};

} // namespace

TEST_F(Opening, EachEntityGoesWhereItsKindIsShownAndLinksAreRefused)
{
    Platform::CapturingDiagnosticsSink sink;
    VKTDocument *document = named<VKTDocument>(u"Interview"_s);
    VKTLink *codeLink = link(1);
    VKTTag *code = named<VKTTag>(u"Joy"_s);
    // The link stands between two entities that can be opened. Its refusal neither keeps the code
    // behind it from opening nor turns the answer to false.
    EXPECT_TRUE(project->openEntities({ document, codeLink, code }, false));
    EXPECT_EQ(journal.entries, QStringList({ u"document Interview"_s, u"quotations of Joy"_s }));
    int unsupported = 0;
    // Counts the warnings, so that one for the document or the code would fail the test as well.
    for (const auto &line : sink.lines())
        unsupported += line.message.startsWith(u"Unsupported entity: "_s) ? 1 : 0;
    EXPECT_EQ(unsupported, 1);

    journal.entries.clear();
    // With nothing but a refused link nothing opens, and the answer turns to false.
    EXPECT_FALSE(project->openEntities({ codeLink }, true));
    EXPECT_TRUE(journal.entries.isEmpty());
}

// Users are shown selected in the user manager, and only then is the answer YES.
TEST_F(Opening, UsersOpenSelectedInTheUserManager)
{
    VKTUser *ann = named<VKTUser>(u"Ann"_s);
    VKTUser *bob = named<VKTUser>(u"Bob"_s);
    EXPECT_TRUE(project->openEntities({ ann, bob }, true));
    // One entry for two users: they arrive in one manager with one call.
    EXPECT_EQ(journal.entries, QStringList({ u"manager 4.0.0: Ann, Bob"_s }));

    // Both steps are needed. Without the kind no new manager can be made, and emptying the list
    // takes away the one already open.
    VKTProjectWindowKinds::unregisterKind("VKTEntityBrowserWindowController");
    project->setWindowControllers({});
    journal.entries.clear();
    EXPECT_FALSE(project->openEntities({ ann }, true)) << "no user manager, nothing opened";
}

TEST_F(Opening, TheManagersComeInTheirOrderWithWhatBelongsToEach)
{
    VKTDocument *first = named<VKTDocument>(u"First"_s);
    VKTDocument *second = named<VKTDocument>(u"Second"_s);
    VKTLink *codeLink = link(1);
    codeLink->setName(u"code link"_s);
    // The link of type 5 and the relation of type 3 belong to none of the managers expected below,
    // so neither leaves an entry.
    VKTLink *memoCodeLink = link(5);
    VKTRelation *quotationRelation = relation(u"explains"_s, 2);
    VKTRelation *codeQuotationRelation = relation(u"other"_s, 3);
    // The kinds are mixed in the input, so the order of the entries comes from the managers.
    // Within one manager the input order stays: First before Second.
    project->openEntitiesInBrowser(
        { quotationRelation, first, memoCodeLink, codeLink, second, codeQuotationRelation });
    EXPECT_EQ(journal.entries,
              QStringList({ u"manager 3.0.0: First, Second"_s, u"manager 9.1.0: code link"_s,
                            u"manager 10.0.2: explains"_s }));

    journal.entries.clear();
    // An empty list must not even bring up an empty manager, which would leave an entry without
    // names.
    project->openEntitiesInBrowser({});
    EXPECT_TRUE(journal.entries.isEmpty());
}
