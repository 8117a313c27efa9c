#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QToolButton>

class VKTFindPanel;

/*!
    \brief What the find bar tells its host. Every operation has an empty default body; the bar
    does not own its delegate.
*/
class VKTFindPanelDelegate
{
public:
    virtual ~VKTFindPanelDelegate();

    // The bar took a search from elsewhere: drop the matches and the status.
    virtual void findPanelDidDeactivate(VKTFindPanel *) { }
    // A new search string (typed, findText()): search again from the first match.
    virtual void findPanelDidChange(VKTFindPanel *) { }
    virtual void findPanelDidSelectPreviousMatch(VKTFindPanel *) { }
    virtual void findPanelDidSelectNextMatch(VKTFindPanel *) { }
    // "Done" or Escape: hide the bar.
    virtual void findPanelDidCancel(VKTFindPanel *) { }
};

/*!
    \brief The find bar of a document editor: a "Find" label, a search field that shows the
    host's status text (the match count) inside its right end, previous and next arrows and a
    "Done" button, above a separator. It does not search: it keeps the search string and the
    case option and tells its delegate what the user did; the delegate searches, steps through
    the matches and sets the status text.

    Every edit of the field reports findPanelDidChange(); the arrows, Return and Shift-Return
    report the next or previous match (Return searches again instead while the status is empty,
    as after the host dropped its matches); "Done" and Escape in the field
    disable the field and report findPanelDidCancel(); activate() enables it again, gives it the
    focus and selects its text. wrapAround() is the application state's "VKTWrapAround", shared
    by every bar. Case is ignored unless switched off (setIgnoreCase()).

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
    // \a string becomes the search string and the field's text, selected; the delegate is told
    // findPanelDidChange().
    void findText(const QString &string);

    QString searchString() const { return m_searchString; }
    // The search string and the field's text, without telling the delegate.
    void setSearchString(const QString &string);
    bool ignoreCase() const { return m_ignoreCase; }
    void setIgnoreCase(bool ignoreCase) { m_ignoreCase = ignoreCase; }
    bool wrapAround() const;
    void setWrapAround(bool wrapAround);
    // Shown right-aligned at the field's right end, whose text area it narrows.
    QString statusText() const { return m_statusText; }
    void setStatusText(const QString &text);

    // The field's report of its text (each edit).
    void search(QObject *sender);
    // Return in the field: the next match, with Shift the previous one.
    void returnPressed(bool backwards);
    // The arrows: 0 the previous match, any other the next.
    void selectPreviousNextResult(int segment);
    // "Done" and Escape.
    void cancelOperation(QObject *sender);

    QLineEdit *searchField() const { return m_searchField; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QToolButton *previousButton() const { return m_previousButton; }
    QToolButton *nextButton() const { return m_nextButton; }
    QPushButton *doneButton() const { return m_doneButton; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutStatus();

    VKTFindPanelDelegate *m_delegate = nullptr;
    QString m_searchString;
    QString m_statusText;
    bool m_ignoreCase = true;
    QPointer<QLineEdit> m_searchField;
    QPointer<QLabel> m_statusLabel;
    QPointer<QToolButton> m_previousButton;
    QPointer<QToolButton> m_nextButton;
    QPointer<QPushButton> m_doneButton;
};
