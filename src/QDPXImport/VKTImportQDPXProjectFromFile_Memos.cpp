// Memos from notes: which notes become memos and which only lend their text to comments, the
// memos, the document of a note with codings, and the memos' links to what named them.

#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTLocalization.h"
#include "EditingActions/VKTCreateMemoAction.h"
#include "EditingActions/VKTLinkMemosToQuotationsAction.h"
#include "EditingActions/VKTLinkTagsToMemosAction.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Shell/VKTConstants.h"

using namespace Qt::StringLiterals;

namespace {

QString memosLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The most numbers tried for one name before the last refusal stands.
constexpr qint64 memosMostNameAttempts = 100000;

} // namespace

// Collects the target GUIDs of the note references that are direct children of the given elements,
// in order and with duplicates kept. A reference without a target attribute adds nothing. The
// strings stay as the file wrote them, so callers must compare them through memosSameGUID or
// UUIDFromGUID, not with plain equality.
QStringList VKTImportQDPXProjectFromFile::noteRefsOf(const QList<Platform::XMLNode> &elements) const
{
    const VKTQDPXDefinition &names = *m_definition;
    QStringList references;
    for (const Platform::XMLNode &element : elements)
        for (const Platform::XMLNode &reference : element.childElements(names.noteRefElement()))
            if (const std::optional<QString> target
                = reference.attribute(names.targetGUIDAttribute()))
                references.append(*target);
    return references;
}

// Gathers the references that by themselves turn a note into a memo: those held by codes, notes,
// selections and codings. Only codes directly under the codes element are read. A note named by a
// nested code alone is in neither this list nor that of gatherAllNoteRefs, so createMemos treats
// it as unreferenced and still makes a memo of it.
QStringList VKTImportQDPXProjectFromFile::gatherMemoNoteRefs() const
{
    const VKTQDPXDefinition &names = *m_definition;
    const Platform::XMLNode root = m_document->root();
    QStringList references;
    const Platform::XMLNode codeBook = root.firstChildElement(names.codeBookElement());
    if (!codeBook.isNull())
        references += noteRefsOf(
            codeBook.firstChildElement(names.codesElement()).childElements(names.codeElement()));
    const Platform::XMLNode notes = root.firstChildElement(names.notesElement());
    if (!notes.isNull())
        references += noteRefsOf(notes.childElements(names.noteElement()));
    const Platform::XMLNode sources = root.firstChildElement(names.sourcesElement());
    // Each source kind is paired with the one selection kind read from it; a selection of another
    // kind inside that source adds nothing to the list.
    const QList<std::pair<QString, QString>> kinds {
        { names.textSourceElement(), names.plainTextSelectionElement() },
        { names.pictureSourceElement(), names.pictureSelectionElement() },
        { names.audioSourceElement(), names.audioSelectionElement() },
        { names.videoSourceElement(), names.videoSelectionElement() },
        { names.PDFSourceElement(), names.PDFSelectionElement() },
    };
    for (const auto &[sourceKind, selectionKind] : kinds) {
        for (const Platform::XMLNode &source : sources.childElements(sourceKind)) {
            const QList<Platform::XMLNode> selections = source.childElements(selectionKind);
            references += noteRefsOf(selections);
            // A note attached to a coding within the selection counts as a memo too, not only one
            // attached to the selection itself.
            for (const Platform::XMLNode &selection : selections)
                references += noteRefsOf(selection.childElements(names.codingElement()));
        }
    }
    return references;
}

// Builds a superset of gatherMemoNoteRefs by adding the references held by links, the project
// root, sets and sources. A note found only through these additions lends its text to a comment,
// unless createMemoForNote finds another reason to keep it as a memo.
QStringList VKTImportQDPXProjectFromFile::gatherAllNoteRefs() const
{
    const VKTQDPXDefinition &names = *m_definition;
    const Platform::XMLNode root = m_document->root();
    QStringList references = gatherMemoNoteRefs();
    references += noteRefsOf(
        root.firstChildElement(names.linksElement()).childElements(names.linkElement()));
    references += noteRefsOf({ root });
    references += noteRefsOf(
        root.firstChildElement(names.setsElement()).childElements(names.setElement()));
    references += noteRefsOf(parseSources());
    return references;
}

namespace {

// A GUID as references compare it: white space trimmed, braces dropped, letter case ignored
// (the rule that makes UUIDs of GUIDs).
QString memosGUIDKey(const QString &GUID)
{
    // Trimming comes first, so that braces next to outer white space are still seen: " {A1B2} "
    // becomes "{a1b2}" and then "a1b2". Braces are dropped only as a pair.
    QString key = GUID.trimmed().toLower();
    if (key.startsWith(u'{') && key.endsWith(u'}'))
        key = key.mid(1, key.size() - 2);
    return key;
}

// An empty key matches nothing, not even another empty one. Without this, a note lacking a GUID
// would match every reference or link end that is blank.
bool memosSameGUID(const QString &a, const QString &b)
{
    const QString key = memosGUIDKey(a);
    return !key.isEmpty() && key == memosGUIDKey(b);
}

// Whether \a GUID is among \a references.
bool memosContainsGUID(const QStringList &references, const QString &GUID)
{
    return std::any_of(references.cbegin(), references.cend(),
                       [&](const QString &reference) { return memosSameGUID(reference, GUID); });
}

} // namespace

// Decides whether a note that something refers to is still a memo in its own right. It is one when
// a code, note, selection or coding refers to it, when a link starts or ends at it, or when a set
// lists it as a member.
bool VKTImportQDPXProjectFromFile::createMemoForNote(const Platform::XMLNode &note,
                                                     const QStringList &memoNoteRefs) const
{
    const VKTQDPXDefinition &names = *m_definition;
    const QString GUID = note.attributeValue(names.GUIDAttribute());
    if (memosContainsGUID(memoNoteRefs, GUID))
        return true;
    const Platform::XMLNode root = m_document->root();
    for (const Platform::XMLNode &link :
         root.firstChildElement(names.linksElement()).childElements(names.linkElement())) {
        // This tests the ends of the link, which differ from the note references inside it: a note
        // that a link connects is a memo, while one merely referenced by the link is its comment.
        if (memosSameGUID(link.attributeValue(names.originGUIDAttribute()), GUID)
            || memosSameGUID(link.attributeValue(names.targetGUIDAttribute()), GUID))
            return true;
    }
    for (const Platform::XMLNode &set :
         root.firstChildElement(names.setsElement()).childElements(names.setElement()))
        for (const Platform::XMLNode &member : set.childElements(names.memberNoteElement()))
            if (memosSameGUID(member.attributeValue(names.targetGUIDAttribute()), GUID))
                return true;
    return false;
}

// Runs the attempt with the plain name, then with numbered ones, until a name is accepted or a
// failure other than a taken name occurs. With three notes called "Idea", the first gets "Idea";
// the second finds that in the taken set and gets "Idea (2)"; the third goes straight on to "Idea
// (3)", because the next number is remembered for each base name between calls.
VKTActionResultPtr VKTImportQDPXProjectFromFile::performWithUniqueName(
    const QString &name, const std::function<VKTActionResultPtr(const QString &)> &attempt,
    bool unchangedIsTaken, QSet<QString> *taken, QString *usedName)
{
    QString candidate = name;
    qint64 &next = m_nextNameSuffix[name];
    // A new entry starts at zero and is raised to 2, since the name without a number counts as the
    // first.
    if (next < 2)
        next = 2;
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (qint64 attempts = 0; attempts < memosMostNameAttempts; ++attempts) {
        // Names already known to be taken skip the attempt, but still use up one of the allowed
        // tries.
        if (!taken->contains(candidate)) {
            result = attempt(candidate);
            // Only the name-taken error leads to another try. Any other failure is returned at
            // once, as a different name would not cure it.
            const bool refused = result->isFailure()
                && result->error().hasDomainAndCode(VKTErrorDomain, VKTErrorCodeNameTaken);
            // With unchangedIsTaken set, an action that changed nothing is also read as a clash,
            // and the next number is tried.
            if (!refused && !(unchangedIsTaken && result->isUnchanged())) {
                if (result->hasCompleted())
                    taken->insert(candidate);
                if (usedName)
                    *usedName = candidate;
                return result;
            }
            // Remembering the refused name spares later calls with the same set from running the
            // action on it again.
            taken->insert(candidate);
        }
        candidate = u"%1 (%2)"_s.arg(name).arg(next++);
    }
    // Reached only when the tries run out: returns the last refusal, or unchanged if every
    // candidate was already in the set and no attempt ran.
    return result;
}

// Turns the notes into memos one by one and folds each outcome into one result, so a note that
// fails does not stop those after it. Codes and quotations must already be registered when this
// runs, because the linking at the end looks them up by UUID.
VKTActionResultPtr VKTImportQDPXProjectFromFile::createMemos()
{
    const VKTQDPXDefinition &names = *m_definition;
    m_createdMemoNames.clear();
    const QStringList memoReferences = gatherMemoNoteRefs();
    const QStringList allReferences = gatherAllNoteRefs();
    const Platform::XMLNode notes = m_document->root().firstChildElement(names.notesElement());
    if (notes.isNull())
        return VKTActionResult::unchanged();
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const Platform::XMLNode &note : notes.childElements(names.noteElement())) {
        const QString GUID = note.attributeValue(names.GUIDAttribute());
        const QString name = userfacingElementName(note);
        qsizetype codings = 0;
        for (const Platform::XMLNode &selection :
             note.childElements(names.plainTextSelectionElement()))
            codings += selection.childElements(names.codingElement()).size();
        // A note with coded passages gets a document as well, since quotations need one to lie in.
        // This happens before the memo decision, so even a note skipped below keeps its document.
        // The outcome is not folded into the result.
        if (codings > 0) {
            VKTActionResultPtr ignored;
            createDocumentForMemo(&ignored, note);
        }
        // An unreferenced note always goes on to become a memo; a referenced one does so only if
        // createMemoForNote agrees. A note named by the project root alone, for instance, is
        // skipped here.
        if (memosContainsGUID(allReferences, GUID) && !createMemoForNote(note, memoReferences))
            continue;

        VKTActionResultPtr noteResult;
        Platform::Error readError;
        // A note without any text (neither inline nor a file, as the format allows) is an empty
        // memo: only a text that cannot be read loses it.
        QString inlineText;
        const bool noText = !hasPlainTextContent(note, &inlineText)
            && !note.attribute(names.plainTextPathAttribute());
        const std::optional<QString> text = noText ? std::optional<QString>(QString())
                                                   : getPlaintextForXMLElement(note, &readError);
        // Both conditions matter: a missing text without an error goes on to the other branch and
        // gives an empty memo.
        if (!text && !readError.isNull()) {
            addSummaryItem(VKTQDPXSummaryError, name,
                           memosLocalized("Memo was not imported. (Text content is unreadable.)"));
            noteResult = VKTActionResult::failureWithError(readError);
        } else {
            // Declared outside the lambda because each try builds a new action; after the loop it
            // holds the last one, from which the memo is read.
            std::shared_ptr<VKTCreateMemoAction> create;
            // A name given twice (or that the memo rule takes for another memo's) is numbered.
            noteResult = performWithUniqueName(
                name,
                [&](const QString &candidate) {
                    create = std::make_shared<VKTCreateMemoAction>(m_project, candidate,
                                                                   text.value_or(QString()));
                    return m_childActionContext.performAction(create);
                },
                true, &m_createdMemoNames, nullptr);
            if (noteResult->hasCompleted() && create && create->memo()) {
                VKTMemo *memo = create->memo();
                const QUuid uuid = UUIDFromGUID(GUID);
                // The memo takes the note's UUID only while no entity is registered under it, so a
                // GUID repeated in the file does not put one UUID on two registered entities. The
                // check has to come before the registration below.
                if (!uuid.isNull() && !m_createdEntityByUUID.contains(uuid))
                    memo->setUUID(uuid);
                addQDPXCreatedEntityByUUID(uuid, memo);
            }
        }
        if (noteResult->hasNotCompleted())
            addSummaryItem(VKTQDPXSummaryError, name, memosLocalized("Memo not imported."));
        result = combineElementResult(result, noteResult);
    }
    // Linking waits until the loop is over, because a reference may name any note and its memo has
    // to be registered to be found.
    if (result->hasCompleted())
        result = combineElementResult(result, linkMemosOfNoteRefs());
    return result;
}

VKTActionResultPtr VKTImportQDPXProjectFromFile::linkMemosOfNoteRefs()
{
    // A NoteRef of a selection or a code is the file's way of attaching a memo to it; without a
    // link the memo would stand alone in the project.
    const VKTQDPXDefinition &names = *m_definition;
    const Platform::XMLNode root = m_document->root();
    QList<Platform::XMLNode> owners;
    const Platform::XMLNode codes
        = root.firstChildElement(names.codeBookElement()).firstChildElement(names.codesElement());
    // Walks the whole tree below the codes element, so nested codes become owners as well.
    for (Platform::XMLNode node = codes; !node.isNull(); node = node.nextInDocumentOrder(codes))
        if (node.isElement() && node.localName() == names.codeElement())
            owners.append(node);
    const QStringList selectionKinds { names.plainTextSelectionElement(),
                                       names.pictureSelectionElement(),
                                       names.audioSelectionElement(), names.videoSelectionElement(),
                                       names.PDFSelectionElement() };
    for (const Platform::XMLNode &source : parseSources())
        for (const Platform::XMLNode &child : source.childElements())
            if (selectionKinds.contains(child.localName()))
                owners.append(child);

    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const Platform::XMLNode &owner : std::as_const(owners)) {
        Platform::ManagedObject *target
            = createdEntity(UUIDFromGUID(owner.attribute(names.GUIDAttribute())));
        auto *code = dynamic_cast<VKTTag *>(target);
        auto *quotation = dynamic_cast<VKTQuotation *>(target);
        // An owner whose code or quotation was not created has nothing to link and is passed over
        // without a message.
        if (!code && !quotation)
            continue;
        for (const QString &reference : noteRefsOf({ owner })) {
            auto *memo = dynamic_cast<VKTMemo *>(createdEntity(UUIDFromGUID(reference)));
            // The reference may name a note that did not become a memo, such as one whose text was
            // unreadable.
            if (!memo)
                continue;
            VKTActionResultPtr linked;
            if (code)
                linked
                    = m_childActionContext.performAction(std::make_shared<VKTLinkTagsToMemosAction>(
                        QList<VKTMemo *> { memo }, QList<VKTTag *> { code }));
            else
                linked = m_childActionContext.performAction(
                    std::make_shared<VKTLinkMemosToQuotationsAction>(
                        QList<VKTMemo *> { memo }, QList<VKTQuotation *> { quotation }));
            // A link that does not complete is listed under the memo's name, and the remaining
            // links are still tried.
            if (linked->hasNotCompleted())
                addSummaryItem(VKTQDPXSummaryError, memo->name(),
                               memosLocalized("Link not imported."));
            result = combineElementResult(result, linked);
        }
    }
    return result;
}

// Makes a document from the note's text, places the note's quotations in it and adds a comment
// built from the note's name. Returns null if no document could be made; the result pointer may be
// null and otherwise reports only whether the document was created, not how the quotations fared.
VKTDocument *VKTImportQDPXProjectFromFile::createDocumentForMemo(VKTActionResultPtr *result,
                                                                 const Platform::XMLNode &note)
{
    Platform::Error error;
    VKTDocument *document
        = createDocumentForXMLElement(note, VKTQDPXSourceType(1), &error, true, false);
    if (!document) {
        if (result)
            *result = VKTActionResult::failureWithError(error);
        return nullptr;
    }
    if (result)
        *result = VKTActionResult::success();
    createQuotationsFromDocumentXMLElement(note, document, VKTQDPXSourceType(1));
    // A document whose text did not hold the note's plain text was made again from it.
    if (m_lastSourceDocument && m_lastSourceDocument != document
        && !m_lastSourceDocument->isDeleted())
        document = m_lastSourceDocument;
    const QString text = VKTQDPXDefinition::memoReferenceInDocumentComment(
        note.attributeValue(m_definition->nameAttribute()));
    // The comment has to follow the switch above, or it would land on the document that was
    // replaced.
    createCommentWithText(document, note, text);
    return document;
}
