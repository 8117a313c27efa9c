#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QString>

#include <functional>

class VKTWord;
class VKTWordList;

/*!
    \brief The twelve changes of stop and go lists and their words, each one project action: six
    for lists (create, delete, duplicate, change name, comment and type) and six for words
    (create, delete, change text, comment, regular-expression flag and enabled flag).

    Each action is made on the main thread from objects of the main context and keeps their
    object IDs; it fetches them again in the action's own context when it performs (on the
    project's background queue, in the pipeline's child context). It begins one progress task
    (one unit, one per object for the deletions) named by its progress text, validates where a
    rule applies (the failure carries the rule's error and changes nothing), makes the change,
    and answers "cancelled" when its monitor was cancelled by then (the pipeline then saves
    nothing), else "success" with its undo name. Actions without a check never answer
    "unchanged": a comment or flag set to its value still names an undo step. Deletions of
    nothing and a type change to the list's own type answer "unchanged" at once.

    The three creating actions fetch their new object again in the main context when they finish
    successfully (wordList() or word() then answers it); otherwise the output is null.
*/
class VKTWordListAction : public VKTProjectAction
{
};

/*!
    \brief A change of one list or word (\a Object) that needs no check beyond its own: fetched
    again, changed in a task of one unit, "cancelled" or "success".
*/
template<class Object> class VKTWordListValueAction : public VKTWordListAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

protected:
    // Answers a failure to end with, or null when it made its change.
    using Change = std::function<VKTActionResultPtr(Object &object, VKTActionContext &context)>;
    VKTWordListValueAction(Object *object, const char *progressText, const char *undoName,
                           Change change);

private:
    Platform::ObjectID m_id;
    const char *m_progressText;
    const char *m_undoName;
    Change m_change;
};

class VKTCreateWordListAction : public VKTWordListAction
{
public:
    VKTCreateWordListAction();
    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    // The new stop list without words, named "New Stop or Go List" (or the next free number).
    VKTWordList *wordList() const { return m_output; }

private:
    Platform::ObjectID m_created;
    VKTWordList *m_output = nullptr;
};

class VKTDeleteWordListsAction : public VKTWordListAction
{
public:
    // \a wordLists (required: may be empty, never absent).
    explicit VKTDeleteWordListsAction(const QList<VKTWordList *> &wordLists);
    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

private:
    QList<Platform::ObjectID> m_ids;
};

class VKTDuplicateWordListAction : public VKTWordListAction
{
public:
    // A copy of \a originalWordList (required) with its comment, type and every word (flags and
    // comments), named after it with the next free number.
    explicit VKTDuplicateWordListAction(VKTWordList *originalWordList);
    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    VKTWordList *wordList() const { return m_output; }

private:
    Platform::ObjectID m_original;
    Platform::ObjectID m_created;
    VKTWordList *m_output = nullptr;
};

class VKTChangeWordListNameAction : public VKTWordListAction
{
public:
    // \a wordList required; the name is cleaned and must be free among the project's lists.
    VKTChangeWordListNameAction(VKTWordList *wordList, const QString &name);
    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

private:
    Platform::ObjectID m_id;
    QString m_name;
};

class VKTChangeWordListCommentAction : public VKTWordListValueAction<VKTWordList>
{
public:
    // \a wordList required; a null comment clears it.
    VKTChangeWordListCommentAction(VKTWordList *wordList, const QString &comment);
    QString className() const override;
};

class VKTChangeWordListTypeAction : public VKTWordListAction
{
public:
    // \a wordList required. Made a go list (type 2), the list loses its built-in exclusion
    // patterns (VKTWord::isDefaultRegularExpression).
    VKTChangeWordListTypeAction(VKTWordList *wordList, quint64 type);
    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

private:
    Platform::ObjectID m_id;
    quint64 m_type;
};

class VKTCreateWordAction : public VKTWordListAction
{
public:
    // An enabled plain word without comment.
    VKTCreateWordAction(VKTWordList *wordList, const QString &text);
    // \a wordList required. A null or empty text gets the list's next free "Word"; any other is
    // cleaned and validated by the word rule.
    VKTCreateWordAction(VKTWordList *wordList, const QString &text, bool enabled,
                        bool regularExpression, const QString &comment);
    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    VKTWord *word() const { return m_output; }

private:
    Platform::ObjectID m_list;
    QString m_text;
    bool m_enabled;
    bool m_regularExpression;
    QString m_comment;
    Platform::ObjectID m_created;
    VKTWord *m_output = nullptr;
};

class VKTDeleteWordsAction : public VKTWordListAction
{
public:
    explicit VKTDeleteWordsAction(const QList<VKTWord *> &words);
    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

private:
    QList<Platform::ObjectID> m_ids;
};

class VKTChangeWordTextAction : public VKTWordListValueAction<VKTWord>
{
public:
    // \a word required; the text is cleaned and validated by the word rule (the word itself
    // excluded).
    VKTChangeWordTextAction(VKTWord *word, const QString &text);
    QString className() const override;
};

class VKTChangeWordCommentAction : public VKTWordListValueAction<VKTWord>
{
public:
    // \a word required; a null comment clears it.
    VKTChangeWordCommentAction(VKTWord *word, const QString &comment);
    QString className() const override;
};

class VKTChangeWordRegularExpressionAction : public VKTWordListValueAction<VKTWord>
{
public:
    VKTChangeWordRegularExpressionAction(VKTWord *word, bool regularExpression);
    QString className() const override;
};

class VKTChangeWordEnabledAction : public VKTWordListValueAction<VKTWord>
{
public:
    VKTChangeWordEnabledAction(VKTWord *word, bool enabled);
    QString className() const override;
};
