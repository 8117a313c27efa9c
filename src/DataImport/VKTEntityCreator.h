#pragma once

#include "Actions/VKTActionResult.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>
#include <QString>
#include <QUuid>

class VKTActionContext;
class VKTComment;
class VKTEntityGroup;
class VKTProject;
class VKTTag;
class VKTUser;

/*!
    \brief The find-or-create factory of the imports: knows the project's codes and code groups
    by lower-cased name and by UUID, creates codes, code groups and comments in the project
    context of an action context, stamped with one user, and remembers the code and the group
    it made or chose last (currentTag, currentGroup), so that the next element read can attach
    to them.

    prepare() finds the project in the context's project context, indexes its codes and code
    groups and makes sure the project has a current user (the check-or-create-user step, whose
    user becomes the creator's). Name keys are lower-cased: two names that differ only in case
    share one key, the one enumerated last wins.

    createComment() makes the comment of a plain text with the plain-text comment step of
    EditingActions: a rich-text page stored through the library, a fresh UUID, both dates now,
    the creator's user; the caller adds it to an entity.

    \note Thread: the action context's (the action's background queue while performing).
*/
class VKTEntityCreator
{
public:
    // \a context must outlive the creator; \a project is the run's (any context's object).
    VKTEntityCreator(VKTActionContext &context, VKTProject *project);
    ~VKTEntityCreator();

    // Finds the project in the context, indexes it and makes sure of the current user.
    VKTActionResultPtr prepare();
    // Replaces the indexes by those of \a project (none: empty).
    void setProjectAndCopyTags(VKTProject *project);

    VKTProject *project() const { return m_projectObject; }
    VKTUser *user() const { return m_user; }
    void setUser(VKTUser *user) { m_user = user; }
    VKTTag *currentTag() const { return m_currentTag; }
    VKTEntityGroup *currentGroup() const { return m_currentGroup; }
    void setCurrentGroup(VKTEntityGroup *group) { m_currentGroup = group; }
    qsizetype tagsByNameCount() const { return m_tagsByName.size(); }
    qsizetype groupsByNameCount() const { return m_groupsByName.size(); }

    bool tagExists(const QString &name, const QUuid &uuid) const;
    bool tagUUIDExists(const QUuid &uuid) const { return m_tagsByUUID.contains(uuid); }
    bool tagNameExists(const QString &name) const { return m_tagsByName.contains(name.toLower()); }
    VKTTag *tagWithUUID(const QUuid &uuid) const { return m_tagsByUUID.value(uuid); }
    bool groupExists(const QString &name, const QUuid &uuid) const;
    bool groupExists(const QString &name) const { return m_groupsByName.contains(name.toLower()); }
    // The code group under \a uuid becomes current (also when there is none).
    VKTEntityGroup *selectGroup(const QString &name, const QUuid &uuid);
    // Gives \a tag that UUID and files it under it.
    void storeTag(VKTTag *tag, const QUuid &uuid);
    // Files a group under its UUID.
    void storeGroup(VKTEntityGroup *group, const QUuid &uuid);
    // Adds the code filed under \a uuid to the current group.
    void addToCurrentGroupTag(const QUuid &uuid);

    // The code of \a name: a failure (262) for a name the rules clean to nothing; for a known
    // name the code becomes current and null is answered when "Update existing codes" is on,
    // else a failure (262 "Duplicate code") leaves none current; otherwise the code is created
    // (success) and becomes current.
    VKTActionResultPtr createTagWithName(const QString &name);
    // A new code group of that name, current from now on.
    VKTEntityGroup *createGroupWithName(const QString &name, Platform::Error *error = nullptr);

    // The new comment of the project context; none with the content step's error.
    VKTComment *createComment(const QString &text, Platform::Error *error = nullptr);

    // Line breaks to one blank, trimmed, control and invisible format characters removed.
    static QString enforceNamingRules(const QString &string);

private:
    VKTActionContext &m_context;
    Platform::ObjectID m_project;
    VKTProject *m_projectObject = nullptr;
    VKTUser *m_user = nullptr;
    QHash<QString, VKTTag *> m_tagsByName;
    QHash<QUuid, VKTTag *> m_tagsByUUID;
    QHash<QString, VKTEntityGroup *> m_groupsByName;
    QHash<QUuid, VKTEntityGroup *> m_groupsByUUID;
    VKTTag *m_currentTag = nullptr;
    VKTEntityGroup *m_currentGroup = nullptr;
};
