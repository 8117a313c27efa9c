/*
 * Decides whether a name can be given to a word list and makes up a free one. Both validateName()
 * and newUnqiueNameWithBaseName() rest on isTaken(), which counts stored lists with a matching
 * name through a predicate. The constructor sets the scope: with a context alone every list
 * counts, with a list that list is left out. Nothing is reserved, so an answer holds only until
 * the lists in the context change.
 */
#include "WordFrequencies/VKTWordListNameRule.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"
#include "WordFrequencies/VKTNumberedText.h"
#include "WordFrequencies/VKTWordFrequenciesSupport.h"

using namespace Qt::StringLiterals;

namespace {

Platform::ManagedObjectContext *requiredRuleContext(Platform::ManagedObjectContext *projectContext)
{
    TAVREL_PARAMETER_ASSERT(projectContext);
    return projectContext;
}

// Called from the initializer list, so that the assertion comes before managedObjectContext() is
// called on the pointer.
VKTWordList *requiredRuleList(VKTWordList *wordList)
{
    TAVREL_PARAMETER_ASSERT(wordList);
    return wordList;
}

} // namespace

VKTWordListNameRule::VKTWordListNameRule(Platform::ManagedObjectContext *projectContext)
    : m_projectContext(requiredRuleContext(projectContext))
{ }

VKTWordListNameRule::VKTWordListNameRule(VKTWordList *wordList)
    : m_projectContext(requiredRuleList(wordList)->managedObjectContext())
    , m_wordList(wordList)
{ }

QString VKTWordListNameRule::cleanNameForName(const QString &name)
{
    return VKTEntityNameRule::vkt_cleanedStringAccordingToEntityNameRule(name);
}

// The SELF clause lets a list keep its own name: checking "Colors" for the list already stored as
// "Colors" does not count that list as a clash.
bool VKTWordListNameRule::isTaken(const QString &name) const
{
    if (!m_projectContext)
        return false;
    // Names compare ignoring case and diacritics, over every list of the project.
    const std::optional<Platform::Predicate> predicate = m_wordList
        ? Platform::Predicate::parse(u"name ==[cd] %@ AND SELF != %@"_s,
                                     { name, Platform::objectVariant(m_wordList) })
        : Platform::Predicate::parse(u"name ==[cd] %@"_s, { name });
    if (!predicate)
        return false;
    return Platform::ObjectStoreConvenience::countOf(*m_projectContext, VKTWordList::entityName(),
                                                     *predicate)
        > 0;
}

bool VKTWordListNameRule::validateName(QString &name, Platform::Error *error) const
{
    // Cleaning comes first, so the caller's string, the look-up and the error text all use the
    // same form of the name.
    name = cleanNameForName(name);
    if (name.isNull())
        return Platform::setError(
            error,
            Platform::Error::make(VKTErrorDomain, VKTErrorCodeNameMissing,
                                  VKTWordFrequenciesSupport::localized("No name given.")));
    if (!isTaken(name))
        return true;
    return Platform::setError(error,
                              Platform::Error::make(VKTErrorDomain, VKTErrorCodeNameTaken,
                                                    VKTWordFrequenciesSupport::localized(
                                                        "List \"%@\" has a non unique name")
                                                        .replace(u"%@"_s, name)));
}

QString VKTWordListNameRule::newUnqiueNameWithBaseName(const QString &baseName) const
{
    // The pattern takes the blanks before the bracket as well, and the format puts one back: a
    // taken "Colors (2)" has the stem "Colors" and goes on with "Colors (3)".
    return VKTWordListRules::numberedFreeText(
        baseName, u"\\s*\\((\\d)\\)"_s, VKTWordFrequenciesSupport::localized("New Stop or Go List"),
        u" (%1)"_s, [this](const QString &candidate) { return isTaken(candidate); });
}
