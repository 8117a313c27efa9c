#include "Interface/Search/VKTSearchScan.h"

#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "Interface/InterfaceLogging.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/VKTPresentationHooks.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/Text/RegularExpression.h"
#include "Presentation/VKTComment+VKTView.h"
#include "Presentation/VKTDocument+VKTTextSearch.h"
#include "Presentation/VKTMemo+VKTView.h"
#include "Presentation/VKTQuotation+VKTTextSearch.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

unsigned searchScanUnit(quint64 type)
{
    return type >= 1 && type <= 6 ? unsigned(type) : 0u;
}

// The display name of an entity that has one, else its name.
QString searchScanName(const Platform::ManagedObject &object)
{
    const auto *entity = dynamic_cast<const VKTEntity *>(&object);
    if (!entity)
        return {};
    const VKTPresentationHooks hooks = VKTModelPresentationHooks::installed();
    if (hooks.answersKey && hooks.valueForKey && hooks.answersKey(*entity, u"displayName"_s)) {
        const QString displayName = hooks.valueForKey(*entity, u"displayName"_s).toString();
        if (!displayName.isNull())
            return displayName;
    }
    return entity->name();
}

using SearchScanLocators = std::optional<QList<std::shared_ptr<const VKTLocator>>>;

// The locators of the entity's own text; none for entities without text to search.
SearchScanLocators searchScanContentLocators(Platform::ManagedObject &object,
                                             const Platform::RegularExpression &expression,
                                             unsigned context, unsigned extension,
                                             Platform::Error *error)
{
    if (auto *document = dynamic_cast<VKTDocument *>(&object))
        return VKTDocumentView::locatorsForRegularExpression(document, &expression, context,
                                                             extension, error);
    if (const auto *memo = dynamic_cast<const VKTMemo *>(&object))
        return VKTMemoView::locatorsForRegularExpression(*memo, &expression, context, extension,
                                                         error);
    if (const auto *quotation = dynamic_cast<const VKTQuotation *>(&object))
        return VKTQuotationView::locatorsForRegularExpression(*quotation, &expression, context,
                                                              extension, error);
    return std::nullopt;
}

} // namespace

bool VKTSearchScan::scan(const VKTSearchScanSettings &settings,
                         const QList<Platform::ManagedObject *> &entities,
                         QList<VKTSearchScanFound> &found)
{
    Platform::RegularExpression::Options options = Platform::RegularExpression::AnchorsMatchLines;
    if (settings.ignoreCase)
        options |= Platform::RegularExpression::CaseInsensitive;
    const QString pattern = settings.useGrep
        ? settings.searchString
        : Platform::RegularExpression::escapedPattern(settings.searchString);
    Platform::Error error;
    const Platform::RegularExpression expression(pattern, options, &error);
    if (!expression.isValid()) {
        TAVREL_LOG(lcInterface, Warning).noquote()
            << u"Unable to create regular expression: \"%1\", Error: %2"_s.arg(
                   settings.searchString, error.localizedDescription());
        found.clear();
        return false;
    }
    const unsigned context = searchScanUnit(settings.contextType);
    const unsigned extension = searchScanUnit(settings.extendType);

    // The engine has logged a match it gave up on; the run ends as for a pattern that does not
    // compile, since the hits found so far are not all there are.
    bool stopped = false;
    auto incomplete = [&stopped](const Platform::Error &searchError) {
        stopped = !searchError.isNull();
        return stopped;
    };

    VKTProgressMonitor *monitor = VKTProgressMonitor::currentProgressMonitor();
    if (monitor)
        monitor->beginTask(quint64(entities.size()));
    for (Platform::ManagedObject *entity : entities) {
        if (!entity)
            continue;
        QList<VKTSearchScanHit> hits;
        if (settings.elementsType & VKTSearchElementsTypeNames) {
            Platform::Error nameError;
            VKTAdditions::vkt_enumerateRangesForRegularExpression(
                searchScanName(*entity), &expression, context, extension,
                [&hits](Platform::Range range) {
                    hits.append({ VKTSearchResultLocationTypeName, {}, range, nullptr });
                },
                &nameError);
            if (incomplete(nameError))
                break;
        }
        if (settings.elementsType & VKTSearchElementsTypeContents) {
            Platform::Error contentError;
            const SearchScanLocators locators
                = searchScanContentLocators(*entity, expression, context, extension, &contentError);
            if (incomplete(contentError))
                break;
            if (locators) {
                for (const auto &locator : *locators)
                    hits.append({ VKTSearchResultLocationTypeContents, {}, {}, locator });
            }
        }
        if ((settings.elementsType & VKTSearchElementsTypeComments)
            && entity->entity().hasRelationship(u"comments"_s)) {
            for (Platform::ManagedObject *object : entity->toMany(u"comments"_s)) {
                const auto *comment = dynamic_cast<const VKTComment *>(object);
                if (!comment)
                    continue;
                Platform::Error commentError;
                const auto locators = VKTCommentView::locatorsForRegularExpression(
                    *comment, &expression, context, extension, &commentError);
                if (incomplete(commentError))
                    break;
                if (locators) {
                    for (const auto &locator : *locators)
                        hits.append({ VKTSearchResultLocationTypeComment,
                                      comment->objectID(),
                                      {},
                                      locator });
                }
            }
            if (stopped)
                break;
        }
        if (!hits.isEmpty())
            found.append({ entity->objectID(), std::move(hits) });
        if (monitor && monitor->isCancelled())
            break;
        if (monitor)
            monitor->updateTask(1);
    }
    if (monitor)
        monitor->endTask();
    if (stopped)
        found.clear();
    return !stopped;
}
