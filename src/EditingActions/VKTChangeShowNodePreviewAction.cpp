/*
 * Supplies the base flag action with the key "showsPreview" and with a filter on nodes, so that
 * only nodes accepted by servesNode take part in the change.
 */
#include "EditingActions/VKTChangeShowNodePreviewAction.h"

using namespace Qt::StringLiterals;

VKTChangeShowNodePreviewAction::VKTChangeShowNodePreviewAction(const QList<VKTNode *> &nodes,
                                                               bool showPreview)
    : VKTChangeNodeFlagAction(nodes, showPreview)
{ }

VKTChangeShowNodePreviewAction::~VKTChangeShowNodePreviewAction() = default;

QString VKTChangeShowNodePreviewAction::className() const
{
    return u"VKTChangeShowNodePreviewAction"_s;
}

// Must match the name of the node's stored flag.
QString VKTChangeShowNodePreviewAction::flagKey() const
{
    return u"showsPreview"_s;
}

bool VKTChangeShowNodePreviewAction::servesNode(const VKTNode &node) const
{
    return representsDocumentQuotationOrMemo(node);
}
