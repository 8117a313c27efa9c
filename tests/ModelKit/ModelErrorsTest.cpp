// The model's error codes and texts as the validations raise them, one row per builder: a typo
// in a text or a wrong code changes what users read and what callers test, so every builder is
// listed. Combining keeps the first error and adds the second (never replaces it).

#include "TestSupport/TavrelTest.h"

#include "ModelKit/VKTModelErrors.h"

using namespace Qt::StringLiterals;

namespace {

// The make field holds a function, so the error is built while the test runs and not when the
// suite is registered. An empty suggestion stands for a builder that offers none; QString compares
// null and empty as equal, so either passes.
struct ErrorCase
{
    const char *name;
    std::function<Platform::Error()> make;
    qint64 code;
    QString description;
    QString suggestion;
};

// The fixture is empty because the builders work from their arguments alone and need no store.
class ModelError : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(ModelError, CodeAndTexts)
{
    // The error is built once and all four checks are non-fatal, so one run reports every field
    // that differs in a row.
    const Platform::Error error = GetParam().make();
    EXPECT_EQ(error.domain(), u"VKTModelErrorDomain"_s);
    EXPECT_EQ(error.code(), GetParam().code);
    EXPECT_EQ(error.localizedDescription(), GetParam().description);
    EXPECT_EQ(error.localizedRecoverySuggestion(), GetParam().suggestion);
}

using namespace VKTModelErrors;

// Codes are written as plain numbers, so renumbering an enum value fails here even if the builders
// still compile. Several builders share a code: 11 covers the relation type, medium and comment
// parent rows, and only the text tells those apart. Arguments do not always land in the
// description: cannotDeleteCode("C", "S1, S2") names C in the description and hands "S1, S2" over
// unchanged as the suggestion. When adding a builder, use different values for its arguments, so
// that swapped ones show up.
INSTANTIATE_TEST_SUITE_P(
    ModelErrors, ModelError,
    ::testing::Values(
        ErrorCase { "InvalidUUID",
                    [] { return invalidUUID(u"x-id"_s); },
                    1,
                    u"Object \"x-id\" has an invalid UUID"_s,
                    {} },
        ErrorCase { "CommentInvalidUUID",
                    [] { return commentInvalidUUID(u"Code A"_s, u"c"_s); },
                    1,
                    u"Comment for Code A (c) has an invalid UUID"_s,
                    {} },
        ErrorCase { "NonUniqueUUID",
                    [] { return nonUniqueUUID(u"x-id"_s); },
                    2,
                    u"Object \"x-id\" has a non unique UUID"_s,
                    {} },
        ErrorCase { "DocumentNumber", [] { return nonUniqueDocumentNumber(u"D"_s); }, 4,
                    u"Document \"D\" has a non unique number"_s,
                    u"Please use a different number."_s },
        ErrorCase { "QuotationNumber", [] { return nonUniqueQuotationNumber(u"Q"_s); }, 4,
                    u"Quotation \"Q\" has a non unique number"_s,
                    u"Please use a different number."_s },
        ErrorCase { "LinkNotUnique", [] { return linkNotUnique(u"Memo-Code Link"_s, u"M -> C"_s); },
                    6, u"Memo-Code Link \"M -> C\" is not unique"_s, u"Please remove link."_s },
        ErrorCase { "LinkNotValid",
                    [] { return linkNotValid(u"Quotation-Quotation Link"_s, u"1:2 -> 1:2"_s); }, 7,
                    u"Quotation-Quotation Link \"1:2 -> 1:2\" is not valid"_s,
                    u"Please remove link."_s },
        ErrorCase { "ExpectedFolder",
                    [] { return expectedFolder(u"/tmp/f"_s); },
                    10,
                    u"Expected a folder, found a file (/tmp/f)."_s,
                    {} },
        ErrorCase { "RelationType",
                    [] { return invalidRelationType(); },
                    11,
                    u"Link has an invalid relation type"_s,
                    {} },
        ErrorCase { "Medium",
                    [] { return mediumWithoutDocumentOrSuccessor(); },
                    11,
                    u"Medium must have at least one document or one successor."_s,
                    {} },
        ErrorCase { "CommentParents",
                    [] { return commentWithSeveralParents(); },
                    11,
                    u"Comment can only have one parent entity"_s,
                    {} },
        ErrorCase { "DeleteCode", [] { return cannotDeleteCode(u"C"_s, u"S1, S2"_s); }, 12,
                    u"Unable to delete code \"C\""_s, u"S1, S2"_s },
        ErrorCase { "DeleteGroup", [] { return cannotDeleteGroup(u"G"_s, u"S"_s); }, 12,
                    u"Unable to delete group \"G\""_s, u"S"_s },
        ErrorCase { "DeleteGroups", [] { return cannotDeleteGroups(u"S"_s); }, 12,
                    u"Unable to delete groups"_s, u"S"_s },
        ErrorCase { "SmartCodeLinked", [] { return smartCodeCannotBeLinked(u"C"_s, u"S"_s); }, 12,
                    u"Smart code \"C\" cannot be linked to quotations"_s, u"S"_s },
        ErrorCase { "OrphanedTerm",
                    [] { return orphanedQueryTerm(u"term"_s); },
                    13,
                    u"Orphaned query terms are not allowed: term"_s,
                    {} },
        ErrorCase { "Timestamp",
                    [] { return invalidTranscriptTimestamp(); },
                    14,
                    u"An invalid timestamp for a transcript was created"_s,
                    {} },
        ErrorCase { "MemberTypeNotAllowed", [] { return groupMemberTypeNotAllowed(u"G"_s, 6); }, 15,
                    u"Type of group members of group G not allowed: 6."_s,
                    u"Please remove group."_s },
        ErrorCase { "SmartGroupMembers", [] { return smartGroupWithExplicitMembers(u"G"_s); }, 16,
                    u"Smart group G cannot include explicit members."_s,
                    u"Please remove group."_s },
        ErrorCase { "WrongMemberType", [] { return wrongGroupMemberType(u"G"_s); }, 17,
                    u"Wrong type of group members of group G."_s, u"Please remove group."_s }),
    [](const auto &info) { return std::string(info.param.name); });

// The second argument itself looks like a placeholder. It has to appear literally between the
// quotes; a builder that scanned its already filled text again could take that "%@" for a slot of
// its own and shift or lose an argument.
TEST(ModelErrors, ArgumentsWithPlaceholdersAreNotFilledAgain)
{
    EXPECT_EQ(linkNotUnique(u"Code-Code Link"_s, u"%@ -> B"_s).localizedDescription(),
              u"Code-Code Link \"%@ -> B\" is not unique"_s);
}

TEST(ModelErrors, AddErrorCombinesInsteadOfReplacing)
{
    // Starts as a null error, the state in which a validation has found nothing yet.
    Platform::Error error;
    addError(&error, invalidRelationType());
    // With nothing to combine, the first error is stored as it is, so its own code is still
    // visible, not the multiple-errors one.
    EXPECT_EQ(error.code(), VKTModelErrorInvalidRelationship);
    addError(&error, mediumWithoutDocumentOrSuccessor());
    // The second error turns the result into a container: the top-level code changes, and both
    // originals must be looked up in detailedErrors(). Callers that test for one specific code
    // therefore have to look inside as well.
    EXPECT_EQ(error.code(), Platform::ValidationMultipleErrorsError);
    EXPECT_EQ(error.detailedErrors().size(), 2);
    // A caller that does not want the error may pass null. There is nothing to compare afterwards;
    // the check is that the call returns without a crash.
    addError(nullptr, invalidRelationType());
}

} // namespace
