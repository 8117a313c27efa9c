#pragma once

#include "Platform/Foundation/Range.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Platform/Text/RegularExpression.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Platform {
class Error;
class ManagedObjectContext;
} // namespace Platform
class VKTDocument;

// The speaker patterns the focus-group wizard offers.
enum VKTFocusGroupsPatternType : quint64 {
    // The text before a colon.
    VKTFocusGroupsPatternTypeColon = 0,
    // "@", the name, ":".
    VKTFocusGroupsPatternTypeAtColon = 1,
    // The user's own pattern.
    VKTFocusGroupsPatternTypeCustom = 2,
};

// One occurrence of a speaker mark: the document and the name's range in its searched text
// (UTF-16 code units).
struct VKTFocusGroupsHit
{
    Platform::ObjectID documentID;
    Platform::Range range;
};

// A speaker found: one per cleaned name. A new speaker is selected and is to be coded with one
// code of its own name.
struct VKTFocusGroupsSpeaker
{
    explicit VKTFocusGroupsSpeaker(const QString &name)
        : name(name)
        , tagNames { name }
    { }

    bool selected = true;
    QString name;
    QStringList tagNames;
    QList<VKTFocusGroupsHit> hits;
};

/*!
    \brief The speakers of focus-group transcripts: every match of a speaker pattern in the
    paragraphs of text and PDF documents, by cleaned speaker name.

    The searched text is the text lookup table's string of a text document and the search lookup
    table's normalised (NFC) string of a PDF document; other documents are skipped. Each
    paragraph (without its separator; empty ones skipped) is matched alone, every match in turn.
    The name is the match's first capture group (the whole match without groups), cleaned by the
    code name rule; a match of zero length, one whose first group took no part, or a name that
    cleans to nothing is left out. Names that differ in case are different speakers. The coding
    refers to documents by object ID only.

    Patterns are the kit's regular expressions, compiled with no options: each match has the
    engine's step budget, and a match that runs out of it (a pattern that backtracks without end)
    ends the search with no coding and the engine's error, never a search that hangs or a coding
    that silently lacks what the paragraph held.

    \note Thread: the context's queue; progress and cancellation through the thread's monitor.
*/
class VKTFocusGroupsCoding
{
public:
    // The pattern text of \a type 0 or 1; empty for the custom type.
    static QString patternStringForType(VKTFocusGroupsPatternType type);
    // The pattern of \a type 0 or 1 compiled with no options; an invalid expression for the
    // custom type.
    static Platform::RegularExpression patternForType(VKTFocusGroupsPatternType type);

    // The speakers of \a documents (those found in \a context) matched by \a matcher; none when
    // the monitor was cancelled or when the engine gave up on a match (then \a error, when
    // given, holds why).
    static std::optional<VKTFocusGroupsCoding>
    codingWithDocuments(const QList<VKTDocument *> &documents,
                        const Platform::RegularExpression &matcher,
                        Platform::ManagedObjectContext &context, Platform::Error *error = nullptr);

    // The text the speakers are searched in: empty for a document of another kind or without
    // its table.
    static QString searchedText(VKTDocument &document);

    // Sorted by name (plain comparison).
    QList<VKTFocusGroupsSpeaker> speakers;
    QList<Platform::ObjectID> documentIDs;
};

using VKTFocusGroupsCodingPointer = std::shared_ptr<VKTFocusGroupsCoding>;
