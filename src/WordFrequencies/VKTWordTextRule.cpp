/*
 * Decides whether a text can be a word of a given list and makes up a free one. validateText()
 * cleans the text, then refuses an empty one, one with blanks inside and one the list already has;
 * newUnqiueTextWithBaseText() shares the last test through isTaken(). Made from a list, the rule
 * checks a new word against all its words; made from a word, it leaves that word out. The look-up
 * sees only words in the object store, so a caller collecting several texts has to catch repeats
 * among them itself.
 */
#include "WordFrequencies/VKTWordTextRule.h"

#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/Text/CharacterSet.h"
#include "WordFrequencies/VKTNumberedText.h"
#include "WordFrequencies/VKTWordFrequenciesSupport.h"

using namespace Qt::StringLiterals;

namespace {

VKTWordList *requiredRuleWordList(VKTWordList *wordList)
{
    TAVREL_PARAMETER_ASSERT(wordList);
    return wordList;
}

VKTWord *requiredRuleWord(VKTWord *word)
{
    TAVREL_PARAMETER_ASSERT(word);
    return word;
}

} // namespace

VKTWordTextRule::VKTWordTextRule(VKTWordList *wordList)
    : m_projectContext(requiredRuleWordList(wordList)->managedObjectContext())
    , m_wordList(wordList)
{ }

// Members are initialized in declaration order, so m_projectContext has to be declared ahead of
// m_wordList for the assertion to run before word->wordList().
VKTWordTextRule::VKTWordTextRule(VKTWord *word)
    : m_projectContext(requiredRuleWord(word)->managedObjectContext())
    , m_wordList(word->wordList())
    , m_word(word)
{ }

QString VKTWordTextRule::cleanTextForText(const QString &text)
{
    return VKTEntityNameRule::vkt_cleanedStringAccordingToEntityNameRule(text);
}

// The count is limited to one list, so the same text may stand in several lists. Leaving out
// m_word lets a word be checked again with the text it already has.
bool VKTWordTextRule::isTaken(const QString &text) const
{
    if (!m_projectContext)
        return false;
    // The text compares exactly: case and diacritics count.
    const std::optional<Platform::Predicate> predicate = m_word
        ? Platform::Predicate::parse(
            u"wordList == %@ AND text == %@ AND SELF != %@"_s,
            { Platform::objectVariant(m_wordList), text, Platform::objectVariant(m_word) })
        : Platform::Predicate::parse(u"wordList == %@ AND text == %@"_s,
                                     { Platform::objectVariant(m_wordList), text });
    if (!predicate)
        return false;
    return Platform::ObjectStoreConvenience::countOf(*m_projectContext, VKTWord::entityName(),
                                                     *predicate)
        > 0;
}

bool VKTWordTextRule::validateText(QString &text, Platform::Error *error) const
{
    // The caller's string is replaced even when a check below fails, and those checks see only the
    // cleaned text.
    text = cleanTextForText(text);
    if (text.isNull())
        return Platform::setError(
            error,
            Platform::Error::make(VKTErrorDomain, VKTErrorCodeWordMissing,
                                  VKTWordFrequenciesSupport::localized("No word given.")));
    const Platform::CharacterSet &blanks = VKTAdditions::vkt_whitespaceAndNewlineCharacterSet();
    // Goes by whole code points, so a character outside the basic plane is tested as one and not
    // as two surrogates. A text such as "ice cream" is refused here, although the same cleaning
    // lets it pass as a list name.
    for (const char32_t codePoint : text.toUcs4()) {
        if (blanks.contains(codePoint))
            return Platform::setError(
                error,
                Platform::Error::make(
                    VKTErrorDomain, VKTErrorCodeWordNotSingle,
                    VKTWordFrequenciesSupport::localized("Please enter a single word")));
    }
    // The store is asked last, so texts already refused cost no query.
    if (!isTaken(text))
        return true;
    return Platform::setError(error,
                              Platform::Error::make(VKTErrorDomain, VKTErrorCodeWordTaken,
                                                    VKTWordFrequenciesSupport::localized(
                                                        "Word \"%@\" is already in the list")
                                                        .replace(u"%@"_s, text)));
}

QString VKTWordTextRule::newUnqiueTextWithBaseText(const QString &baseText) const
{
    // Numbers are joined with an underscore because validateText() would refuse the blank in "
    // (2)". A taken "tea_3" has the stem "tea" and goes on with "tea_4".
    return VKTWordListRules::numberedFreeText(
        baseText, u"_(\\d)"_s, VKTWordFrequenciesSupport::localized("Word"), u"_%1"_s,
        [this](const QString &candidate) { return isTaken(candidate); });
}
