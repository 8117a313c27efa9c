#include "Presentation/VKTDirectedLink+VKTView.h"

#include "Common/VKTInterfaceColor.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTUser.h"
#include "Presentation/VKTEntity+VKTView.h"

#include "Platform/Text/Font.h"
#include "Platform/Text/ParagraphStyle.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace {

struct DirectedLinkViewPart
{
    QString text;
    bool dimmed = false;
};

QString directedLinkViewName(const Platform::ManagedObject *target)
{
    if (const auto *quotation = dynamic_cast<const VKTQuotation *>(target))
        return quotation->displayName();
    const auto *entity = dynamic_cast<const VKTEntity *>(target);
    return entity ? entity->name() : QString();
}

QString directedLinkViewRelationName(const VKTDirectedLink &link)
{
    const auto *relation = dynamic_cast<const VKTEntity *>(link.relation());
    return relation ? relation->name() : QString();
}

// The parts of the title in their order; an empty number prefix is left out.
QList<DirectedLinkViewPart> directedLinkViewParts(const VKTDirectedLink &link)
{
    const Platform::ManagedObject *target = link.target();
    const QString prefix = VKTDirectedLinkView::numberPrefix(target);
    const QString name = directedLinkViewName(target);
    const VKTLinkType type = link.linkType();
    QList<DirectedLinkViewPart> parts;
    const auto add = [&parts](const QString &text, bool dimmed) {
        if (!text.isEmpty())
            parts.append({ text, dimmed });
    };
    if (type == VKTLinkTypeTagTag || type == VKTLinkTypeQuotationQuotation) {
        const QString relation = directedLinkViewRelationName(link);
        if (link.forwardDirection()) {
            add(relation, true);
            add(u" "_s, false);
            if (type == VKTLinkTypeQuotationQuotation)
                add(prefix, true);
            add(name, false);
        } else {
            add(prefix, true);
            add(name, false);
            add(u" "_s, false);
            add(relation, true);
        }
        return parts;
    }
    add(prefix, true);
    add(name, false);
    return parts;
}

} // namespace

namespace VKTDirectedLinkView {

QString numberPrefix(const Platform::ManagedObject *target)
{
    const auto *quotation = dynamic_cast<const VKTQuotation *>(target);
    const VKTLayer *layer = quotation ? quotation->layer() : nullptr;
    const VKTDocument *document = layer ? layer->document() : nullptr;
    if (!document || Platform::isNil(document->number()))
        return {};
    if (Platform::isNil(quotation->number()))
        return u"%1 "_s.arg(document->numberValue());
    return u"%1:%2 "_s.arg(document->numberValue()).arg(quotation->numberValue());
}

QString title(const VKTDirectedLink &link)
{
    QString text;
    for (const DirectedLinkViewPart &part : directedLinkViewParts(link))
        text += part.text;
    return text;
}

QString titleWithCreatingUser(const VKTDirectedLink &link)
{
    const VKTLink *stored = link.link();
    const VKTUser *user = stored ? stored->creatingUser() : nullptr;
    return u"%1 (%2)"_s.arg(title(link), user ? user->name() : QString());
}

Platform::AttributedString attributedName(const VKTDirectedLink &link)
{
    Platform::ParagraphStyle style;
    style.setLineBreakMode(Platform::LineBreakMode::ByTruncatingMiddle);
    const Platform::TextAttributes plain {
        { Platform::FontAttributeName,
          QVariant::fromValue(VKTEntityView::controlContentFont(VKTEntityView::ControlSizeSmall)) },
        { Platform::ParagraphStyleAttributeName, QVariant::fromValue(style) },
        { Platform::ForegroundColorAttributeName, VKTInterfaceColor::text() },
    };
    Platform::TextAttributes dimmed = plain;
    QColor dimmedColor = VKTInterfaceColor::text();
    dimmedColor.setAlphaF(0.6f);
    dimmed.insert(Platform::ForegroundColorAttributeName, dimmedColor);

    Platform::AttributedString name;
    for (const DirectedLinkViewPart &part : directedLinkViewParts(link))
        name.append(Platform::AttributedString(part.text, part.dimmed ? dimmed : plain));
    return name;
}

} // namespace VKTDirectedLinkView
