#pragma once

#include "Platform/Text/AttributedString.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class WZBlockObservation;

namespace Platform {
class Error;
class MenuItem;
class Object;
class PopUpButton;
} // namespace Platform

// Tags of the binding's own menu items.
inline constexpr qint64 VKTPopUpButtonBindingNoSelectionTag = 4365877;
inline constexpr qint64 VKTPopUpButtonBindingMultipleValuesTag = 4365876;
inline constexpr qint64 VKTPopUpButtonBindingNotApplicableTag = 4365878;
inline constexpr qint64 VKTPopUpButtonBindingSeparatorTag = 3628632;
inline constexpr qint64 VKTPopUpButtonBindingNilTag = 5365878;

/*!
    \brief Ties a pop-up button to one value chosen from a list: rebuilds the menu from the
    values whenever asked (and when the configured key path changes), marks the current value,
    shows a disabled placeholder item ("Multiple Values", "No Selection", "Not Applicable") for
    the selection markers, and hands the chosen value to the update block, which decides
    whether it is taken. A refusal with an error shows a sheet and then the stored value again.

    Every button has at most one binding, vkt_binding(button), made on first use and released
    with the button.

    Titles: the value's name at its index when the name list is long enough, else the value's
    description; styled names likewise (kept on the item as "VKTAttributedTitle"; menus draw the
    plain title).

    \note Main thread only. The configured object is held weakly: a gone object reads as no
    value and takes every choice without change.
*/
class VKTPopUpButtonBinding : public QObject
{
    Q_OBJECT

public:
    using FetchBlock = std::function<QVariant()>;
    using ValuesBlock = std::function<QVariantList()>;
    using ValueNameBlock = std::function<QString(const QVariant &value)>;
    using ValueAttributedNameBlock
        = std::function<std::optional<Platform::AttributedString>(const QVariant &value)>;
    using UpdateBlock = std::function<bool(const QVariant &value, Platform::Error *error)>;

    // Hard parameter assertion "popUpButton". Use vkt_binding() rather than making one directly.
    explicit VKTPopUpButtonBinding(Platform::PopUpButton *popUpButton);
    ~VKTPopUpButtonBinding() override;

    Platform::PopUpButton *popUpButton() const;

    QString multipleValuesPlaceholder() const { return m_multipleValuesPlaceholder; }
    void setMultipleValuesPlaceholder(const QString &text) { m_multipleValuesPlaceholder = text; }
    QString noSelectionPlaceholder() const { return m_noSelectionPlaceholder; }
    void setNoSelectionPlaceholder(const QString &text) { m_noSelectionPlaceholder = text; }
    QString notApplicablePlaceholder() const { return m_notApplicablePlaceholder; }
    void setNotApplicablePlaceholder(const QString &text) { m_notApplicablePlaceholder = text; }
    bool insertNilPlaceholder() const { return m_insertNilPlaceholder; }
    void setInsertNilPlaceholder(bool insert) { m_insertNilPlaceholder = insert; }
    // The title of the nil item.
    QString placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString &text) { m_placeholder = text; }
    bool conditionallySetsEnabled() const { return m_conditionallySetsEnabled; }
    void setConditionallySetsEnabled(bool sets) { m_conditionallySetsEnabled = sets; }
    bool conditionallySetsHidden() const { return m_conditionallySetsHidden; }
    void setConditionallySetsHidden(bool sets) { m_conditionallySetsHidden = sets; }

    QVariantList values() const { return m_values; }
    void setValues(const QVariantList &values) { m_values = values; }
    QStringList valueNames() const { return m_valueNames; }
    void setValueNames(const QStringList &names) { m_valueNames = names; }
    QList<Platform::AttributedString> valueAttributedNames() const
    {
        return m_valueAttributedNames;
    }
    void setValueAttributedNames(const QList<Platform::AttributedString> &names)
    {
        m_valueAttributedNames = names;
    }

    void setFetchBlock(FetchBlock block) { m_fetchBlock = std::move(block); }
    void setValuesBlock(ValuesBlock block) { m_valuesBlock = std::move(block); }
    void setValueNameBlock(ValueNameBlock block) { m_valueNameBlock = std::move(block); }
    void setValueAttributedNameBlock(ValueAttributedNameBlock block)
    {
        m_valueAttributedNameBlock = std::move(block);
    }
    const UpdateBlock &updateBlock() const { return m_updateBlock; }
    void setUpdateBlock(UpdateBlock block) { m_updateBlock = std::move(block); }

    // Cancels first. Unless \a readonly, the update block validates the value for the key path
    // on the object and sets it. Observes the key path and rebuilds the menu.
    void configureWithObject(Platform::Object *object, const QString &keyPath, bool readonly);
    // Ends the configuration's observation (the blocks stay).
    void cancel();
    void refresh() { updateView(); }
    // Rebuilds the menu from the values and selects the current value's item.
    void updateView();
    // The choice of \a item (the button's selected item when null).
    void sendAction(Platform::MenuItem *item);

private:
    QPointer<Platform::PopUpButton> m_popUpButton;
    QString m_multipleValuesPlaceholder;
    QString m_noSelectionPlaceholder;
    QString m_notApplicablePlaceholder;
    bool m_insertNilPlaceholder = false;
    QString m_placeholder;
    bool m_conditionallySetsEnabled = false;
    bool m_conditionallySetsHidden = false;
    QVariantList m_values;
    QStringList m_valueNames;
    QList<Platform::AttributedString> m_valueAttributedNames;
    FetchBlock m_fetchBlock;
    ValuesBlock m_valuesBlock;
    ValueNameBlock m_valueNameBlock;
    ValueAttributedNameBlock m_valueAttributedNameBlock;
    UpdateBlock m_updateBlock;
    std::shared_ptr<WZBlockObservation> m_configurationObservation;
};

// The button's binding, made on first use; it lives as long as the button.
VKTPopUpButtonBinding &vkt_binding(Platform::PopUpButton *popUpButton);
