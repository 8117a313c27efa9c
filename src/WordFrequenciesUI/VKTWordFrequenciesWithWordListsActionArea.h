#pragma once

#include "Areas/VKTArea.h"
#include "Interface/VKTFetchedResultsController.h"
#include "Platform/Foundation/WeakRef.h"

#include <QPointer>

#include <memory>

#include "ModelKit/Model/VKTWordList.h"
#include "Platform/AppKit/PopUpButton.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

class VKTProjectController;

/*!
    \brief The pane below the word table: ignoring case, separating by entity, the threshold
    (minThreshold() to maxThreshold()) and the list in force, chosen by its type (0 none, 1 the
    stop list of the stop-list pop-up, 2 the go list of the go-list pop-up). The pop-ups offer
    the project's stop and go lists in name order (case and diacritics ignored, numbers by
    value) and follow every change of them: a chosen list that was deleted or retyped is no
    longer chosen. A disabled pop-up keeps its choice, which comes back into force with its
    type.

    Key-value observable: "ignoreCase", "separateByEntity", "threshold", "maxThreshold",
    "wordListType", "stopList", "goList", "wordList". Saves no state.

    \note Main thread only.
*/
class VKTWordFrequenciesWithWordListsActionArea : public VKTArea,
                                                  public VKTFetchedResultsControllerDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTWordFrequenciesWithWordListsActionArea, VKTArea)

public:
    // Hard parameter assertion "projectController".
    explicit VKTWordFrequenciesWithWordListsActionArea(VKTProjectController *projectController);
    ~VKTWordFrequenciesWithWordListsActionArea() override;

    bool ignoreCase() const { return m_ignoreCase; }
    void setIgnoreCase(bool ignoreCase);
    bool separateByEntity() const { return m_separateByEntity; }
    void setSeparateByEntity(bool separate);
    quint64 threshold() const { return m_threshold; }
    // Kept within minThreshold() and maxThreshold().
    void setThreshold(quint64 threshold);
    quint64 minThreshold() const { return 1; }
    quint64 maxThreshold() const { return m_maxThreshold; }
    // At least 1; a threshold above it is lowered to it.
    void setMaxThreshold(quint64 maximum);
    quint64 wordListType() const { return m_wordListType; }
    VKTWordList *stopList() const { return m_stopList.get(); }
    void setStopList(VKTWordList *list);
    VKTWordList *goList() const { return m_goList.get(); }
    void setGoList(VKTWordList *list);
    VKTWordList *wordList() const { return m_wordList.get(); }

    // The type choice: 0, 1 or 2 (another value changes nothing).
    void selectWordListType(quint64 type);
    // Shows the word lists window on the list in force.
    void openWordLists();
    void updateWordList();
    // An emptied threshold entry: the threshold becomes 1.
    void setNilValueForKey(const QString &key) override;

    QCheckBox *ignoreCaseButton() const { return m_ignoreCaseButton; }
    QCheckBox *separateByEntityButton() const { return m_separateByEntityButton; }
    QSpinBox *thresholdField() const { return m_thresholdField; }
    QRadioButton *typeButton(quint64 type) const;
    Platform::PopUpButton *stopListsButton() const { return m_stopListsButton; }
    Platform::PopUpButton *goListsButton() const { return m_goListsButton; }
    QPushButton *wordListsButton() const { return m_wordListsButton; }
    VKTFetchedResultsController *stopListsController() const { return m_stopListsController.get(); }
    VKTFetchedResultsController *goListsController() const { return m_goListsController.get(); }

    void controllerDidChangeContent(VKTFetchedResultsController *controller) override;

protected:
    void loadView() override;
    void viewWillUnload() override;

private:
    std::unique_ptr<VKTFetchedResultsController> makeListsController(quint64 type);
    void configurePopUp(Platform::PopUpButton *button, const QString &key, quint64 type);
    void setWordList(VKTWordList *list);
    void updateControls();

    std::weak_ptr<VKTProjectController> m_projectController;
    bool m_ignoreCase = true;
    bool m_separateByEntity = false;
    quint64 m_threshold = 1;
    quint64 m_maxThreshold = 100;
    quint64 m_wordListType = 0;
    Platform::WeakRef<VKTWordList> m_stopList;
    Platform::WeakRef<VKTWordList> m_goList;
    Platform::WeakRef<VKTWordList> m_wordList;

    std::unique_ptr<VKTFetchedResultsController> m_stopListsController;
    std::unique_ptr<VKTFetchedResultsController> m_goListsController;
    QPointer<QCheckBox> m_ignoreCaseButton;
    QPointer<QCheckBox> m_separateByEntityButton;
    QPointer<QSpinBox> m_thresholdField;
    QList<QPointer<QRadioButton>> m_typeButtons;
    QPointer<Platform::PopUpButton> m_stopListsButton;
    QPointer<Platform::PopUpButton> m_goListsButton;
    QPointer<QPushButton> m_wordListsButton;
};
