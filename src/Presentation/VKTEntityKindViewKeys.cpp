/*
 * Registers, under string keys, the view functions of documents, memos, tags, groups and networks.
 * Each registration joins an entity type, a key, a small lambda that calls the view function, and
 * the kind's function for dependent key paths. One call of registerKeys() goes through these kinds
 * in turn and ends by calling a second function for further keys.
 */
#include "Presentation/VKTEntityKindViewKeys.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTTag.h"
#include "Presentation/VKTDocument+VKTView.h"
#include "Presentation/VKTEntityGroup+VKTView.h"
#include "Presentation/VKTEntityKindViewKeys_p.h"
#include "Presentation/VKTMemo+VKTView.h"
#include "Presentation/VKTNetwork+VKTView.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Presentation/VKTTag+VKTView.h"

using namespace Qt::StringLiterals;

namespace VKTEntityKindViewKeys {

void registerKeys()
{
    using namespace VKTDocumentView;
    // One dependency function serves all keys of a kind. The group version, for example, compares
    // the key it is given and returns the paths for it. Taking the address with auto works only
    // while the name stands for a single function; adding an overload would make it ambiguous.
    const auto documentKeys = &VKTDocumentView::keyPathsForValuesAffectingKey;
    // The class in angle brackets, the entity type and the lambda's parameter are written
    // separately and must name the same kind. The lambda captures nothing: it reads its value from
    // the entity it is given, so no entity is needed when the keys are registered.
    entityKindViewRegister<VKTDocument>(
        VKTEntityTypeDocument, u"displayName"_s, [](VKTDocument &d) { return displayName(d); },
        documentKeys);
    entityKindViewRegister<VKTDocument>(
        VKTEntityTypeDocument, u"numberAndName"_s, [](VKTDocument &d) { return numberAndName(d); },
        documentKeys);
    // The spelling of this key is a contract. VKTEntityView reads an entity's icon as its derived
    // "iconImage" and shows a null image when there is none, so a mistyped key would still compile
    // but lose the icon.
    entityKindViewRegister<VKTDocument>(
        VKTEntityTypeDocument, u"iconImage"_s, [](VKTDocument &d) { return iconImage(d); },
        documentKeys);
    entityKindViewRegister<VKTDocument>(
        VKTEntityTypeDocument, u"attributedName"_s,
        [](VKTDocument &d) { return attributedName(d); }, documentKeys);
    entityKindViewRegister<VKTDocument>(
        VKTEntityTypeDocument, u"groupsAsString"_s,
        [](VKTDocument &d) { return groupsAsString(d); }, documentKeys);
    // A value and its "valid" counterpart are two separate keys with a function each. The same
    // pairing recurs below for memos, tags and networks, so a change to one half usually concerns
    // the other.
    entityKindViewRegister<VKTDocument>(
        VKTEntityTypeDocument, u"validGroupsAsString"_s,
        [](VKTDocument &d) { return validGroupsAsString(d); }, documentKeys);
    entityKindViewRegister<VKTDocument>(
        VKTEntityTypeDocument, u"contentType"_s, [](VKTDocument &d) { return contentType(d); },
        documentKeys);
    entityKindViewRegister<VKTDocument>(
        VKTEntityTypeDocument, u"localizedRendererType"_s,
        [](VKTDocument &d) { return localizedRendererType(d); }, documentKeys);
    // Here the key and the function differ in name: "loadable" is answered by isLoadable().
    // Renaming the function leaves the key as it is.
    entityKindViewRegister<VKTDocument>(
        VKTEntityTypeDocument, u"loadable"_s, [](VKTDocument &d) { return isLoadable(d); },
        documentKeys);

    // From here on the view functions are qualified. The using-directive at the top holds to the
    // end of the function, so a bare displayName(m) would be looked up among the document
    // functions.
    const auto memoKeys = &VKTMemoView::keyPathsForValuesAffectingKey;
    // "displayName" is registered for all five kinds in this function; the entity type is what
    // tells the entries apart.
    entityKindViewRegister<VKTMemo>(
        VKTEntityTypeMemo, u"displayName"_s, [](VKTMemo &m) { return VKTMemoView::displayName(m); },
        memoKeys);
    entityKindViewRegister<VKTMemo>(
        VKTEntityTypeMemo, u"iconImage"_s, [](VKTMemo &m) { return VKTMemoView::iconImage(m); },
        memoKeys);
    entityKindViewRegister<VKTMemo>(
        VKTEntityTypeMemo, u"textContent"_s, [](VKTMemo &m) { return VKTMemoView::textContent(m); },
        memoKeys);
    entityKindViewRegister<VKTMemo>(
        VKTEntityTypeMemo, u"textLength"_s, [](VKTMemo &m) { return VKTMemoView::textLength(m); },
        memoKeys);
    entityKindViewRegister<VKTMemo>(
        VKTEntityTypeMemo, u"loadable"_s, [](VKTMemo &m) { return VKTMemoView::isLoadable(m); },
        memoKeys);
    entityKindViewRegister<VKTMemo>(
        VKTEntityTypeMemo, u"groundedness"_s,
        [](VKTMemo &m) { return VKTMemoView::groundedness(m); }, memoKeys);
    entityKindViewRegister<VKTMemo>(
        VKTEntityTypeMemo, u"validGroundedness"_s,
        [](VKTMemo &m) { return VKTMemoView::validGroundedness(m); }, memoKeys);
    entityKindViewRegister<VKTMemo>(
        VKTEntityTypeMemo, u"density"_s, [](VKTMemo &m) { return VKTMemoView::density(m); },
        memoKeys);
    entityKindViewRegister<VKTMemo>(
        VKTEntityTypeMemo, u"validDensity"_s,
        [](VKTMemo &m) { return VKTMemoView::validDensity(m); }, memoKeys);
    entityKindViewRegister<VKTMemo>(
        VKTEntityTypeMemo, u"groupsAsString"_s,
        [](VKTMemo &m) { return VKTMemoView::groupsAsString(m); }, memoKeys);
    entityKindViewRegister<VKTMemo>(
        VKTEntityTypeMemo, u"validGroupsAsString"_s,
        [](VKTMemo &m) { return VKTMemoView::validGroupsAsString(m); }, memoKeys);

    const auto tagKeys = &VKTTagView::keyPathsForValuesAffectingKey;
    entityKindViewRegister<VKTTag>(
        VKTEntityTypeTag, u"displayName"_s, [](VKTTag &t) { return VKTTagView::displayName(t); },
        tagKeys);
    entityKindViewRegister<VKTTag>(
        VKTEntityTypeTag, u"iconImage"_s, [](VKTTag &t) { return VKTTagView::iconImage(t); },
        tagKeys);
    // Of the kinds registered in this function, only tags and groups have a "disabledIconImage" of
    // their own. For an entity without one, VKTEntityView uses the normal icon as the disabled
    // one.
    entityKindViewRegister<VKTTag>(
        VKTEntityTypeTag, u"disabledIconImage"_s,
        [](VKTTag &t) { return VKTTagView::disabledIconImage(t); }, tagKeys);
    entityKindViewRegister<VKTTag>(
        VKTEntityTypeTag, u"attributedName"_s,
        [](VKTTag &t) { return VKTTagView::attributedName(t); }, tagKeys);
    entityKindViewRegister<VKTTag>(
        VKTEntityTypeTag, u"colorDotImage"_s,
        [](VKTTag &t) { return VKTTagView::colorDotImage(t); }, tagKeys);
    entityKindViewRegister<VKTTag>(
        VKTEntityTypeTag, u"colorByUUID"_s, [](VKTTag &t) { return VKTTagView::colorByUUID(t); },
        tagKeys);
    entityKindViewRegister<VKTTag>(
        VKTEntityTypeTag, u"groundedness"_s, [](VKTTag &t) { return VKTTagView::groundedness(t); },
        tagKeys);
    entityKindViewRegister<VKTTag>(
        VKTEntityTypeTag, u"validGroundedness"_s,
        [](VKTTag &t) { return VKTTagView::validGroundedness(t); }, tagKeys);
    entityKindViewRegister<VKTTag>(
        VKTEntityTypeTag, u"density"_s, [](VKTTag &t) { return VKTTagView::density(t); }, tagKeys);
    entityKindViewRegister<VKTTag>(
        VKTEntityTypeTag, u"validDensity"_s, [](VKTTag &t) { return VKTTagView::validDensity(t); },
        tagKeys);
    entityKindViewRegister<VKTTag>(
        VKTEntityTypeTag, u"groupCount"_s, [](VKTTag &t) { return VKTTagView::groupCount(t); },
        tagKeys);
    entityKindViewRegister<VKTTag>(
        VKTEntityTypeTag, u"validGroupCount"_s,
        [](VKTTag &t) { return VKTTagView::validGroupCount(t); }, tagKeys);
    entityKindViewRegister<VKTTag>(
        VKTEntityTypeTag, u"groupsAsString"_s,
        [](VKTTag &t) { return VKTTagView::groupsAsString(t); }, tagKeys);
    entityKindViewRegister<VKTTag>(
        VKTEntityTypeTag, u"validGroupsAsString"_s,
        [](VKTTag &t) { return VKTTagView::validGroupsAsString(t); }, tagKeys);

    const auto groupKeys = &VKTEntityGroupView::keyPathsForValuesAffectingKey;
    entityKindViewRegister<VKTEntityGroup>(
        VKTEntityTypeGroup, u"displayName"_s,
        [](VKTEntityGroup &g) { return VKTEntityGroupView::displayName(g); }, groupKeys);
    // For a group of tags without a query term or comments this yields the image named
    // "VKTNewIcon_CodeGroup"; for an item type without group icons it yields a null image.
    entityKindViewRegister<VKTEntityGroup>(
        VKTEntityTypeGroup, u"iconImage"_s,
        [](VKTEntityGroup &g) { return VKTEntityGroupView::iconImage(g); }, groupKeys);
    // Depends on the same paths as "iconImage", the item type and the comments, since the two
    // names differ only in the "_Dimmed" suffix.
    entityKindViewRegister<VKTEntityGroup>(
        VKTEntityTypeGroup, u"disabledIconImage"_s,
        [](VKTEntityGroup &g) { return VKTEntityGroupView::disabledIconImage(g); }, groupKeys);
    // numberOfAllEntities() takes a mutable group, so this lambda could not accept a const one.
    // Value types vary by key: text for the group's name, an image for its icons and a quint64
    // here. Each lambda's return type is deduced from the view function, so changing that
    // function's type changes what is registered.
    entityKindViewRegister<VKTEntityGroup>(
        VKTEntityTypeGroup, u"numberOfAllEntities"_s,
        [](VKTEntityGroup &g) { return VKTEntityGroupView::numberOfAllEntities(g); }, groupKeys);

    const auto networkKeys = &VKTNetworkView::keyPathsForValuesAffectingKey;
    entityKindViewRegister<VKTNetwork>(
        VKTEntityTypeNetwork, u"displayName"_s,
        [](VKTNetwork &n) { return VKTNetworkView::displayName(n); }, networkKeys);
    entityKindViewRegister<VKTNetwork>(
        VKTEntityTypeNetwork, u"iconImage"_s,
        [](VKTNetwork &n) { return VKTNetworkView::iconImage(n); }, networkKeys);
    entityKindViewRegister<VKTNetwork>(
        VKTEntityTypeNetwork, u"groupsAsString"_s,
        [](VKTNetwork &n) { return VKTNetworkView::groupsAsString(n); }, networkKeys);
    entityKindViewRegister<VKTNetwork>(
        VKTEntityTypeNetwork, u"validGroupsAsString"_s,
        [](VKTNetwork &n) { return VKTNetworkView::validGroupsAsString(n); }, networkKeys);

    // Part of the same registration, so a caller of registerKeys() need not call it separately.
    registerQuotationUserRelationAndLinkKeys();
}

} // namespace VKTEntityKindViewKeys
