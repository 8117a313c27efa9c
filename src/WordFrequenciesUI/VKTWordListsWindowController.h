#pragma once

#include "Interface/VKTFetchedResultsController.h"
#include "Interface/VKTRestorable.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/Foundation/WeakRef.h"
#include "ProjectControllerUI/VKTProjectWindowOpening.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>

#include <memory>

class VKTManagedObjectContext;

/*!
    \brief The editor of a project's stop and go lists: the lists at the left, grouped ("Go List"
    before "Stop List", each by name), the chosen list's name, comment, type, the four built-in
    exclusions (stop lists only) and its words at the right, the exclusions left out of the words.
    Every change is an action of the word list actions (one undo step each); both tables follow
    the main context and keep their selections across its changes.

    Commands: "addWordList:", "deleteWordList:", "duplicateWordList:", "changeWordListType:"
    (tag 1 or 2), "addWord:", "deleteWord:", "importWordList:", "exportWordList:", "delete:" (the
    lists or the words, by where the focus is; Delete and Backspace too); each beeps with nothing
    to act on. A new or duplicated list is selected and its name opened for editing, a new word
    likewise. A refused edit (a name taken, a word twice) is presented and the editor stays open
    with the typed text; Escape gives it up.

    Saved state: "Frame" only. The project restores it under "WordListsWindowController".

    \note Main thread only.
*/
class VKTWordListsWindowController : public VKTWindowController,
                                     public VKTFetchedResultsControllerDelegate,
                                     public Platform::TableViewDataSource,
                                     public Platform::TableViewDelegate,
                                     public VKTWordListSelecting,
                                     public VKTRestorable
{
    Q_OBJECT
    TAVREL_OBJECT(VKTWordListsWindowController, VKTWindowController)

public:
    explicit VKTWordListsWindowController(QObject *parent = nullptr);
    ~VKTWordListsWindowController() override;

    // Registers the kind "VKTWordListsWindowController" with the project windows. Once.
    static void install();

    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const
    {
        return m_context.lock();
    }
    void setManagedObjectContext(const std::shared_ptr<VKTManagedObjectContext> &context)
    {
        m_context = context;
    }

    VKTWordList *selectedWordList() const { return m_selectedWordList.get(); }
    QList<VKTWord *> selectedWords() const;
    VKTFetchedResultsController *wordListsController() const { return m_listsController.get(); }
    VKTFetchedResultsController *wordsController() const { return m_wordsController.get(); }

    VKTTableView *wordListsTableView() const { return m_listsTable; }
    VKTTableView *wordsTableView() const { return m_wordsTable; }
    Platform::TextField *nameTextField() const { return m_nameField; }
    Platform::TextField *commentTextField() const { return m_commentField; }
    QPushButton *typeButton(quint64 type) const;
    QPushButton *button(const QString &selector) const;
    QLabel *excludeLabel() const { return m_excludeLabel; }
    // The exclusion box of \a pattern (one of the four VKTWordExlude… patterns).
    QCheckBox *excludeButton(const QString &pattern) const;
    // 751 while a go list is chosen, else 749: above 750 the exclusion area is collapsed.
    int excludeLayoutPriority() const { return m_excludePriority; }

    // Selects \a wordList's row; another object or one without a row is ignored.
    void selectWordList(Platform::ManagedObject *wordList) override;
    void updateView();

    // --- Commands ---
    void addWordList(QObject *sender);
    void deleteWordList(QObject *sender);
    void duplicateWordList(QObject *sender);
    void changeWordListType(quint64 type, QObject *sender);
    void addWord(QObject *sender);
    void deleteWord(QObject *sender);
    void importWordList(QObject *sender);
    void exportWordList(QObject *sender);
    void deleteSelection(QObject *sender);
    // The exclusion boxes: on enables the list's entry of \a pattern or adds it with
    // \a comment; off deletes every entry of it.
    void changeSpecialPattern(const QString &pattern, const QString &comment, bool enable,
                              QObject *sender);
    void setWordEnabled(VKTWord *word, bool enabled);
    void setWordRegularExpression(VKTWord *word, bool regularExpression);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // --- Tables ---
    qint64 numberOfRowsInTableView(Platform::TableView *tableView) override;
    QVariant objectValueForTableColumn(Platform::TableView *tableView,
                                       Platform::TableColumn *column, qint64 row) override;
    bool acceptObjectValueForTableColumn(Platform::TableView *tableView, const QVariant &value,
                                         Platform::TableColumn *column, qint64 row) override;
    void sortDescriptorsDidChange(Platform::TableView *tableView,
                                  const QList<Platform::SortDescriptor> &oldDescriptors) override;
    bool isGroupRow(Platform::TableView *tableView, qint64 row) override;
    bool hasGroupRows(Platform::TableView *tableView) const override;
    Platform::TextFieldCell *dataCellForGroupRow(Platform::TableView *tableView,
                                                 qint64 row) override;
    QWidget *viewForTableColumn(Platform::TableView *tableView, Platform::TableColumn *column,
                                qint64 row) override;
    void selectionDidChange(Platform::TableView *tableView) override;
    void controllerDidChangeContent(VKTFetchedResultsController *controller) override;

    // The list at a row of the lists table; none for a group row.
    VKTWordList *wordListAtRow(qint64 row) const;
    qint64 rowOfWordList(VKTWordList *list) const;

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;
    void markRestorableStateInvalid();
    void windowDidMove(Platform::Window *window) override;
    void windowDidResize(Platform::Window *window) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void registerCommands();
    QList<qint64> groupCounts() const;
    Platform::Predicate wordsPredicate(VKTWordList *list) const;
    void refetchWords();
    VKTActionResultPtr perform(const VKTActionPtr &action, QObject *sender, bool quiet);
    bool performEdit(const VKTActionPtr &action, Platform::Error *error);
    // Edits the cell of \a column in \a row of \a table on the next pass.
    void editLater(VKTTableView *table, qint64 column, qint64 row);
    bool focusIsIn(QWidget *widget) const;

    std::weak_ptr<VKTManagedObjectContext> m_context;
    std::unique_ptr<VKTFetchedResultsController> m_listsController;
    std::unique_ptr<VKTFetchedResultsController> m_wordsController;
    Platform::WeakRef<VKTWordList> m_selectedWordList;
    QList<Platform::WeakRef<VKTWord>> m_selectedWords;
    int m_excludePriority = 749;
    bool m_loaded = false;

    QPointer<VKTTableView> m_listsTable;
    QPointer<VKTTableView> m_wordsTable;
    QPointer<Platform::TextField> m_nameField;
    QPointer<Platform::TextField> m_commentField;
    QPointer<QPushButton> m_stopListTypeButton;
    QPointer<QPushButton> m_goListTypeButton;
    QHash<QString, QPointer<QPushButton>> m_buttons;
    QPointer<QLabel> m_excludeLabel;
    QPointer<QWidget> m_excludeArea;
    QHash<QString, QPointer<QCheckBox>> m_excludeButtons;
    std::unique_ptr<Platform::TextFieldCell> m_groupCell;
};
