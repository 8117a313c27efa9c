/*
 * Carries out the edits of stop and go lists and their words against the action's project context.
 * Constructors turn object pointers into object IDs, and performWithContext() resolves those IDs
 * again through one shared lookup, so no pointer is carried from one context to another. Most
 * edits then pass through one of two helpers, for a single object or for a series of deletions,
 * which own the progress task, the cancellation check and the undo name. The creating actions
 * leave the new object's ID behind when they perform, and finishSuccessfully() must run afterwards
 * to turn it into the pointer handed out.
 */
#include "WordFrequencies/VKTWordListActions.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "WordFrequencies/VKTWordFrequenciesSupport.h"
#include "WordFrequencies/VKTWordListNameRule.h"
#include "WordFrequencies/VKTWordTextRule.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Resolves an ID to an object of the expected class, or answers null with the reason in the error.
// A failed fetch leaves the error as the context reported it; an object of another class sets its
// own error, so a caller that gets null can pass the error on in both cases.
template<class T>
T *wordListActionObject(Platform::ManagedObjectContext &context, const Platform::ObjectID &id,
                        Platform::Error *error)
{
    Platform::ManagedObject *object = context.existingObjectWithID(id, error);
    auto *typed = dynamic_cast<T *>(object);
    // Tests the untyped pointer too, so that the error of a failed fetch is not overwritten: the
    // cast gives null for a null object as well as for one of the wrong class.
    if (object && !typed)
        Platform::setError(error,
                           Platform::Error(Platform::CocoaErrorDomain,
                                           Platform::ManagedObjectReferentialIntegrityError));
    return typed;
}

// The end every change shares: "cancelled" when the monitor was cancelled by now, else the
// unit counted and the undo step named.
VKTActionResultPtr finishedChange(VKTActionContext &context, VKTActionProgressTask &task,
                                  const char *undoName)
{
    // By now the change is already made in the context, so "cancelled" does not take it back; it
    // relies on the context not being saved. The unit and the undo name are left out in that case.
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(VKTWordFrequenciesSupport::localized(undoName));
    return VKTActionResult::success();
}

// One change of the object \a id names, in a task of one unit; \a change answers a failure to
// end with, or null when it made its change.
template<class T>
VKTActionResultPtr changeOneObject(VKTActionContext &context, const Platform::ObjectID &id,
                                   const char *progressText, const char *undoName,
                                   const std::function<VKTActionResultPtr(T &)> &change)
{
    // The object is fetched before the task begins, so an ID that no longer resolves ends the
    // action without starting any progress.
    Platform::Error error;
    T *object = wordListActionObject<T>(*context.projectContext(), id, &error);
    if (!object)
        return VKTActionResult::failureWithError(error);
    VKTActionProgressTask task(VKTWordFrequenciesSupport::currentMonitor(), 1,
                               VKTWordFrequenciesSupport::localized(progressText));
    // The callback runs before this function returns, which is why callers may capture their
    // locals by reference. A failure passes through unchanged, with no unit counted and no undo
    // step named, so a callback should do its checks before it alters the object.
    if (VKTActionResultPtr failure = change(*object))
        return failure;
    return finishedChange(context, task, undoName);
}

// Deletes the objects \a ids name, one unit each, asking after each whether it was cancelled.
template<class T>
VKTActionResultPtr deleteObjects(VKTActionContext &context, const QList<Platform::ObjectID> &ids,
                                 const char *progressText, const char *undoName)
{
    // Answered before a task exists, so deleting nothing shows no progress and names no undo step.
    if (ids.isEmpty())
        return VKTActionResult::unchanged();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    // All objects are resolved before the first is deleted. With IDs A, B and C where C is gone,
    // the failure comes back while A and B are still untouched; a single loop would have deleted
    // both by then.
    QList<T *> objects;
    for (const Platform::ObjectID &id : ids) {
        Platform::Error error;
        T *object = wordListActionObject<T>(projectContext, id, &error);
        if (!object)
            return VKTActionResult::failureWithError(error);
        objects.append(object);
    }
    VKTActionProgressTask task(VKTWordFrequenciesSupport::currentMonitor(), quint64(objects.size()),
                               VKTWordFrequenciesSupport::localized(progressText));
    for (T *object : objects) {
        projectContext.deleteObject(object);
        // Asked after the deletion and before the unit is counted. Cancelled during the second of
        // three objects, the loop ends with two deleted in the context, one unit counted and no
        // undo name.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    context.setUndoActionName(VKTWordFrequenciesSupport::localized(undoName));
    return VKTActionResult::success();
}

// Constructors call this in their initialiser lists, which run before the assertion in their
// bodies. Accepting null here lets that assertion report a missing object, instead of a null
// pointer being dereferenced first.
template<class T> Platform::ObjectID requiredID(T *object)
{
    return object ? object->objectID() : Platform::ObjectID();
}

// Null entries are skipped and the order is kept. A list holding nothing but nulls gives no IDs,
// and deleteObjects() then answers "unchanged".
template<class T> QList<Platform::ObjectID> objectIDsOf(const QList<T *> &objects)
{
    QList<Platform::ObjectID> ids;
    ids.reserve(objects.size());
    for (T *object : objects) {
        if (object)
            ids.append(object->objectID());
    }
    return ids;
}

// The creating actions' finish: the new object fetched again in the finishing (main) context
// into \a output when the run completed; null otherwise, or with the fetch's failure.
template<class T>
VKTActionResultPtr finishCreatedObject(bool successfully, VKTActionContext &context,
                                       Platform::ObjectID &created, T *&output)
{
    // Cleared first, so that a pointer from an earlier finish cannot outlast a run that failed or
    // created nothing.
    output = nullptr;
    // The ID can be set even though the run did not succeed, because the creating actions store it
    // before their last cancellation check. It is reset here so that it does not go on naming an
    // object that was not kept.
    if (!successfully || created.isNull()) {
        created = Platform::ObjectID();
        return VKTActionResult::unchanged();
    }
    Platform::Error error;
    output = wordListActionObject<T>(*context.projectContext(), created, &error);
    if (!output) {
        created = Platform::ObjectID();
        return VKTActionResult::failureWithError(error);
    }
    // Means only that finishing itself changed nothing; the success of the creation was already
    // answered by performWithContext().
    return VKTActionResult::unchanged();
}

} // namespace

// Both texts are kept as bare pointers and read only when the action performs, so they must
// outlive it; the subclasses here pass string literals. The change is stored as well, so it has to
// own what it captures.
template<class Object>
VKTWordListValueAction<Object>::VKTWordListValueAction(Object *object, const char *progressText,
                                                       const char *undoName, Change change)
    : m_id(requiredID(object))
    , m_progressText(progressText)
    , m_undoName(undoName)
    , m_change(std::move(change))
{ }

template<class Object>
VKTActionResultPtr VKTWordListValueAction<Object>::performWithContext(VKTActionContext &context)
{
    // Adapts the stored change, which also takes the action context, to the one-argument callback
    // of changeOneObject().
    return changeOneObject<Object>(
        context, m_id, m_progressText, m_undoName,
        [this, &context](Object &object) { return m_change(object, context); });
}

// The template's member functions are defined in this source file, so other translation units
// depend on these two instantiations. Another object type needs its own line here.
template class VKTWordListValueAction<VKTWordList>;
template class VKTWordListValueAction<VKTWord>;

// --- Lists ---

VKTCreateWordListAction::VKTCreateWordListAction() = default;

QString VKTCreateWordListAction::className() const
{
    return u"VKTCreateWordListAction"_s;
}

VKTActionResultPtr VKTCreateWordListAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    VKTActionProgressTask task(VKTWordFrequenciesSupport::currentMonitor(), 1,
                               VKTWordFrequenciesSupport::localized("Adding Stop or Go List…"));
    // The name is chosen before the insertion, so the new list, still unnamed, is not in the
    // context while the rule looks for a free name.
    const QString name = VKTWordListNameRule(&projectContext).newUnqiueNameWithBaseName(QString());
    VKTWordList *list = VKTWordList::insertInManagedObjectContext(&projectContext);
    list->setName(name);
    list->setTypeValue(VKTWordListTypeStopList);
    // The ID is all that finishSuccessfully() has to find the list again, since the pointer
    // belongs to the performing context.
    m_created = list->objectID();
    return finishedChange(context, task, "Add Stop or Go List");
}

VKTActionResultPtr VKTCreateWordListAction::finishSuccessfully(bool successfully,
                                                               VKTActionContext &context)
{
    return finishCreatedObject(successfully, context, m_created, m_output);
}

VKTDeleteWordListsAction::VKTDeleteWordListsAction(const QList<VKTWordList *> &wordLists)
    : m_ids(objectIDsOf(wordLists))
{ }

QString VKTDeleteWordListsAction::className() const
{
    return u"VKTDeleteWordListsAction"_s;
}

VKTActionResultPtr VKTDeleteWordListsAction::performWithContext(VKTActionContext &context)
{
    return deleteObjects<VKTWordList>(context, m_ids, "Deleting stop or go list(s)…",
                                      "Delete Stop and Go List(s)");
}

VKTDuplicateWordListAction::VKTDuplicateWordListAction(VKTWordList *originalWordList)
    : m_original(requiredID(originalWordList))
{
    TAVREL_PARAMETER_ASSERT(originalWordList);
}

QString VKTDuplicateWordListAction::className() const
{
    return u"VKTDuplicateWordListAction"_s;
}

VKTActionResultPtr VKTDuplicateWordListAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    // The whole copy is one unit, however many words it has: a list of 500 words advances the task
    // once, and cancellation is looked at only after the last word.
    VKTActionProgressTask task(
        VKTWordFrequenciesSupport::currentMonitor(), 1,
        VKTWordFrequenciesSupport::localized("Duplicating Stop or Go List…"));
    Platform::Error error;
    auto *original = wordListActionObject<VKTWordList>(projectContext, m_original, &error);
    if (!original)
        return VKTActionResult::failureWithError(error);
    // The original holds its own name, so the copy of "Stopwords" is "Stopwords (2)" or the
    // next free number.
    const QString name
        = VKTWordListNameRule(&projectContext).newUnqiueNameWithBaseName(original->name());
    VKTWordList *copy = VKTWordList::insertInManagedObjectContext(&projectContext);
    copy->setName(name);
    copy->setPlainTextComment(original->plainTextComment());
    copy->setTypeValue(original->typeValue());
    // Each word becomes a new object, so later edits of the copy leave the original's words alone.
    // The values are taken over as they stand, without asking the word rule, and the new words are
    // attached to the copy, not to the list being walked.
    for (const VKTWord *word : original->words()) {
        VKTWord *copied = VKTWord::insertInManagedObjectContext(&projectContext);
        copied->setText(word->text());
        copied->setEnabledValue(word->enabledValue());
        copied->setRegularExpressionValue(word->regularExpressionValue());
        copied->setPlainTextComment(word->plainTextComment());
        copied->setWordList(copy);
    }
    m_created = copy->objectID();
    return finishedChange(context, task, "Duplicate Stop or Go List");
}

VKTActionResultPtr VKTDuplicateWordListAction::finishSuccessfully(bool successfully,
                                                                  VKTActionContext &context)
{
    return finishCreatedObject(successfully, context, m_created, m_output);
}

VKTChangeWordListNameAction::VKTChangeWordListNameAction(VKTWordList *wordList, const QString &name)
    : m_id(requiredID(wordList))
    , m_name(name)
{
    TAVREL_PARAMETER_ASSERT(wordList);
}

QString VKTChangeWordListNameAction::className() const
{
    return u"VKTChangeWordListNameAction"_s;
}

VKTActionResultPtr VKTChangeWordListNameAction::performWithContext(VKTActionContext &context)
{
    // The list is needed here to build the name rule, and changeOneObject() fetches it again by
    // the same ID. A refused name therefore ends the action before any progress is shown.
    Platform::Error error;
    auto *list = wordListActionObject<VKTWordList>(*context.projectContext(), m_id, &error);
    if (!list)
        return VKTActionResult::failureWithError(error);
    // Checked before the task begins; the rule hands back the cleaned name.
    QString name = m_name;
    if (!VKTWordListNameRule(list).validateName(name, &error))
        return VKTActionResult::failureWithError(error);
    return changeOneObject<VKTWordList>(context, m_id, "Changing Name of Stop or Go List…",
                                        "Change Name of Stop or Go List",
                                        [&name](VKTWordList &changed) -> VKTActionResultPtr {
                                            // Uses the local that validateName() may have
                                            // rewritten, not m_name, which keeps the text as it
                                            // was given.
                                            changed.setName(name);
                                            return nullptr;
                                        });
}

// The comment is captured by value because the lambda is stored and runs long after the
// constructor's arguments are gone; a reference would dangle. The other value actions capture in
// the same way.
VKTChangeWordListCommentAction::VKTChangeWordListCommentAction(VKTWordList *wordList,
                                                               const QString &comment)
    : VKTWordListValueAction(
        wordList, "Changing Comment of Stop or Go List…", "Change Comment of Stop or Go List",
        [comment](VKTWordList &list, VKTActionContext &) -> VKTActionResultPtr {
            list.setPlainTextComment(comment);
            return nullptr;
        })
{
    TAVREL_PARAMETER_ASSERT(wordList);
}

QString VKTChangeWordListCommentAction::className() const
{
    return u"VKTChangeWordListCommentAction"_s;
}

VKTChangeWordListTypeAction::VKTChangeWordListTypeAction(VKTWordList *wordList, quint64 type)
    : m_id(requiredID(wordList))
    , m_type(type)
{
    TAVREL_PARAMETER_ASSERT(wordList);
}

QString VKTChangeWordListTypeAction::className() const
{
    return u"VKTChangeWordListTypeAction"_s;
}

VKTActionResultPtr VKTChangeWordListTypeAction::performWithContext(VKTActionContext &context)
{
    Platform::Error error;
    auto *list = wordListActionObject<VKTWordList>(*context.projectContext(), m_id, &error);
    if (!list)
        return VKTActionResult::failureWithError(error);
    // Compared before the task begins, so choosing the current type again leaves no undo step. It
    // also skips the removal of patterns below, which happens only on a real change to a go list.
    if (list->typeValue() == m_type)
        return VKTActionResult::unchanged();
    return changeOneObject<VKTWordList>(
        context, m_id, "Changing Type of Stop or Go List…", "Changed Type of Stop or Go List",
        [this, &context](VKTWordList &changed) -> VKTActionResultPtr {
            changed.setTypeValue(m_type);
            // A go list counts only what it matches: the exclusion patterns would let through
            // nothing but single characters, numbers and dashes.
            if (m_type == VKTWordListTypeGoList) {
                // Only words that report themselves as default expressions go; the others stay,
                // whatever their flags. Changing the type back through this action does not bring
                // the removed ones back.
                for (VKTWord *word : changed.words()) {
                    if (word->isDefaultRegularExpression())
                        context.projectContext()->deleteObject(word);
                }
            }
            return nullptr;
        });
}

// --- Words ---

VKTCreateWordAction::VKTCreateWordAction(VKTWordList *wordList, const QString &text)
    : VKTCreateWordAction(wordList, text, true, false, QString())
{ }

VKTCreateWordAction::VKTCreateWordAction(VKTWordList *wordList, const QString &text, bool enabled,
                                         bool regularExpression, const QString &comment)
    : m_list(requiredID(wordList))
    , m_text(text)
    , m_enabled(enabled)
    , m_regularExpression(regularExpression)
    , m_comment(comment)
{
    TAVREL_PARAMETER_ASSERT(wordList);
}

QString VKTCreateWordAction::className() const
{
    return u"VKTCreateWordAction"_s;
}

// The text is settled before the word is inserted, so a refused text leaves no half-filled word
// behind, and m_created stays null for finishSuccessfully(). It also keeps the new word out of the
// list while the rule looks at the texts already there.
VKTActionResultPtr VKTCreateWordAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    return changeOneObject<VKTWordList>(
        context, m_list, "Adding word…", "Add Word", [&](VKTWordList &list) -> VKTActionResultPtr {
            const VKTWordTextRule rule(&list);
            // A copy, because validation may rewrite it; m_text keeps what the caller passed.
            QString text = m_text;
            // Only a missing or empty text gets a made-up one; blanks are refused by the rule.
            if (text.isEmpty()) {
                text = rule.newUnqiueTextWithBaseText(QString());
            } else {
                Platform::Error error;
                if (!rule.validateText(text, &error))
                    return VKTActionResult::failureWithError(error);
            }
            VKTWord *word = VKTWord::insertInManagedObjectContext(&projectContext);
            word->setText(text);
            word->setEnabledValue(m_enabled);
            word->setRegularExpressionValue(m_regularExpression);
            word->setPlainTextComment(m_comment);
            // Makes the word a member of the list. Both objects come from the same project
            // context, which is why the freshly fetched list is used and not the constructor's
            // pointer.
            word->setWordList(&list);
            m_created = word->objectID();
            return nullptr;
        });
}

VKTActionResultPtr VKTCreateWordAction::finishSuccessfully(bool successfully,
                                                           VKTActionContext &context)
{
    return finishCreatedObject(successfully, context, m_created, m_output);
}

VKTDeleteWordsAction::VKTDeleteWordsAction(const QList<VKTWord *> &words)
    : m_ids(objectIDsOf(words))
{ }

QString VKTDeleteWordsAction::className() const
{
    return u"VKTDeleteWordsAction"_s;
}

VKTActionResultPtr VKTDeleteWordsAction::performWithContext(VKTActionContext &context)
{
    // The type has to be spelled out because IDs carry none; an ID that resolves to something
    // other than a word fails the whole deletion before it starts.
    return deleteObjects<VKTWord>(context, m_ids, "Deleting word(s)…", "Delete Word(s)");
}

// Unlike the list's name, the text is checked inside the change, so the task has already begun
// when a text is refused. The failure still comes before setText(), and the word keeps its old
// text.
VKTChangeWordTextAction::VKTChangeWordTextAction(VKTWord *word, const QString &text)
    : VKTWordListValueAction(word, "Changing Text of Word…", "Change Text of Word",
                             [text](VKTWord &changed, VKTActionContext &) -> VKTActionResultPtr {
                                 // The captured text is const inside the lambda, so the rule gets
                                 // a local copy that it can clean in place.
                                 QString cleaned = text;
                                 Platform::Error error;
                                 if (!VKTWordTextRule(&changed).validateText(cleaned, &error))
                                     return VKTActionResult::failureWithError(error);
                                 changed.setText(cleaned);
                                 return nullptr;
                             })
{
    TAVREL_PARAMETER_ASSERT(word);
}

QString VKTChangeWordTextAction::className() const
{
    return u"VKTChangeWordTextAction"_s;
}

VKTChangeWordCommentAction::VKTChangeWordCommentAction(VKTWord *word, const QString &comment)
    : VKTWordListValueAction(word, "Changing Comment of Word…", "Change Comment of Word",
                             [comment](VKTWord &changed, VKTActionContext &) -> VKTActionResultPtr {
                                 changed.setPlainTextComment(comment);
                                 return nullptr;
                             })
{
    TAVREL_PARAMETER_ASSERT(word);
}

QString VKTChangeWordCommentAction::className() const
{
    return u"VKTChangeWordCommentAction"_s;
}

VKTChangeWordRegularExpressionAction::VKTChangeWordRegularExpressionAction(VKTWord *word,
                                                                           bool regularExpression)
    : VKTWordListValueAction(
        word, "Changing RegularExpression of Word…", "Change RegularExpression of Word",
        [regularExpression](VKTWord &changed, VKTActionContext &) -> VKTActionResultPtr {
            // Sets only the flag. The word's text stays as it is, and no rule is asked about it in
            // its new role.
            changed.setRegularExpressionValue(regularExpression);
            return nullptr;
        })
{
    TAVREL_PARAMETER_ASSERT(word);
}

QString VKTChangeWordRegularExpressionAction::className() const
{
    return u"VKTChangeWordRegularExpressionAction"_s;
}

// Sets the given state and does not flip the current one, whatever the undo name suggests:
// performed twice with true, it leaves the word enabled.
VKTChangeWordEnabledAction::VKTChangeWordEnabledAction(VKTWord *word, bool enabled)
    : VKTWordListValueAction(word, "Toggling Word in List…", "Toggle Word In List",
                             [enabled](VKTWord &changed, VKTActionContext &) -> VKTActionResultPtr {
                                 changed.setEnabledValue(enabled);
                                 return nullptr;
                             })
{
    TAVREL_PARAMETER_ASSERT(word);
}

QString VKTChangeWordEnabledAction::className() const
{
    return u"VKTChangeWordEnabledAction"_s;
}
