#pragma once

#include <QString>

namespace Platform {

// Keys of the options map of Object::bind() and of infoForBinding().
inline const QString NullPlaceholderBindingOption = QStringLiteral("NSNullPlaceholder");
inline const QString MultipleValuesPlaceholderBindingOption
    = QStringLiteral("NSMultipleValuesPlaceholder");
inline const QString NoSelectionPlaceholderBindingOption
    = QStringLiteral("NSNoSelectionPlaceholder");
inline const QString NotApplicablePlaceholderBindingOption
    = QStringLiteral("NSNotApplicablePlaceholder");
// The registered name of a value transformer (ValueTransformer::valueTransformerForName()).
inline const QString ValueTransformerNameBindingOption = QStringLiteral("NSValueTransformerName");
// A transformer instance: a QVariant holding std::shared_ptr<Platform::ValueTransformer>.
inline const QString ValueTransformerBindingOption = QStringLiteral("NSValueTransformer");

inline const QString ObservedObjectKey = QStringLiteral("NSObservedObject");
inline const QString ObservedKeyPathKey = QStringLiteral("NSObservedKeyPath");
inline const QString OptionsKey = QStringLiteral("NSOptions");

// Common binding names.
inline const QString ValueBinding = QStringLiteral("value");

} // namespace Platform
