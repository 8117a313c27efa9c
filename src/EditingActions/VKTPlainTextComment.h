#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

#include <optional>

class VKTActionContext;
class VKTComment;
class VKTContentHandle;
class VKTUser;

/*!
    \brief The comment of a plain text, made in the project context of an action context.

    createComment() turns a plain text into a rich-text page (one paragraph, a span per line
    with line breaks between them, the text XML-escaped), stores it as a new library content
    handle ("html", the QHTML2 type) through the content-handle step performed in the action
    context, and inserts a comment for it: a fresh UUID, the UUID's text as its name, both dates
    now, creating and modifying user \a user, and the plain text read back from the stored page
    as the text view reads it. The comment belongs to nothing yet: the caller adds it to an
    entity. The snapshot actions make their comments with it, the importers through their
    entity creator.

    \note Thread: the action context's (the action's background queue while performing).
*/
namespace VKTPlainTextComment {

// The new comment of the project context; none with the content step's error, or with
// VKTErrorDomain 515 "Could not load comment." when the stored page cannot be read back.
VKTComment *createComment(VKTActionContext &context, VKTUser *user, const QString &text,
                          Platform::Error *error = nullptr);

// The steps the importers' entity creator shares, for a page it stored itself: a new comment of
// \a handle (fresh UUID, its text as the name, both dates now, \a user creating and modifying,
// no plain text yet), and the plain text of a stored page as the text view reads it (none when
// the page cannot be read).
VKTComment *insertComment(VKTActionContext &context, VKTUser *user, VKTContentHandle *handle,
                          Platform::Error *error = nullptr);
std::optional<QString> plainTextOfStoredPage(VKTContentHandle *handle);

} // namespace VKTPlainTextComment
