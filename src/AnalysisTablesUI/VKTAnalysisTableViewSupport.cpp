// The shared parts of the two analysis table views.

#include "AnalysisTablesUI/VKTAnalysisTableViewSupport_p.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/Text/Font.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTEntityIcons.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"

#include <QGridLayout>
#include <QHash>
#include <QPainter>
#include <QScrollBar>
#include <QUuid>

#include <utility>

using namespace Qt::StringLiterals;

namespace VKTAnalysisTableViewSupport {

// Supplies what a table view needs around its rows: suffix texts and their widths, the link to a
// context's notifications, and the widgets that wrap or cover the tables. For a suffix column,
// suffixWidth() has suffixWithIcon() join a picture from greyIcon() with a number, and
// attributedWidth() lays the result out. greyIcon() and suffixWidth() keep unlocked static caches
// that live as long as the program. isTableShown() reads the hidden flags that
// coverWithPlaceholder() sets.
QString uuidString(VKTEntity *entity)
{
    return entity->UUID().toString(QUuid::WithoutBraces).toUpper();
}

double smallControlFontSize()
{
    return Platform::systemFontSizeForControlSize(Platform::ControlSize::Small);
}

void drawsPicturesInPoints(Platform::TextFieldCell &cell)
{
    cell.setAttachmentImageProvider(&VKTEntityView::imageOfAttachment);
}

// Lays the text out in a throwaway cell with the small control size and the points-sized picture
// provider. The cells that draw the text must be set up the same way, or the column width will not
// fit them.
double attributedWidth(const Platform::AttributedString &text)
{
    Platform::TextFieldCell measure;
    measure.setControlSize(Platform::ControlSize::Small);
    drawsPicturesInPoints(measure);
    measure.setObjectValue(QVariant::fromValue(text));
    return measure.cellSize().width;
}

QImage greyIcon(const QString &name)
{
    // Keyed by icon name alone, so the grey in force at the first request stays in the cached
    // image.
    static QHash<QString, QImage> tinted;
    const auto found = tinted.constFind(name);
    if (found != tinted.cend())
        return *found;
    QImage image
        = VKTEntityIcons::namedIcon(name).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A null image cannot be painted on. It is returned without being cached, so the next call
    // looks the name up again.
    if (image.isNull())
        return image;
    QPainter painter(&image);
    // SourceIn keeps the fill colour but scales it by the alpha already in the image: clear pixels
    // stay clear, half transparent ones become half transparent grey, and the icon's own colours
    // are lost.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), VKTInterfaceColor::analysisTableHeaderSuffix());
    // Painting has to end before the image is copied into the cache, so that the copies can share
    // their pixels.
    painter.end();
    tinted.insert(name, image);
    return image;
}

Platform::AttributedString suffixWithIcon(const QString &iconName,
                                          const std::optional<qint64> &number)
{
    Platform::AttributedString suffix
        = VKTEntityView::attributedStringWithImage(greyIcon(iconName));
    // At this point the suffix holds only the picture, so the number appended below keeps the
    // normal baseline.
    suffix.addAttribute(Platform::BaselineOffsetAttributeName, -4.0,
                        Platform::Range { 0, suffix.length() });
    if (!number)
        return suffix;
    const Platform::Font font(u"DejaVu Sans"_s, smallControlFontSize());
    suffix.append(Platform::AttributedString(
        u" %1"_s.arg(*number),
        { { Platform::FontAttributeName, QVariant::fromValue(font) },
          { Platform::ForegroundColorAttributeName,
            QVariant::fromValue(VKTInterfaceColor::analysisTableHeaderSuffix()) } }));
    return suffix;
}

double suffixWidth(const QString &iconName, const std::optional<qint64> &number)
{
    static QHash<QString, double> widths;
    // An empty icon name maps to one shared entry whatever the number is. Otherwise an icon "x" is
    // stored as "x", and with the number 12 as "x 12".
    const QString key = iconName.isEmpty() ? QString()
        : number                           ? iconName + u' ' + QString::number(*number)
                                           : iconName;
    const auto found = widths.constFind(key);
    if (found != widths.cend())
        return *found;
    const double width = attributedWidth(iconName.isEmpty() ? Platform::AttributedString()
                                                            : suffixWithIcon(iconName, number));
    widths.insert(key, width);
    return width;
}

void observeContextUpdates(Platform::Object *owner, Platform::ManagedObjectContext *context,
                           std::function<void(const QList<Platform::ManagedObject *> &)> changed,
                           std::function<void()> computed, const void *observationContext)
{
    auto *center = &Platform::NotificationCenter::defaultCenter();
    const void *sender = context;
    // The block itself compares the sender, and the context's address serves for that comparison
    // only. A change without deletions still calls changed, with an empty list;
    // observeTableUpdates() relies on this to tell the two cases apart.
    WZObservations::addObservationWithCenter(
        owner, center, Platform::NSManagedObjectContextObjectsDidChangeNotification, nullptr,
        [changed = std::move(changed), sender](WZNotificationObservation &,
                                               const Platform::Notification &note) {
            if (note.object == sender)
                changed(Platform::objectsInNotification(note, Platform::NSDeletedObjectsKey));
        },
        observationContext);
    // Without a context there is no query context either, and the null test in the block keeps
    // computed from ever being called.
    const void *queries = context ? VKTComputationQueries::queryContext(context).get() : nullptr;
    WZObservations::addObservationWithCenter(
        owner, center, VKTComputationQueryContextDidFinishComputation, nullptr,
        [computed = std::move(computed), queries](WZNotificationObservation &,
                                                  const Platform::Notification &note) {
            if (queries && note.object == queries)
                computed();
        },
        observationContext);
}

void detachTables(std::initializer_list<VKTTableView *> tables)
{
    for (VKTTableView *table : tables) {
        if (!table)
            continue;
        table->setDelegate(nullptr);
        table->setDataSource(nullptr);
        table->setAction({});
    }
}

bool isTableShown(const QWidget *split, const QWidget *placeholder)
{
    // isHidden() reports the widget's own flag, not whether it is on screen, so the answer is the
    // same while the window is still closed.
    return split && !split->isHidden() && placeholder && placeholder->isHidden();
}

void coverWithPlaceholder(std::initializer_list<VKTTableView *> tables, QWidget *split,
                          QWidget *placeholder)
{
    // The tables drop their old rows before the widgets are switched, so none are left when the
    // split is shown again.
    for (VKTTableView *table : tables) {
        if (table)
            table->reloadData();
    }
    if (split)
        split->setHidden(true);
    if (placeholder)
        placeholder->setHidden(false);
}

WZView *wrappedTable(QWidget *table)
{
    // The size is only a starting value. The layout takes the table over as a child of the view,
    // while the view itself has no parent until the caller places it.
    auto *view = new WZView(Platform::Rect(0, 0, 200, 200));
    auto *layout = new QGridLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(table, 0, 0);
    return view;
}

WZView *wrappedHeadings(QWidget *headings, QScrollBar *valuesBar, const QColor &background)
{
    WZView *view = wrappedTable(headings);
    auto *strip = new QWidget(view);
    strip->setObjectName(u"AnalysisTableHeadingsStrip"_s);
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, background);
    strip->setPalette(palette);
    strip->setFixedHeight(0);
    // The cast relies on wrappedTable() installing a grid layout with the table in row 0.
    static_cast<QGridLayout *>(view->layout())->addWidget(strip, 1, 0);
    // A range of 0 to 0 means nothing to scroll and gives height 0; 0 to 340 gives the bar's
    // preferred height.
    const auto follow = [strip, valuesBar](int minimum, int maximum) {
        strip->setFixedHeight(maximum > minimum ? valuesBar->sizeHint().height() : 0);
    };
    // With the strip as context object the connection ends when the strip is destroyed.
    QObject::connect(valuesBar, &QScrollBar::rangeChanged, strip, follow);
    // The signal reports later changes only, so the present range is applied once by hand.
    follow(valuesBar->minimum(), valuesBar->maximum());
    return view;
}

} // namespace VKTAnalysisTableViewSupport
