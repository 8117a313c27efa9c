#pragma once

/*!
    Registers the derived keys of the document, memo, code, group and network presentations
    ("displayName", "iconImage", "groupsAsString", "groundedness" …) with their dependencies in
    the presentation's key table (VKTPresentationKeys), so that lists and exports read them by
    key path and observers hear their changes. VKTPresentationModelHooks::install() calls it.
*/
namespace VKTEntityKindViewKeys {

void registerKeys();
// The keys of quotations, users, relations, code-code and quotation-quotation links and projects
// (registerKeys() calls it).
void registerQuotationUserRelationAndLinkKeys();

} // namespace VKTEntityKindViewKeys
