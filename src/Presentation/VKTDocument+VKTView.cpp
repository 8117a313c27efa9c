/*
 * Derives what a view shows of a document from its stored fields. The renderer type feeds several
 * results: it picks the icon kind, the words for the type and the first test of loadability.
 * Formatting, icon lookup and group queries are left to shared helpers, so the functions here
 * mainly choose the inputs.
 */
#include "Presentation/VKTDocument+VKTView.h"

#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTEntityIcons.h"
#include "Presentation/VKTPresentationSupport_p.h"
#include "Presentation/VKTValueTransformerText_p.h"
#include "Query/VKTEntity+VKTQueries.h"

using namespace Qt::StringLiterals;

namespace {

// The kinds of the icon table, in the order they are tested.
QString documentViewIconKind(const QString &rendererType)
{
    if (rendererType == VKTRendererTypeImage)
        return u"Graphic"_s;
    if (rendererType == VKTRendererTypePDF)
        return u"PDF"_s;
    if (rendererType == VKTRendererTypeVideo)
        return u"Video"_s;
    if (rendererType == VKTRendererTypeAudio)
        return u"Audio"_s;
    if (rendererType == VKTRendererTypeGeo)
        return u"Geo"_s;
    if (rendererType == VKTRendererTypeText)
        return u"Text"_s;
    return u"Generic"_s;
}

} // namespace

namespace VKTDocumentView {

QString displayName(const VKTDocument &document)
{
    return document.name();
}

QString numberAndName(const VKTDocument &document)
{
    return VKTPresentationSupport::paddedEntityNumber(document.numberValue()) + u" : "_s
        + document.name();
}

QString iconName(const VKTDocument &document)
{
    // A commented PDF document passes "Document_PDF" with the third argument true; the comments
    // matter only by being there or not.
    return VKTEntityIcons::iconName(u"Document_"_s + documentViewIconKind(document.rendererType()),
                                    false, !document.comments().isEmpty(), false);
}

QImage iconImage(const VKTDocument &document)
{
    return VKTEntityIcons::namedIcon(iconName(document));
}

Platform::AttributedString attributedName(const VKTDocument &document)
{
    return VKTPresentationSupport::attributedNumberAndName(
        QString::number(document.numberValue()) + u' ', document.name());
}

QString groupsAsString(VKTDocument &document)
{
    return VKTPresentationSupport::joinedTitles(VKTEntityQueries::allGroups(&document),
                                                VKTEntityTypeDocument);
}

// Differs from groupsAsString() only in the query, which is why the two texts depend on different
// keys in keyPathsForValuesAffectingKey().
QString validGroupsAsString(VKTDocument &document)
{
    return VKTPresentationSupport::joinedTitles(VKTEntityQueries::validAllGroups(&document),
                                                VKTEntityTypeDocument);
}

QString contentType(const VKTDocument &document)
{
    // Any link of this chain may be missing; the first gap ends in a null text, so isLoadable()
    // can ask without checking the medium itself.
    VKTMedium *medium = document.medium();
    VKTContentHandle *handle = medium ? medium->contentHandle() : nullptr;
    const VKTContent *content = handle ? handle->mainContent() : nullptr;
    return content ? content->type() : QString();
}

QString localizedRendererType(const VKTDocument &document)
{
    const QString type = document.rendererType();
    // Only a null type gives the empty text; an empty but non-null one still goes to the
    // transformer.
    if (type.isNull())
        return u""_s;
    return VKTValueTransformerText::transformedText(
        VKTValueTransformerText::rendererTypeTransformerName, type);
}

bool isLoadable(const VKTDocument &document)
{
    const QString type = document.rendererType();
    // Text is the one kind whose content is examined. The kinds below pass on the renderer type
    // alone, even when the document has no medium.
    if (type == VKTRendererTypeText)
        return contentType(document) == VKTPresentationSupport::currentTextDialectType();
    return type == VKTRendererTypeImage || type == VKTRendererTypePDF
        || type == VKTRendererTypeVideo || type == VKTRendererTypeAudio
        || type == VKTRendererTypeGeo;
}

// Names the stored keys behind a computed one, so that a change of "name" also counts as a change
// of "numberAndName". If one of the listed texts starts to use another field, its key belongs here
// too, or observers keep showing the old text. A key that is not listed gives an empty list.
QStringList keyPathsForValuesAffectingKey(const QString &key)
{
    if (key == u"numberAndName"_s || key == u"attributedName"_s)
        return { u"number"_s, u"name"_s };
    if (key == u"groupsAsString"_s)
        return { u"allGroups"_s };
    if (key == u"validGroupsAsString"_s)
        return { u"validAllGroups"_s };
    if (key == u"localizedRendererType"_s)
        return { u"rendererType"_s };
    return {};
}

} // namespace VKTDocumentView
