// The codebook export read back by the codebook import: a project's codes, colours,
// descriptions, groups and members, exported and imported into an empty project.

#include "../Library/ContentActionFixture.h"

#include "DataImport/VKTImportCodebookAction.h"
#include "Exports/VKTExportCodebookAction.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using Platform::ManagedObject;

namespace {

// Builds a project in the fixture's store, lets the export write it into a temporary folder, lets
// the import read that file into a second store, and compares the two projects as maps of strings.
// The helpers insert straight into the fixture's store and tie codes and groups to its project.
// exportFile() leaves the path in lastPath, which the import reads, so the export has to run
// first. Text is compared because the objects of two stores are never the same pointers.
class CodebookRoundTrip : public LibraryTest::ContentActionFixture
{
protected:
    // The name is stored whole, "::" included: "Top::Child é" makes one tag and no parent.
    VKTTag *code(const QString &name)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setValue(u"name"_s, name);
        tag->setToOne(u"project"_s, project);
        return tag;
    }
    void color(ManagedObject *object, int red, int green, int blue)
    {
        ManagedObject *color = stores.project()->insertNewObject(u"Color"_s);
        color->setValue(u"foregroundRed"_s, red);
        color->setValue(u"foregroundGreen"_s, green);
        color->setValue(u"foregroundBlue"_s, blue);
        object->setToOne(u"color"_s, color);
    }
    void comment(ManagedObject *object, const QString &text)
    {
        ManagedObject *comment = stores.project()->insertNewObject(u"Comment"_s);
        comment->setValue(u"plainText"_s, text);
        object->addToMany(u"comments"_s, comment);
    }
    VKTEntityGroup *group(const QString &name, const QList<VKTTag *> &members)
    {
        auto *group
            = dynamic_cast<VKTEntityGroup *>(stores.project()->insertNewObject(u"EntityGroup"_s));
        group->setValue(u"name"_s, name);
        group->setValue(u"itemEntityType"_s, 8);
        group->setToOne(u"project"_s, project);
        // Membership is set from the group's side, the same relation the comparison reads later.
        for (VKTTag *member : members)
            group->addToMany(u"includedTags"_s, member);
        return group;
    }
    // Answers the action's result; \a bytes is filled only if the written file opens, and
    // otherwise keeps what it held.
    VKTActionResultPtr exportFile(QByteArray *bytes)
    {
        stores.project()->processPendingChanges();
        lastPath = QDir(folder.path()).filePath(u"Project - Codebook.qdc"_s);
        const VKTActionResultPtr result = perform(
            std::make_shared<VKTExportCodebookAction>(project, QUrl::fromLocalFile(lastPath)));
        QFile file(lastPath);
        if (file.open(QIODevice::ReadOnly))
            *bytes = file.readAll();
        return result;
    }

    // Deletes the folder with the fixture, so the exported file can be read only while the test
    // runs.
    QTemporaryDir folder;
    QString lastPath;
};

} // namespace

// Exported, then imported into an empty project: the same names, colours, descriptions, groups
// and members. Names and descriptions holding entity text are the one difference: the import
// reads "&lt;" in them as "<" (it takes the parsed text as markup once more), so they come back
// changed, although the file holds them escaped once.
TEST_F(CodebookRoundTrip, TheImportGivesBackWhatTheExportWrote)
{
    VKTTag *top = code(u"Top"_s);
    color(top, 255, 128, 0);
    comment(top, u"The top code"_s);
    VKTTag *child = code(u"Top::Child é"_s);
    // Neither "Level" nor "Level::Deep" is inserted, unlike "Top" above, which exists beside its
    // child.
    code(u"Level::Deep::Leaf"_s);
    VKTTag *markup = code(u"A & B <c> \"d\" 'e'"_s);
    VKTTag *entityText = code(u"Entity &lt; text"_s);
    comment(entityText, u"Less &amp; more"_s);
    VKTEntityGroup *both = group(u"Both"_s, { child, markup });
    comment(both, u"Group comment"_s);
    QByteArray bytes;
    // Exporting writes a file and leaves the project alone, hence "unchanged" as the successful
    // result.
    ASSERT_TRUE(exportFile(&bytes)->isUnchanged());
    // Only the ampersand of "&lt;" needs escaping, giving "&amp;lt;"; escaping twice would give
    // "&amp;amp;lt;".
    EXPECT_TRUE(bytes.contains("name=\"Entity &amp;lt; text\""));
    EXPECT_TRUE(bytes.contains("<Description>Less &amp;amp; more</Description>"));

    ModelKitTest::ModelStores other;
    auto *target = VKTProject::insertInManagedObjectContext(other.project());
    target->setName(u"Empty"_s);
    auto *user = VKTUser::insertInManagedObjectContext(other.project());
    user->setName(u"Editor"_s);
    target->setCurrentUser(user);
    other.project()->processPendingChanges();
    VKTActionContext context;
    const VKTActionResultPtr imported = LibraryTest::performAction(
        other, std::make_shared<VKTImportCodebookAction>(target, QUrl::fromLocalFile(lastPath)),
        context);
    ASSERT_TRUE(imported && imported->hasCompleted())
        << imported->error().debugDescription().toStdString();
    other.project()->processPendingChanges();

    // name → "colour|description|groups"
    const auto describe = [](VKTProject *of) {
        // Keyed by name, so the order of the tags doesn't matter, but two codes of one name would
        // leave a single entry. "Top" gives "255,128,0|The top code|", the child "||Both".
        QMap<QString, QString> codes;
        for (VKTTag *tag : of->tags()) {
            QStringList groups;
            // Names are joined in the order entityGroups() gives them; with one group here, that
            // order can't affect the result.
            for (VKTEntityGroup *group : of->entityGroups())
                if (group->toMany(u"includedTags"_s).contains(tag))
                    groups.append(group->name());
            const ManagedObject *comment = tag->currentComment();
            QString color;
            // No colour stays an empty string, which keeps it distinct from black, "0,0,0".
            if (const ManagedObject *held = tag->toOne(u"color"_s))
                color = u"%1,%2,%3"_s.arg(held->integerValue(u"foregroundRed"_s))
                            .arg(held->integerValue(u"foregroundGreen"_s))
                            .arg(held->integerValue(u"foregroundBlue"_s));
            // All three texts go into one arg() call, so a "%1" inside a description would not be
            // taken for a placeholder.
            codes.insert(tag->name(),
                         u"%1|%2|%3"_s.arg(color,
                                           comment ? comment->stringValue(u"plainText"_s).trimmed()
                                                   : QString(),
                                           groups.join(u","_s)));
        }
        return codes;
    };
    QMap<QString, QString> expected = describe(project);
    // take() removes the entry under the old name and hands over its value, "|Less &amp; more|",
    // which goes back in as "|Less & more|" under the new name.
    expected.insert(u"Entity < text"_s,
                    expected.take(u"Entity &lt; text"_s).replace(u"&amp;"_s, u"&"_s));
    // The levels of "Level::Deep::Leaf" are no codes of the import either.
    EXPECT_EQ(describe(target), expected);

    // The codes' map shows a group only through its members; this one also catches a group without
    // members and compares the groups' own comments.
    QMap<QString, QString> groupComments;
    for (VKTEntityGroup *group : target->entityGroups()) {
        const ManagedObject *comment = group->currentComment();
        groupComments.insert(group->name(),
                             comment ? comment->stringValue(u"plainText"_s).trimmed() : QString());
    }
    EXPECT_EQ(groupComments, (QMap<QString, QString> { { u"Both"_s, u"Group comment"_s } }));
}
