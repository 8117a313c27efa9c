#include "Presentation/VKTDocument+VKTView.h"

#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTInterfaceColor.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTEntityIcons.h"
#include "Presentation/VKTPresentationSupport_p.h"
#include "Query/VKTEntity+VKTQueries.h"

#include "Platform/Text/Font.h"
#include "Platform/Text/ParagraphStyle.h"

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

// The entity number formatter: at least four characters, filled with U+2007 FIGURE SPACE in
// front, no grouping.
QString documentViewPaddedNumber(quint64 number)
{
    return QString::number(number).rightJustified(4, QChar(0x2007));
}

} // namespace

namespace VKTDocumentView {

QString displayName(const VKTDocument &document)
{
    return document.name();
}

QString numberAndName(const VKTDocument &document)
{
    return documentViewPaddedNumber(document.numberValue()) + u" : "_s + document.name();
}

QString iconName(const VKTDocument &document)
{
    return VKTEntityIcons::iconName(u"Document_"_s + documentViewIconKind(document.rendererType()),
                                    false, !document.comments().isEmpty(), false);
}

QImage iconImage(const VKTDocument &document)
{
    return VKTEntityIcons::namedIcon(iconName(document));
}

Platform::AttributedString attributedName(const VKTDocument &document)
{
    Platform::ParagraphStyle style;
    style.setLineBreakMode(Platform::LineBreakMode::ByTruncatingMiddle);
    Platform::TextAttributes attributes {
        { Platform::FontAttributeName,
          QVariant::fromValue(VKTEntityView::controlContentFont(VKTEntityView::ControlSizeSmall)) },
        { Platform::ParagraphStyleAttributeName, QVariant::fromValue(style) },
    };
    Platform::TextAttributes numberAttributes = attributes;
    QColor dimmed = VKTInterfaceColor::text();
    dimmed.setAlphaF(0.6f);
    numberAttributes.insert(Platform::ForegroundColorAttributeName, dimmed);

    Platform::AttributedString name(QString::number(document.numberValue()) + u' ',
                                    numberAttributes);
    if (!document.name().isEmpty())
        name.append(Platform::AttributedString(document.name(), attributes));
    return name;
}

QString groupsAsString(VKTDocument &document)
{
    return VKTPresentationSupport::joinedTitles(VKTEntityQueries::allGroups(&document),
                                                VKTEntityTypeDocument);
}

QString validGroupsAsString(VKTDocument &document)
{
    return VKTPresentationSupport::joinedTitles(VKTEntityQueries::validAllGroups(&document),
                                                VKTEntityTypeDocument);
}

QString contentType(const VKTDocument &document)
{
    VKTMedium *medium = document.medium();
    VKTContentHandle *handle = medium ? medium->contentHandle() : nullptr;
    const VKTContent *content = handle ? handle->mainContent() : nullptr;
    return content ? content->type() : QString();
}

QString localizedRendererType(const VKTDocument &document)
{
    const QString type = document.rendererType();
    if (type.isNull())
        return u""_s;
    const char *word = "Unknown";
    if (type == VKTRendererTypePDF)
        word = "PDF";
    else if (type == VKTRendererTypeImage)
        word = "Image";
    else if (type == VKTRendererTypeVideo)
        word = "Video";
    else if (type == VKTRendererTypeAudio)
        word = "Audio";
    else if (type == VKTRendererTypeText)
        word = "Text";
    else if (type == VKTRendererTypeGeo)
        word = "Geo";
    return VKTLocalization::VKTLocalizedString(word, QString::fromLatin1(word));
}

bool isLoadable(const VKTDocument &document)
{
    const QString type = document.rendererType();
    if (type == VKTRendererTypeText)
        return contentType(document) == VKTPresentationSupport::currentTextDialectType();
    return type == VKTRendererTypeImage || type == VKTRendererTypePDF
        || type == VKTRendererTypeVideo || type == VKTRendererTypeAudio
        || type == VKTRendererTypeGeo;
}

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
