/*
 * Wraps the platform collection view so that first-responder changes are announced and items can
 * come from a delegate. The base class decides each responder change, and the notification follows
 * only when it agreed.
 */
#include "Externals/WZFoundation/CollectionView/WZCollectionView.h"

#include "Platform/Foundation/NotificationCenter.h"

WZCollectionViewDelegate::~WZCollectionViewDelegate() = default;

WZCollectionView::WZCollectionView(QWidget *parent)
    : Platform::CollectionView(parent)
{ }

WZCollectionView::~WZCollectionView()
{
    // This has to run here: once the base destructor starts, virtual calls no longer reach the
    // overrides of this class.
    setContent({});
}

bool WZCollectionView::becomeFirstResponder()
{
    const bool became = Platform::CollectionView::becomeFirstResponder();
    if (became) {
        Platform::NotificationCenter::defaultCenter().post(
            WZCollectionViewBecomeFirstResponderNotification, this);
    }
    return became;
}

bool WZCollectionView::resignFirstResponder()
{
    const bool resigned = Platform::CollectionView::resignFirstResponder();
    if (resigned) {
        Platform::NotificationCenter::defaultCenter().post(
            WZCollectionViewResignFirstResponderNotification, this);
    }
    return resigned;
}

Platform::CollectionViewItem *WZCollectionView::newItemForRepresentedObject(const QVariant &object)
{
    // A delegate's answer is final: its null is returned as it is, without falling back to the
    // prototype.
    if (m_delegate)
        return m_delegate->newItemForRepresentedObject(this, object);
    return Platform::CollectionView::newItemForRepresentedObject(object);
}
