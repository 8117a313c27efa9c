#pragma once

#include "Platform/Foundation/Clock.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class Object;
} // namespace Platform

class VKTLogger;

// What describes one usage event: its name, text properties and number measurements.
class VKTMetricsProvider
{
public:
    virtual ~VKTMetricsProvider();
    virtual QString metricEventName() const = 0;
    // Values are strings.
    virtual QVariantMap metricProperties() const = 0;
    // Values are numbers.
    virtual QVariantMap metricMeasurements() const = 0;
};

// The usage-analytics client: takes one event by name with its properties and measurements.
// It drops events while its analytics part is not running. Any thread.
class VKTAnalyticsClient
{
public:
    virtual ~VKTAnalyticsClient();
    virtual void trackEvent(const QString &name, const QVariantMap &properties) = 0;
};

/*!
    \brief One usage event: made when the measured operation starts, posted when it ends.

    Posting cleans the event: the name, the origin and every key keep only the 65 characters
    of the analytics set (letters, digits, "_", ".", " ", "-"), each other UTF-16 code unit
    becoming "_"; property values show the home folder as "~" and are cut to 500 UTF-16 code
    units, never between the two halves of a surrogate pair (the cut moves before a high
    surrogate that would lose its partner). "Origin", "Sender" and "Duration" (seconds since the
    event was made, on Platform::Clock) are added unless the caller gave its own. The merged
    dictionary (a measurement wins over a property of its key) goes to the analytics client.

    A sender is named by the sender-name function that the widget layer installs (a responder's
    own name for metrics, else its class name); without one, and for a sender that is not a
    responder, the sender is "(nil)".

    Posting never fails its caller: a platform exception while posting becomes the event
    "ExceptionWhilePostingMetrics", and one while posting that becomes an Info line. Any thread.
*/
class VKTMetricsEvent
{
public:
    using SenderNameFunction = std::function<std::optional<QString>(const Platform::Object &)>;

    VKTMetricsEvent();

    void postWithEventName(const QString &name, const QVariantMap &properties,
                           const QVariantMap &measurements, const QString &origin = {},
                           const Platform::Object *sender = nullptr) const;
    void postWithMetricsProvider(const VKTMetricsProvider *provider, const QString &origin = {},
                                 const Platform::Object *sender = nullptr) const;

    // The client events go to; none drops them.
    static void setAnalyticsClient(std::shared_ptr<VKTAnalyticsClient> client);
    static std::shared_ptr<VKTAnalyticsClient> analyticsClient();
    // How a sender is named: nothing for a sender that is not a responder, a null string for a
    // responder without a name of its own (its class name is used), else the name.
    static void setSenderNameFunction(SenderNameFunction function);

    // Usage events handed to the diagnostics sink (soft assertions) are posted as events.
    static void installAsUsageEventHandler(VKTLogger &logger);

    // The cleaning rules, as posting applies them.
    static QString cleanedName(const QString &name);
    static QString cleanedPropertyValue(const QString &value, const QString &homePath);

private:
    void post(const QString &name, const QVariantMap &properties, const QVariantMap &measurements,
              const QString &origin, const Platform::Object *sender) const;

    Platform::Clock::TimePoint m_start;
};

// Event names.
inline const QString VKTMetricsDebugAssertEventName = QStringLiteral("DebugAssert");
inline const QString VKTMetricsErrorOccurredEventName = QStringLiteral("ErrorOccurred");
inline const QString VKTMetricsStartupLibraryEventName = QStringLiteral("LibraryStartup");
inline const QString VKTMetricsOpenProjectEventName = QStringLiteral("OpenProject");
inline const QString VKTMetricsOpenDocumentEventName = QStringLiteral("OpenDocument");
inline const QString VKTMetricsOpenTextDocumentEventName = QStringLiteral("OpenTextDocument");
inline const QString VKTMetricsOpenPDFDocumentEventName = QStringLiteral("OpenPDFDocument");
inline const QString VKTMetricsOpenAudioDocumentEventName = QStringLiteral("OpenAudioDocument");
inline const QString VKTMetricsOpenVideoDocumentEventName = QStringLiteral("OpenVideoDocument");
inline const QString VKTMetricsOpenImageDocumentEventName = QStringLiteral("OpenImageDocument");
inline const QString VKTMetricsOpenGeoDocumentEventName = QStringLiteral("OpenGeoDocument");
inline const QString VKTMetricsOpenMemoEventName = QStringLiteral("OpenMemo");
inline const QString VKTMetricsOpenNetworkEventName = QStringLiteral("OpenNetwork");
inline const QString VKTMetricsOpenManagerEventName = QStringLiteral("OpenManager");
inline const QString VKTMetricsPrintDocumentEventName = QStringLiteral("PrintDocument");
inline const QString VKTMetricsMissingDocumentHandleEventName
    = QStringLiteral("MissingDocumentHandle");
inline const QString VKTMetricsMissingMetadatumHandleEventName
    = QStringLiteral("MissingMetadatumHandle");
inline const QString VKTMetricsMissingMemoHandleEventName = QStringLiteral("MissingMemoHandle");
inline const QString VKTMetricsMissingCommentHandleEventName
    = QStringLiteral("MissingCommentHandle");
inline const QString VKTMetricsQuotationChangeEventName = QStringLiteral("QuotationChange");
inline const QString VKTMetricsRunAutocodingEventName = QStringLiteral("Autocoding");
inline const QString VKTMetricsExceptionWhilePostingMetricsEventName
    = QStringLiteral("ExceptionWhilePostingMetrics");

// Property keys.
inline const QString VKTMetricsOriginPropertiesKey = QStringLiteral("Origin");
inline const QString VKTMetricsSenderPropertiesKey = QStringLiteral("Sender");
inline const QString VKTMetricsNamePropertiesKey = QStringLiteral("Name");
inline const QString VKTMetricsInnerActionsPropertiesKey = QStringLiteral("InnerActions");
inline const QString VKTMetricsActionResultPropertiesKey = QStringLiteral("Result");
inline const QString VKTMetricsErrorCodePropertiesKey = QStringLiteral("Code");
inline const QString VKTMetricsErrorDomainPropertiesKey = QStringLiteral("Domain");
inline const QString VKTMetricsErrorDescriptionPropertiesKey = QStringLiteral("Description");
inline const QString VKTMetricsErrorRecoverySuggestionPropertiesKey
    = QStringLiteral("RecoverySuggestion");
inline const QString VKTMetricsQuotationTypePropertiesKey = QStringLiteral("QuotationType");
inline const QString VKTMetricsDocumentExtensionPropertiesKey = QStringLiteral("DocumentExtension");
inline const QString VKTMetricsExceptionNamePropertiesKey = QStringLiteral("ExceptionName");
inline const QString VKTMetricsExceptionReasonPropertiesKey = QStringLiteral("ExceptionReason");
inline const QString VKTMetricsAssertMessagePropertiesKey = QStringLiteral("AssertMessage");
inline const QString VKTMetricsKeyAutocodingExtendType = QStringLiteral("ExtendType");
inline const QString VKTMetricsKeyAutocodingScopeType = QStringLiteral("Scope");
inline const QString VKTMetricsKeyAutocodingIgnoreCase = QStringLiteral("IgnoreCase");
inline const QString VKTMetricsKeyAutocodingRegex = QStringLiteral("Regex");

// Property values.
inline const QString VKTMetricsValueNil = QStringLiteral("(nil)");
inline const QString VKTMetricsValueYES = QStringLiteral("true");
inline const QString VKTMetricsValueNO = QStringLiteral("false");
inline const QString VKTMetricsValueQuotationTypeText = QStringLiteral("Text");
inline const QString VKTMetricsValueQuotationTypePDFText = QStringLiteral("PDFText");
inline const QString VKTMetricsValueQuotationTypePDFRect = QStringLiteral("PDFRect");
inline const QString VKTMetricsValueQuotationTypeImage = QStringLiteral("Image");
inline const QString VKTMetricsValueQuotationTypeAudio = QStringLiteral("Audio");
inline const QString VKTMetricsValueQuotationTypeVideo = QStringLiteral("Video");
inline const QString VKTMetricsValueQuotationTypeGeo = QStringLiteral("Geo");
inline const QString VKTMetricsValueActionResultSuccess = QStringLiteral("success");
inline const QString VKTMetricsValueActionResultFailure = QStringLiteral("failure");
inline const QString VKTMetricsValueActionResultMixed = QStringLiteral("mixed");
inline const QString VKTMetricsValueActionResultUnchanged = QStringLiteral("unchanged");
inline const QString VKTMetricsValueActionResultCancelled = QStringLiteral("cancelled");
inline const QString VKTMetricsValueAutocodingExtendTypeNoSelection
    = QStringLiteral("No Extension");
inline const QString VKTMetricsValueAutocodingExtendTypeWord = QStringLiteral("Word");
inline const QString VKTMetricsValueAutocodingExtendTypeSentence = QStringLiteral("Sentence");
inline const QString VKTMetricsValueAutocodingExtendTypeParagraph = QStringLiteral("Paragraph");
inline const QString VKTMetricsValueAutocodingExtendTypeChapter = QStringLiteral("Chapter");
inline const QString VKTMetricsValueAutocodingExtendTypeDocument = QStringLiteral("Document");
inline const QString VKTMetricsValueAutocodingScopeTypeDocument = QStringLiteral("Document");
inline const QString VKTMetricsValueAutocodingScopeTypeAllDocuments
    = QStringLiteral("All Documents");
inline const QString VKTMetricsValueAutocodingScopeTypeDocumentGroup
    = QStringLiteral("Document Group");

// Measurement keys.
inline const QString VKTMetricsDurationMeasurementsKey = QStringLiteral("Duration");
inline const QString VKTMetricsItemCountMeasurementsKey = QStringLiteral("ItemCount");
inline const QString VKTMetricsPreexistingItemCountMeasurementsKey
    = QStringLiteral("PreexistingItemCount");
inline const QString VKTMetricsProjectsCountMeasurementsKey = QStringLiteral("NumProjects");
inline const QString VKTMetricsProjectIsInIntercoderModeMeasurementsKey
    = QStringLiteral("ProjectIsInIntercoderMode");
inline const QString VKTMetricsDocumentsCountMeasurementsKey = QStringLiteral("NumDocs");
inline const QString VKTMetricsTextDocumentsCountMeasurementsKey = QStringLiteral("NumTextDocs");
inline const QString VKTMetricsPDFDocumentsCountMeasurementsKey = QStringLiteral("NumPDFDocs");
inline const QString VKTMetricsAudioDocumentsCountMeasurementsKey = QStringLiteral("NumAudioDocs");
inline const QString VKTMetricsVideoDocumentsCountMeasurementsKey = QStringLiteral("NumVideoDocs");
inline const QString VKTMetricsImageDocumentsCountMeasurementsKey = QStringLiteral("NumImageDocs");
inline const QString VKTMetricsGeoDocumentsCountMeasurementsKey = QStringLiteral("NumGeoDocs");
inline const QString VKTMetricsLayersCountMeasurementsKey = QStringLiteral("NumLayers");
inline const QString VKTMetricsQuotationsCountMeasurementsKey = QStringLiteral("NumQuotations");
inline const QString VKTMetricsCodesCountMeasurementsKey = QStringLiteral("NumCodes");
inline const QString VKTMetricsMemosCountMeasurementsKey = QStringLiteral("NumMemos");
inline const QString VKTMetricsGroupsCountMeasurementsKey = QStringLiteral("NumGroups");
inline const QString VKTMetricsNetworksCountMeasurementsKey = QStringLiteral("NumNetworks");
inline const QString VKTMetricsNetworkNodesCountMeasurementsKey = QStringLiteral("NumNetworkNodes");
inline const QString VKTMetricsUsersCountMeasurementsKey = QStringLiteral("NumUsers");
inline const QString VKTMetricsLinksCountMeasurementsKey = QStringLiteral("NumLinks");
inline const QString VKTMetricsMemoMemoLinksCountMeasurementsKey
    = QStringLiteral("NumMemoMemoLinks");
inline const QString VKTMetricsMemoQuotationLinksCountMeasurementsKey
    = QStringLiteral("NumMemoQuotationLinks");
inline const QString VKTMetricsMemoTagLinksCountMeasurementsKey = QStringLiteral("NumMemoTagLinks");
inline const QString VKTMetricsTagTagLinksCountMeasurementsKey = QStringLiteral("NumTagTagLinks");
inline const QString VKTMetricsQuotationQuotationLinksCountMeasurementsKey
    = QStringLiteral("NumQuotationQuotationLinks");
inline const QString VKTMetricsTagQuotationLinksCountMeasurementsKey
    = QStringLiteral("NumTagQuotationLinks");
inline const QString VKTMetricsRelationsCountMeasurementsKey = QStringLiteral("NumRelations");
inline const QString VKTMetricsCommentsCountMeasurementsKey = QStringLiteral("NumComments");
inline const QString VKTMetricsSourceItemsCountMeasurementsKey = QStringLiteral("NumSourceItems");
inline const QString VKTMetricsTargetItemsCountMeasurementsKey = QStringLiteral("NumTargetItems");
inline const QString VKTMetricsQuotationLengthMeasurementsKey = QStringLiteral("QuotationLength");
inline const QString VKTMetricsNameLengthMeasurementsKey = QStringLiteral("NameLength");
inline const QString VKTMetricsDocumentLengthMeasurementsKey = QStringLiteral("DocumentLength");
inline const QString VKTMetricsDocumentPageCountMeasurementsKey = QStringLiteral("PageCount");
inline const QString VKTMetricsSpeakersCountMeasurementsKey = QStringLiteral("SpeakersCount");
inline const QString VKTMetricsMaxNumberOfRowsKey = QStringLiteral("MaxNumberOfRows");
inline const QString VKTMetricsMaxNumberOfColumnsKey = QStringLiteral("MaxNumberOfColumns");
