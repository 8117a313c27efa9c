#pragma once

#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class QToolButton;
class VKTFindPanel;
class VKTFindSearchField;

namespace Platform {
class Menu;
class Pasteboard;
} // namespace Platform

// Posted by the find bar that wrote the find pasteboard, with the bar as object; every bar
// reads the pasteboard then.
inline const QString VKTFindPasteboardHasChangedNotification
    = QStringLiteral("VKTFindPasteboardHasChangedNotification");

/*!
    \brief What the find bar tells its host. Every operation has an empty default body; the bar
    does not own its delegate.
*/
class VKTFindPanelDelegate
{
public:
    virtual ~VKTFindPanelDelegate();

    // The bar took a changed find pasteboard: drop the matches and the status.
    virtual void findPanelDidDeactivate(VKTFindPanel *) { }
    // The string, the case option or wrap around changed (typed, Return, the menu, findText(),
    // or a search from the pasteboard before the next arrow): search again from the first match.
    virtual void findPanelDidChange(VKTFindPanel *) { }
    virtual void findPanelDidSelectPreviousMatch(VKTFindPanel *) { }
    virtual void findPanelDidSelectNextMatch(VKTFindPanel *) { }
    // "Done" or Escape: hide the bar.
    virtual void findPanelDidCancel(VKTFindPanel *) { }
};

/*!
    \brief The find bar of a document editor: a "Find" label, a search field that shows the
    host's status text (the match count) inside its right end and whose search icon opens the
    "Ignore Case" and "Wrap Around" menu, previous and next arrows and a "Done" button, above a
    separator. It does not search: it keeps the search string and the case option and tells its
    delegate what the user did; the delegate searches, steps through the matches and sets the
    status text.

    Sharing: the string and the case option go to the find pasteboard with every change made in
    the bar (the string as text, the case option in the search options dictionary), after which
    "VKTFindPasteboardHasChangedNotification" makes every other bar read them and tell its
    delegate findPanelDidDeactivate(); the writer, whose change count is the pasteboard's, reads
    nothing. A bar also reads the pasteboard when it is made, and when the application becomes
    active or a window becomes key while its own window is the key window. A search taken from
    the pasteboard is reported as findPanelDidChange() before the next arrow's report.
    wrapAround() is the application state's "VKTWrapAround", shared by every bar and never on
    the pasteboard. Case is not ignored until the user or the pasteboard says so.

    Every edit of the field and Return report findPanelDidChange(); the arrows report the
    previous or next match; "Done" and Escape in the field disable the field and report
    findPanelDidCancel(); activate() enables it again, gives it the focus and selects its text.
    Find commands while the field has the focus go on to the responders behind the bar.

    \note Main thread only.
*/
class VKTFindPanel : public WZView
{
    Q_OBJECT

public:
    // The bar's height: 21 for the controls and 1 for the separator below them.
    static constexpr int Height = 22;

    explicit VKTFindPanel(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTFindPanel() override;

    VKTFindPanelDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTFindPanelDelegate *delegate) { m_delegate = delegate; }

    // Enables the search field, makes it the focus and selects its text.
    void activate();
    // \a string becomes the search string and the field's text, selected, and goes to the find
    // pasteboard; the delegate is told findPanelDidChange().
    void findText(const QString &string);

    QString searchString() const { return m_searchString; }
    // The search string and the field's text, without the pasteboard or the delegate.
    void setSearchString(const QString &string);
    bool ignoreCase() const { return m_ignoreCase; }
    // The case option, without the pasteboard or the delegate.
    void setIgnoreCase(bool ignoreCase) { m_ignoreCase = ignoreCase; }
    bool wrapAround() const;
    void setWrapAround(bool wrapAround);
    // Shown right-aligned in grey at the field's right end, whose text area it narrows.
    QString statusText() const;
    void setStatusText(const QString &text);

    // The field's report of its text (Return) and of every edit.
    void search(QObject *sender);
    void controlTextDidChange();
    // The menu's items.
    void selectIgnoreCase(QObject *sender);
    void selectWrapAround(QObject *sender);
    // The arrows: 0 the previous match, any other the next.
    void selectPreviousNextResult(int segment);
    // "Done" and Escape.
    void cancelOperation(QObject *sender);
    // The menu's check marks follow the options; every item is enabled.
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    void loadSearchStringFromPasteboard();
    void loadSearchStringToPasteboard();
    qint64 lastChangeCountOfPasteboard() const { return m_lastChangeCountOfPasteboard; }
    bool searchModifiedByPasteboard() const { return m_searchModifiedByPasteboard; }

    VKTFindSearchField *searchField() const;
    QLabel *statusLabel() const;
    QToolButton *previousButton() const;
    QToolButton *nextButton() const;
    QPushButton *doneButton() const;
    // The search field's menu ("Ignore Case", "Wrap Around").
    Platform::Menu *searchMenu() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static Platform::Pasteboard *findPasteboard();
    void tellChange();
    void loadFromPasteboardWhileKey();

    VKTFindPanelDelegate *m_delegate = nullptr;
    QString m_searchString;
    bool m_ignoreCase = false;
    qint64 m_lastChangeCountOfPasteboard = 0;
    bool m_searchModifiedByPasteboard = false;
    QPointer<VKTFindSearchField> m_searchField;
    QPointer<QToolButton> m_previousButton;
    QPointer<QToolButton> m_nextButton;
    QPointer<QPushButton> m_doneButton;
    QPointer<Platform::Menu> m_searchMenu;
    QList<Platform::NotificationCenter::ObserverToken> m_observers;
    QMetaObject::Connection m_applicationState;
};
