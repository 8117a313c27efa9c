#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QString>

class VKTActionContext;
class VKTComment;
class VKTProject;
class VKTUser;

/*!
    \brief Creates entities in the project context of an action context, stamped with one user.

    createComment() turns a plain text into a rich-text page (one paragraph, a span per line
    with line breaks between them, the text XML-escaped), stores it as a new library content
    handle ("html", the QHTML2 type) through the content-handle step performed in the action
    context, and inserts a comment for it: a fresh UUID, the UUID's text as its name, both dates
    now, creating and modifying user the creator's user, and the plain text read back from the
    stored page as the text view reads it. The comment belongs to nothing yet: the caller adds
    it to an entity.

    \note Thread: the action context's (the action's background queue while performing).
*/
class VKTEntityCreator
{
public:
    // \a context must outlive the creator; \a project is the run's (any context's object).
    VKTEntityCreator(VKTActionContext &context, VKTProject *project);
    ~VKTEntityCreator();

    VKTUser *user() const { return m_user; }
    void setUser(VKTUser *user) { m_user = user; }

    // The new comment of the project context; none with the content step's error, or with
    // VKTErrorDomain 515 "Could not load comment." when the stored page cannot be read back.
    VKTComment *createComment(const QString &text, Platform::Error *error = nullptr);

private:
    VKTActionContext &m_context;
    Platform::ObjectID m_project;
    VKTUser *m_user = nullptr;
};
