#pragma once

#include "Actions/VKTActionResult.h"
#include "Shell/VKTMetricsEvent.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <memory>

class VKTActionContext;

/*!
    \brief One change to a project or to the library: validated, performed and finished inside an
    action context.

    validateWithContext runs first, in the same contexts and on the same thread as the perform
    step: Success or Mixed lets performWithContext run; Unchanged, Failure and Cancelled skip it
    and become the action's result. performWithContext does the work in the context's object
    contexts, reports progress to the current progress monitor, polls its cancel flag, asks the
    user only through VKTActionContext::performUserInteraction and names the undo step through the
    context. finishSuccessfully runs later on the main thread with the context pointing at the
    main contexts: the flag is true when the run and every finish before it completed.

    An action holds no state of the framework's; subclasses hold their own.
*/
class VKTAction : public VKTMetricsProvider, public std::enable_shared_from_this<VKTAction>
{
public:
    ~VKTAction() override;

    virtual bool requiresLibrary() const;
    virtual bool requiresProject() const;
    // Must be overridden: the default fails the hard assertion "Method is abstract and should not
    // be called".
    virtual VKTActionResultPtr performWithContext(VKTActionContext &context);
    virtual VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context);
    virtual VKTActionResultPtr validateWithContext(VKTActionContext &context);

    // The class name.
    QString metricEventName() const override;
    QVariantMap metricProperties() const override;
    QVariantMap metricMeasurements() const override;

    // The class name, as metricEventName gives it and child contexts are named after.
    virtual QString className() const = 0;
};

using VKTActionPtr = std::shared_ptr<VKTAction>;

/*!
    \brief The converter of stored rich texts from the first to the second format, as
    VKTProjectAction::validQHTML2DataFromQHTML1String uses it.
*/
class VKTQHTML2Converting
{
public:
    virtual ~VKTQHTML2Converting();
    // The converted text; \a isValid and \a contentsAreEqual say whether the result is well formed
    // and whether its contents compare equal to the source under \a comparisonOptions.
    virtual QString QHTML2StringFromQHTML1String(const QString &string, bool *isValid,
                                                 bool *contentsAreEqual, quint64 comparisonOptions,
                                                 Platform::Error *error)
        = 0;
};

/*!
    \brief An action on a project: it needs both the project and the library context.
*/
class VKTProjectAction : public VKTAction
{
public:
    // Compare plain texts (1), ignore white space (8), take the plain text as rendered without
    // invisible characters (16).
    static constexpr quint64 QHTML2ComparisonOptions = 25;

    bool requiresLibrary() const override;
    bool requiresProject() const override;

    // \a string in canonical composed form, converted, as UTF-8: only when the converter says the
    // result is valid and its contents equal. Otherwise nothing, with the converter's error; with
    // no converter installed, nothing with VKTErrorDomain 142 ("converter not available") and a
    // Warning line.
    static std::optional<QByteArray> validQHTML2DataFromQHTML1String(const QString &string,
                                                                     Platform::Error *error);
    // Installs the converter the call above makes (null: none). Any thread.
    static void
    setQHTML2ConverterFactory(std::function<std::unique_ptr<VKTQHTML2Converting>()> factory);
};

/*!
    \brief An action on the library: it needs the library context only.
*/
class VKTLibraryAction : public VKTAction
{
public:
    bool requiresLibrary() const override;
};
