/*
 * Seeds a stored project and gives tests the helpers to run an action on it and check the outcome.
 * SetUp fills the project inside one stored() call and keeps pointers to the seeded objects in the
 * fixture's fields. A test can then add groups, pass an action to perform(), read undoName() and
 * the row counts, and call expectSaves() to prove the resulting state can be written. Helpers and
 * tests work on the same controller and project context, so each check sees what the last run,
 * undo or redo left behind.
 */
#pragma once

// A headless project for the group actions: a current user, documents, memos, codes, networks
// and groups, stored before each test; runs go through the real pipeline.

#include "StoredProjectFixture.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Project/VKTUndoManager.h"

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/MutableSetProxy.h"

#include <QDateTime>
#include <QTimeZone>

namespace GroupTest {

using namespace Qt::StringLiterals;

// GoogleTest builds a new fixture object for each test, so the lists start empty and SetUp fills
// them once.
class Groups : public ::testing::Test, public PipelineTest::StoredProjectFixture
{
protected:
    explicit Groups(bool headlessLibrary = true)
        : PipelineTest::StoredProjectFixture(headlessLibrary)
    { }

    void SetUp() override
    {
        // A failed ASSERT leaves SetUp at once and the test body is not run, so nothing below has
        // to cope with a null controller.
        ASSERT_TRUE(controller);
        stored([&](Platform::ManagedObjectContext *c) {
            me = VKTUser::insertInManagedObjectContext(c);
            me->setName(u"Me"_s);
            me->setProject(project());
            project()->setCurrentUser(me);
            // Documents get the numbers 1 to 3, so the next one created in this project is
            // expected to be number 4; tests rely on that.
            for (int i = 0; i < 3; ++i) {
                auto *document = VKTDocument::insertInManagedObjectContext(c);
                document->setNumberValue(i + 1);
                document->setName(u"Interview %1"_s.arg(i + 1));
                document->setProject(project());
                documents.append(document);
                auto *code = VKTTag::insertInManagedObjectContext(c);
                // The list holds one name per pass, so a higher loop bound needs more names here:
                // at() does not accept an index past the end.
                code->setName(QStringList { u"Anger"_s, u"Joy"_s, u"Calm"_s }.at(i));
                code->setProject(project());
                codes.append(code);
            }
            for (const QString &name : { u"Minutes"_s, u"Ideas"_s }) {
                auto *memo = VKTMemo::insertInManagedObjectContext(c);
                memo->setName(name);
                memo->setProject(project());
                memos.append(memo);
            }
            network = VKTNetwork::insertInManagedObjectContext(c);
            network->setName(u"Sketch"_s);
            network->setAdHocValue(true);
            network->setDirtyValue(true);
            network->setProject(project());
        });
    }

    // A stored group of \a itemType, stamped long ago so that a new stamp shows.
    VKTEntityGroup *group(const QString &name, quint64 itemType,
                          const QList<Platform::ManagedObject *> &members = {})
    {
        VKTEntityGroup *made = nullptr;
        stored([&](Platform::ManagedObjectContext *c) {
            made = VKTEntityGroup::insertInManagedObjectContext(c);
            made->setItemEntityTypeValue(itemType);
            made->setName(name);
            made->setProject(project());
            made->setModificationDate(longAgo());
            // Members go into the one relationship chosen by itemType, so they must be entities of
            // that type; without members the group stays empty.
            for (Platform::ManagedObject *member : members)
                made->mutableSetValueForKey(memberKey(itemType)).add(member);
        });
        return made;
    }
    static QString memberKey(quint64 itemType)
    {
        switch (itemType) {
        case VKTEntityTypeDocument:
            return u"includedDocuments"_s;
        case VKTEntityTypeMemo:
            return u"includedMemos"_s;
        case VKTEntityTypeTag:
            return u"includedTags"_s;
        // Networks have no case of their own: every type not listed above ends up here.
        default:
            return u"includedNetworks"_s;
        }
    }
    static QDateTime longAgo()
    {
        return QDateTime(QDate(2001, 2, 3), QTime(4, 5), QTimeZone::utc());
    }
    qint64 groups() const
    {
        return Platform::ObjectStoreConvenience::countOf(*projectContext(),
                                                         VKTEntityGroup::entityName());
    }
    VKTActionResultPtr perform(const VKTActionPtr &action)
    {
        return VKTActions::performAction(controller, action);
    }
    // Empty when there is nothing to undo, so a test can compare the name without asking canUndo()
    // first.
    QString undoName() const
    {
        return controller->undoManager()->canUndo() ? controller->undoManager()->undoActionName()
                                                    : QString();
    }
    // The project's changes reach its store: the extended validations of the save pass.
    void expectSaves()
    {
        Platform::Error error;
        EXPECT_TRUE(projectContext()->save(&error)) << error.debugDescription().toStdString();
    }

    VKTUser *me = nullptr;
    // Documents and codes are filled in step: index 0 holds "Interview 1" and "Anger", index 2
    // "Interview 3" and "Calm".
    QList<VKTDocument *> documents;
    QList<VKTTag *> codes;
    QList<VKTMemo *> memos;
    VKTNetwork *network = nullptr;
};

// A QList of derived pointers does not convert to a QList of base pointers, so the pointers are
// copied one by one, for instance to pass documents to group().
template<class T> QList<Platform::ManagedObject *> objects(const QList<T *> &list)
{
    return QList<Platform::ManagedObject *>(list.begin(), list.end());
}

} // namespace GroupTest
