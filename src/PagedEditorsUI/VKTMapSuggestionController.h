#pragma once

#include "InterfaceUI/Suggestions/VKTSuggestionsWindowController.h"
#include "PagedEditors/VKTMapRules.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

#include <QLineEdit>

class QFont;
class VKTMapSuggestionController;

class VKTMapSuggestionControllerDelegate
{
public:
    virtual ~VKTMapSuggestionControllerDelegate();
    virtual void mapSuggestionControllerDidSelectMapItem(VKTMapSuggestionController *controller,
                                                         const VKTMapRules::Place &place)
        = 0;
};

/*!
    \brief Place suggestions for the map's search field, from what the offline map holds:
    countries by the beginning of their name and typed coordinates (VKTMapRules::placesForText),
    at most 10 in the shared suggestions window, followed by a row that cannot be chosen, "Only
    countries and coordinates can be found offline."; the highlighted suggestion completes the
    field inline; a chosen one is resolved to a place for the delegate.

    Keys in the field: Up and Down move through the list, Tab closes it, Escape closes it and
    gives back the typed text, Return takes the highlighted suggestion (the list open) or
    resolves the whole text (the list closed; a text that finds nothing hands nothing), Backspace
    in an empty field closes the list and forgets the typed text.

    \note Main thread.
*/
class VKTMapSuggestionController : public QObject, public VKTSuggestionsWindowControllerDelegate
{
    Q_OBJECT

public:
    explicit VKTMapSuggestionController(QLineEdit *searchField, QObject *parent = nullptr);
    ~VKTMapSuggestionController() override;

    QLineEdit *searchField() const { return m_searchField; }
    VKTMapSuggestionControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTMapSuggestionControllerDelegate *delegate) { m_delegate = delegate; }
    VKTSuggestionsWindowController *suggestionsController() const
    {
        return m_suggestionsController.get();
    }
    std::shared_ptr<VKTSuggestionItem> selectedSuggestion() const { return m_selectedSuggestion; }
    QString originalSearch() const { return m_originalSearch; }
    // How many searches resolved a chosen title anew (the known ones are taken as they are).
    int resolvedSearches() const { return m_resolvedSearches; }

    void startSearch();
    void endSearch() { }
    void resetSuggestions();
    void updateToSuggested();
    void didSelectSuggestion(VKTSuggestionsWindowController *controller,
                             const std::shared_ptr<VKTSuggestionItem> &suggestion) override;
    // The field's key commands; true when handled.
    bool doCommand(int key);
    static QString offlineNote();
    // The note in lines no wider than \a width in \a font, broken between words (a word wider
    // than the width stands on a line of its own).
    static QStringList offlineNoteLines(const QFont &font, double width);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ensureSuggestionsController();
    void showSuggestions(const QList<VKTMapRules::Place> &places);

    QPointer<QLineEdit> m_searchField;
    VKTMapSuggestionControllerDelegate *m_delegate = nullptr;
    std::unique_ptr<VKTSuggestionsWindowController> m_suggestionsController;
    std::shared_ptr<VKTSuggestionItem> m_selectedSuggestion;
    QHash<QString, VKTMapRules::Place> m_mapResults;
    QString m_originalSearch;
    int m_resolvedSearches = 0;
};
