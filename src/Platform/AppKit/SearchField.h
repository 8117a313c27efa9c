#pragma once

#include <QLineEdit>

class QAction;
class QToolButton;

namespace Platform {

/*!
    \brief A search field: a line edit with a search icon and the placeholder at the leading
    edge, and a clear button at the trailing edge while it holds text.

    The placeholder and the icon never move (there is no centred look to animate away from).
    Clearing with the button, or with Escape while the field holds text, empties the field and
    emits textEdited() and searchCleared(); Escape in an empty field is left to the window (a
    cancel action, a sheet).

    \note Main thread only.
*/
class SearchField : public QLineEdit
{
    Q_OBJECT

public:
    explicit SearchField(QWidget *parent = nullptr);
    ~SearchField() override;

    // The leading search icon.
    QAction *searchIconAction() const { return m_searchIcon; }
    // Empties the field as the clear button does.
    void clearSearch();
    // The line edit's clear button, or null while it has none.
    static QToolButton *clearButtonOf(const QLineEdit &field);

Q_SIGNALS:
    void searchCleared();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QAction *m_searchIcon = nullptr;
};

} // namespace Platform
