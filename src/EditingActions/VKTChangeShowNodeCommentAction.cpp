/*
 * Sets or clears the comment display flag on nodes by handing it to VKTChangeNodeFlagAction, which
 * does the run.
 */
#include "EditingActions/VKTChangeShowNodeCommentAction.h"

using namespace Qt::StringLiterals;

VKTChangeShowNodeCommentAction::VKTChangeShowNodeCommentAction(const QList<VKTNode *> &nodes,
                                                               bool showComment)
    : VKTChangeNodeFlagAction(nodes, showComment)
{ }

VKTChangeShowNodeCommentAction::~VKTChangeShowNodeCommentAction() = default;

QString VKTChangeShowNodeCommentAction::className() const
{
    return u"VKTChangeShowNodeCommentAction"_s;
}

// The base run both reads and writes the attribute under this key.
QString VKTChangeShowNodeCommentAction::flagKey() const
{
    return u"showsComment"_s;
}
