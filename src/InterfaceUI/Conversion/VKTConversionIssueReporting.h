#pragma once

#include <QList>
#include <QVariantList>

namespace Platform {
class Error;
} // namespace Platform

/*!
    \brief What the conversion report window asks of the application delegate: to prepare the
    issue report of the records that keep a copy of their file as it was before the conversion.

    The application delegate of the widget layer implements it; the window finds it as the
    application's delegate (Platform::Application::delegate()). Tests install a recording one.

    \note Main thread.
*/
class VKTConversionIssueReporting
{
public:
    virtual ~VKTConversionIssueReporting();

    // \a conversionResults are the report's records (variant maps, as under
    // VKTConversionSummaryKey), \a detailedErrors the errors that go with them. Records without
    // "preConversionURL" add nothing; without any such record nothing is prepared.
    virtual void createQHTML2ConverterFeedbackMailWithConversionResults(
        const QVariantList &conversionResults, const QList<Platform::Error> &detailedErrors)
        = 0;
};
