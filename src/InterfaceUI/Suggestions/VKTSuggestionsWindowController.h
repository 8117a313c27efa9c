#pragma once

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Text/AttributedString.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <optional>
#include <variant>

class QLineEdit;
class QWidget;
class VKTSuggestionsListView;
class WZView;

namespace Platform {
class Window;
} // namespace Platform

// A row that can be chosen.
class VKTSuggestionItem
{
public:
    QString title;
    std::optional<Platform::AttributedString> attributedTitle;
    // Shown while the row is selected.
    std::optional<Platform::AttributedString> attributedSelectedTitle;
    // The text the suggestion stands for.
    QString text;
    // The object behind the suggestion (a code, a query term, a place).
    QVariant representedObject;
};

// A header row; never selectable.
class VKTSuggestionGroup
{
public:
    QString title;
    std::optional<Platform::AttributedString> attributedTitle;
};

using VKTSuggestion
    = std::variant<std::shared_ptr<VKTSuggestionItem>, std::shared_ptr<VKTSuggestionGroup>>;

class VKTSuggestionsWindowController;

class VKTSuggestionsWindowControllerDelegate
{
public:
    virtual ~VKTSuggestionsWindowControllerDelegate();
    // The selected item, or null when no item is selected.
    virtual void didSelectSuggestion(VKTSuggestionsWindowController *controller,
                                     const std::shared_ptr<VKTSuggestionItem> &suggestion)
    { }
};

/*!
    \brief A completion list under a text field: a borderless child window of the field's window,
    shown without taking the focus, with items grouped under header rows. The selection follows
    the pointer and the client's arrow keys; each change is reported to the delegate. A click on
    an item ends the list by sending the field's action. The controller never edits the field
    or filters the suggestions.

    Placement: the window takes the field's width and puts its top-left corner 3 points below
    the field's bottom-left corner (2 for a field drawn without a frame). On Wayland, where a
    window cannot place itself, the window is a popup of the field's window at that place; it
    does not grab the input.

    Rows: items 20 points high; a group 18 as the first row, else 31. The window is 10 points
    higher than its rows (twice the corner radius of 5).

    \note Main thread only. The field and the delegate are held weakly (the field through
    QPointer, the delegate is not owned and must be cleared before it goes).
*/
class VKTSuggestionsWindowController : public QObject
{
    Q_OBJECT

public:
    VKTSuggestionsWindowController();
    ~VKTSuggestionsWindowController() override;

    // The list's window. A window that went with the field's window is made again at the next
    // beginForTextField(); until then null.
    Platform::Window *window() const;
    QLineEdit *parentTextField() const;
    qint64 previouslySelectedRow() const { return m_previouslySelectedRow; }
    VKTSuggestionsWindowControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTSuggestionsWindowControllerDelegate *delegate) { m_delegate = delegate; }

    // Places and shows the window under \a textField and starts watching for clicks elsewhere.
    void beginForTextField(QLineEdit *textField);
    // Hides the window and stops watching.
    void cancelSuggestions();
    bool isVisible() const;

    QList<VKTSuggestion> suggestions() const { return m_suggestions; }
    // Replaces the rows; lays out again while the window is shown.
    void setSuggestions(const QList<VKTSuggestion> &suggestions);
    // The selected row's item, or null.
    std::shared_ptr<VKTSuggestionItem> selectedSuggestion() const;
    // Reloads the list and fits the window's height to it.
    void layoutSuggestions();

    void moveUp();
    void moveDown();

    bool isGroupAtRow(qint64 row) const;
    qint64 firstItemRow() const;
    qint64 nextItemRowForRow(qint64 row) const;
    qint64 previousItemRowForRow(qint64 row) const;

    qint64 numberOfRows() const { return m_suggestions.size(); }
    double heightOfRow(qint64 row) const;
    // What a row shows: the selected title form while selected, else the styled or plain title.
    QVariant objectValueForRow(qint64 row) const;
    qint64 selectedRow() const { return m_selectedRow; }
    // Selects \a row alone (a group row or -1 deselects); the delegate hears of the change.
    void selectRow(qint64 row);
    // The window's height for the current rows.
    double windowHeight() const;

    // The pointer over the list at \a location (list coordinates, points), or leaving it.
    void mouseMoved(const QPointF &location);
    void mouseExited();
    // A click on the list at \a row (-1: no row).
    void selectTableRow(qint64 row);
    void mouseUp();

    // What a mouse press at \a globalPosition in the window \a window does: true cancels.
    bool cancelsForMouseDown(QWidget *window, const QPointF &globalPosition) const;

private:
    void buildWindow();
    void selectionDidChange(qint64 previous);
    void endWithFieldAction();

    // A child window is deleted with its parent: the pointer clears itself then. The views are
    // the window's and valid while it is.
    QPointer<Platform::Window> m_window;
    WZView *m_contentView = nullptr;
    VKTSuggestionsListView *m_listView = nullptr;
    QPointer<QLineEdit> m_parentTextField;
    quint64 m_localMouseDownEventMonitor = 0;
    Platform::NotificationCenter::ObserverToken m_resignKeyObservation = 0;
    qint64 m_previouslySelectedRow = -1;
    qint64 m_selectedRow = -1;
    VKTSuggestionsWindowControllerDelegate *m_delegate = nullptr;
    QList<VKTSuggestion> m_suggestions;
};
