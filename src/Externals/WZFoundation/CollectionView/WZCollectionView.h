#pragma once

#include "Platform/AppKit/CollectionView.h"

#include <QString>

class WZCollectionView;

inline const QString WZCollectionViewBecomeFirstResponderNotification
    = QStringLiteral("WZCollectionViewBecomeFirstResponderNotification");
inline const QString WZCollectionViewResignFirstResponderNotification
    = QStringLiteral("WZCollectionViewResignFirstResponderNotification");

/*!
    \brief Makes the items of a WZCollectionView in place of its prototype.
*/
class WZCollectionViewDelegate
{
public:
    virtual ~WZCollectionViewDelegate();
    // A new item for \a object, owned by the collection view from then on; null shows none.
    virtual Platform::CollectionViewItem *
    newItemForRepresentedObject(WZCollectionView *collectionView, const QVariant &object)
        = 0;
};

/*!
    \brief The kit's collection view: tells others when it gains or loses first-responder status,
    lets its delegate make its items, and never redraws its background for a content change.

    Gaining first-responder status posts "WZCollectionViewBecomeFirstResponderNotification",
    losing it "WZCollectionViewResignFirstResponderNotification", on the default centre with the
    collection view as the object and no user info; a refused change posts nothing.

    \note Main thread only. The delegate is not owned. Destruction empties the content first, so
    the items hear that their views leave while the collection view is still whole.
*/
class WZCollectionView : public Platform::CollectionView
{
    Q_OBJECT

public:
    explicit WZCollectionView(QWidget *parent = nullptr);
    ~WZCollectionView() override;

    WZCollectionViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(WZCollectionViewDelegate *delegate) { m_delegate = delegate; }

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // The delegate's item when there is a delegate, else the prototype's.
    Platform::CollectionViewItem *newItemForRepresentedObject(const QVariant &object) override;

protected:
    // Does nothing: the background is not redrawn for content changes.
    void setBackgroundNeedsDisplay() override { }

private:
    WZCollectionViewDelegate *m_delegate = nullptr;
};
