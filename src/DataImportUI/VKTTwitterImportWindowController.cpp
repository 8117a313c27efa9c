/*
 * Builds the query sheet in code and moves a VKTTwitterQuery into its controls and back.
 * loadWindow() registers the controls under outlet names, and the other methods find them again by
 * those names. One table drives the check boxes when they are built, filled and read, so the three
 * steps cannot disagree about a flag. windowDidLoad() shows the constructor's record;
 * twitterQuery() builds a fresh one, while m_query stays as given until resetTwitterAccess()
 * replaces it. The tokens have no control and travel in two members. Import, Cancel and the
 * account button end the sheet through endWithCode().
 */
#include "DataImportUI/VKTTwitterImportWindowController.h"

#include "DataImportUI/VKTDataImportSheet.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Shell/VKTApplicationState.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The check boxes with their record flags, in the order setTwitterQuery() sets them.
struct TwitterBox
{
    // Key in m_controls as well as the widget's object name, so it must differ from the other
    // outlets: a second insert under the same name would replace the first widget.
    const char *outlet;
    // Marked for translation in the table but translated in loadWindow() by tr(), which finds it
    // because the marked context is this class's name.
    const char *label;
    // Getter and setter must belong to the same flag: setTwitterQuery() shows what get answers,
    // and twitterQuery() stores the box through set.
    bool (VKTTwitterQuery::*get)() const;
    void (VKTTwitterQuery::*set)(bool);
    // Indexes the three-element arrays in loadWindow(), so another section needs larger arrays
    // there.
    int section; // 0 include, 1 codes, 2 links
};

// The order also decides where a box stands, since loadWindow() fills each section in table order.
const TwitterBox twitterBoxes[] = {
    { "includeTweet", QT_TRANSLATE_NOOP("VKTTwitterImportWindowController", "Tweets"),
      &VKTTwitterQuery::includeTweets, &VKTTwitterQuery::setIncludeTweets, 0 },
    { "includeRetweet", QT_TRANSLATE_NOOP("VKTTwitterImportWindowController", "Retweets"),
      &VKTTwitterQuery::includeRetweets, &VKTTwitterQuery::setIncludeRetweets, 0 },
    { "includeImages", QT_TRANSLATE_NOOP("VKTTwitterImportWindowController", "Images"),
      &VKTTwitterQuery::includeImages, &VKTTwitterQuery::setIncludeImages, 0 },
    { "includeProfileImages",
      QT_TRANSLATE_NOOP("VKTTwitterImportWindowController", "Profile images"),
      &VKTTwitterQuery::includeProfileImages, &VKTTwitterQuery::setIncludeProfileImages, 0 },
    { "codingsFromAuthors", QT_TRANSLATE_NOOP("VKTTwitterImportWindowController", "Authors"),
      &VKTTwitterQuery::createCodingsFromAuthors, &VKTTwitterQuery::setCreateCodingsFromAuthors,
      1 },
    { "codingsFromHashtags", QT_TRANSLATE_NOOP("VKTTwitterImportWindowController", "Hashtags"),
      &VKTTwitterQuery::createCodingsFromHashtags, &VKTTwitterQuery::setCreateCodingsFromHashtags,
      1 },
    { "codingsFromQueriedHashtagsOnly",
      QT_TRANSLATE_NOOP("VKTTwitterImportWindowController", "Only queried hashtags"),
      &VKTTwitterQuery::createCodingsFromQueriedHashtags,
      &VKTTwitterQuery::setCreateCodingsFromQueriedHashtags, 1 },
    { "codingsFromMentions", QT_TRANSLATE_NOOP("VKTTwitterImportWindowController", "Mentions"),
      &VKTTwitterQuery::createCodingsFromMentions, &VKTTwitterQuery::setCreateCodingsFromMentions,
      1 },
    { "codingsFromLocations", QT_TRANSLATE_NOOP("VKTTwitterImportWindowController", "Locations"),
      &VKTTwitterQuery::createCodingsFromLocations, &VKTTwitterQuery::setCreateCodingsFromLocations,
      1 },
    { "codingsFromLanguages", QT_TRANSLATE_NOOP("VKTTwitterImportWindowController", "Languages"),
      &VKTTwitterQuery::createCodingsFromLanguages, &VKTTwitterQuery::setCreateCodingsFromLanguages,
      1 },
    { "linksAuthorLocation",
      QT_TRANSLATE_NOOP("VKTTwitterImportWindowController", "Authors to their locations"),
      &VKTTwitterQuery::createLinksFromAuthorLocation,
      &VKTTwitterQuery::setCreateLinksFromAuthorLocation, 2 },
    { "linksAuthorMentions",
      QT_TRANSLATE_NOOP("VKTTwitterImportWindowController", "Authors to users they mention"),
      &VKTTwitterQuery::createLinksFromAuthorMentioning,
      &VKTTwitterQuery::setCreateLinksFromAuthorMentioning, 2 },
};

} // namespace

// No window exists yet; loadWindow() makes it. The cast gives the null a type, so that the base
// constructor taking a window is chosen.
VKTTwitterImportWindowController::VKTTwitterImportWindowController(const VKTTwitterQuery &query,
                                                                   QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
    , m_query(query)
{
    // The action names lead to the same methods as the buttons' signals, so an action and a click
    // end the sheet the same way.
    addActionHandler(u"importTweets:"_s, [this](QObject *sender) { importTweets(sender); });
    addActionHandler(u"cancel:"_s, [this](QObject *sender) { cancel(sender); });
    // insertNewline: and cancelOperation: are the AppKit actions for Return and Escape.
    addActionHandler(u"insertNewline:"_s, [this](QObject *sender) { importTweets(sender); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancel(sender); });
    addActionHandler(u"resetTwitterAccess:"_s,
                     [this](QObject *sender) { resetTwitterAccess(sender); });
    addActionHandler(u"selectAuthors:"_s, [this](QObject *sender) { selectAuthors(sender); });
    addActionHandler(u"selectMentions:"_s, [this](QObject *sender) { selectMentions(sender); });
    addActionHandler(u"selectHashtags:"_s, [this](QObject *sender) { selectHashtags(sender); });
}

VKTTwitterImportWindowController::~VKTTwitterImportWindowController() = default;

// An unregistered name yields a default QPointer, and a destroyed widget clears its own, so both
// answer null instead of a dangling pointer.
QWidget *VKTTwitterImportWindowController::control(const QString &outlet) const
{
    return m_controls.value(outlet).data();
}

// Null also when the outlet names a control that is not a check box. The select methods use the
// result unchecked, so they need the loaded window.
QCheckBox *VKTTwitterImportWindowController::box(const QString &outlet) const
{
    return qobject_cast<QCheckBox *>(control(outlet));
}

void VKTTwitterImportWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setWindowTitle(tr("Import from Twitter"));
    auto *content = new Platform::View;
    auto *layout = new QVBoxLayout(content);
    // Registers a control under its outlet name; a control left out here cannot be reached by
    // control() later.
    const auto keep = [this](QWidget *widget, const QString &outlet) {
        widget->setObjectName(outlet);
        m_controls.insert(outlet, widget);
    };

    auto *search = new QGridLayout;
    auto *queryField = new QLineEdit(content);
    queryField->setPlaceholderText(tr("Search text, e.g. #topic"));
    keep(queryField, u"queryField"_s);
    search->addWidget(new QLabel(tr("Query:"), content), 0, 0);
    search->addWidget(queryField, 0, 1, 1, 3);
    // The three radio buttons share one parent, which makes them exclusive: checking one clears
    // the others.
    auto *recent = new QRadioButton(tr("Recent"), content);
    auto *mixed = new QRadioButton(tr("Mixed"), content);
    auto *popular = new QRadioButton(tr("Popular"), content);
    keep(recent, u"recentResult"_s);
    keep(mixed, u"mixedResult"_s);
    keep(popular, u"popularResult"_s);
    // Gives the group a choice from the start; setTwitterQuery() leaves it alone when the record's
    // result type is none of the three known ones.
    mixed->setChecked(true);
    search->addWidget(new QLabel(tr("Results:"), content), 1, 0);
    search->addWidget(recent, 1, 1);
    search->addWidget(mixed, 1, 2);
    search->addWidget(popular, 1, 3);
    auto *maxField = new QLineEdit(content);
    // The validator is a child of the field and is deleted with it. It limits typing, not text set
    // by setText().
    maxField->setValidator(new QIntValidator(1, 1000000, maxField));
    keep(maxField, u"maxTweetsField"_s);
    search->addWidget(new QLabel(tr("Maximum number of tweets:"), content), 2, 0);
    search->addWidget(maxField, 2, 1);
    layout->addLayout(search);
    // Return in a text field confirms the sheet.
    connect(queryField, &QLineEdit::returnPressed, this, [this] { importTweets(nullptr); });
    // With a validator set, QLineEdit emits returnPressed only for acceptable text, so Return in
    // an empty maximum field does not import.
    connect(maxField, &QLineEdit::returnPressed, this, [this] { importTweets(nullptr); });

    QGroupBox *sections[3]
        = { new QGroupBox(tr("Include"), content), new QGroupBox(tr("Create codes from"), content),
            new QGroupBox(tr("Link codes"), content) };
    QGridLayout *grids[3];
    int counts[3] = { 0, 0, 0 };
    for (int i = 0; i < 3; ++i)
        grids[i] = new QGridLayout(sections[i]);
    // Two boxes per row, counted separately for each section. Locations is the fifth code box, so
    // its count is 4 and it goes to row 4 / 2 = 2, column 4 % 2 = 0. Adding a box to the grid also
    // makes the section its parent.
    for (const TwitterBox &entry : twitterBoxes) {
        auto *check = new QCheckBox(tr(entry.label), content);
        keep(check, QString::fromLatin1(entry.outlet));
        grids[entry.section]->addWidget(check, counts[entry.section] / 2,
                                        counts[entry.section] % 2);
        ++counts[entry.section];
    }
    for (QGroupBox *section : sections)
        layout->addWidget(section);
    // Connected only after the loop, because box() finds nothing until the boxes are registered.
    // These three are the boxes on which the enabled state of others depends.
    connect(box(u"codingsFromAuthors"_s), &QCheckBox::toggled, this,
            [this] { selectAuthors(nullptr); });
    connect(box(u"codingsFromMentions"_s), &QCheckBox::toggled, this,
            [this] { selectMentions(nullptr); });
    connect(box(u"codingsFromHashtags"_s), &QCheckBox::toggled, this,
            [this] { selectHashtags(nullptr); });

    auto *account = new QHBoxLayout;
    auto *accountLabel = new QLabel(content);
    keep(accountLabel, u"accountLabel"_s);
    auto *logInOut = new QPushButton(tr("Log in"), content);
    keep(logInOut, u"logInOutButton"_s);
    connect(logInOut, &QPushButton::clicked, this, [this] { resetTwitterAccess(nullptr); });
    account->addWidget(new QLabel(tr("Account:"), content));
    account->addWidget(accountLabel, 1);
    account->addWidget(logInOut);
    layout->addLayout(account);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancelButton = new QPushButton(tr("Cancel"), content);
    keep(cancelButton, u"cancel"_s);
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(nullptr); });
    buttons->addWidget(cancelButton);
    auto *importButton = new QPushButton(tr("Import"), content);
    keep(importButton, u"importTweets"_s);
    importButton->setDefault(true);
    connect(importButton, &QPushButton::clicked, this, [this] { importTweets(nullptr); });
    buttons->addWidget(importButton);
    layout->addLayout(buttons);
    window->setContentView(content);
    setWindow(window);
}

// Runs the same path as a later call of setTwitterQuery(), so the first display and a new record
// follow the same rules.
void VKTTwitterImportWindowController::windowDidLoad()
{
    setTwitterQuery(m_query);
}

// Replaces what the sheet shows and the tokens it carries; m_query, and with it query(), stays as
// it was.
void VKTTwitterImportWindowController::setTwitterQuery(const VKTTwitterQuery &query)
{
    // Asks for the window first, since the controls used below exist only once it is loaded.
    this->window();
    auto *queryField = qobject_cast<QLineEdit *>(control(u"queryField"_s));
    // A null search text leaves the field as it is, whereas an empty but non-null one clears it.
    if (!query.query().isNull())
        queryField->setText(query.query());
    const QString &type = query.resultType();
    const QString radio = type == u"mixed" ? u"mixedResult"_s
        : type == u"recent"                ? u"recentResult"_s
        : type == u"popular"               ? u"popularResult"_s
                                           : QString();
    // An unknown result type gives an empty outlet name, for which control() answers null; the
    // radio button checked before then stays checked.
    if (auto *button = qobject_cast<QRadioButton *>(control(radio)))
        button->setChecked(true);
    qobject_cast<QLineEdit *>(control(u"maxTweetsField"_s))
        ->setText(QString::number(query.maxTweets()));
    for (const TwitterBox &entry : twitterBoxes) {
        QCheckBox *check = box(QString::fromLatin1(entry.outlet));
        // Keeps toggled from running the select methods halfway through the table, when later
        // boxes still show the previous record.
        const QSignalBlocker quiet(check);
        check->setChecked((query.*entry.get)());
    }
    // Brings the enabled states up to date once, now that all boxes are set. selectAuthors() also
    // covers the mentions rule, so selectMentions() needs no call of its own.
    selectAuthors();
    selectHashtags();
    m_oauthToken = query.oauthToken();
    m_oauthTokenSecret = query.oauthTokenSecret();
    auto *label = qobject_cast<QLabel *>(control(u"accountLabel"_s));
    auto *button = qobject_cast<QPushButton *>(control(u"logInOutButton"_s));
    if (!query.screenName().isEmpty()) {
        label->setText(query.screenName());
        button->setText(tr("Log out"));
    } else {
        label->clear();
        button->setText(tr("Log in"));
    }
}

// Reads the controls at the moment of the call, so edits count even though m_query does not have
// them. Each call returns an independent record.
VKTTwitterQuery VKTTwitterImportWindowController::twitterQuery() const
{
    // window() is not const because it may have to load the window; the cast lets this const
    // reader ask for it.
    const_cast<VKTTwitterImportWindowController *>(this)->window();
    VKTTwitterQuery query;
    query.setQuery(qobject_cast<QLineEdit *>(control(u"queryField"_s))->text());
    const auto on = [this](const char *outlet) {
        auto *button = qobject_cast<QRadioButton *>(control(QString::fromLatin1(outlet)));
        return button && button->isChecked();
    };
    // With no radio button checked the result type is a null string.
    query.setResultType(on("mixedResult")         ? u"mixed"_s
                            : on("recentResult")  ? u"recent"_s
                            : on("popularResult") ? u"popular"_s
                                                  : QString());
    // Text that does not parse as a number, an empty field included, gives 0.
    query.setMaxTweets(
        qobject_cast<QLineEdit *>(control(u"maxTweetsField"_s))->text().toLongLong());
    // Reads the check mark, not the enabled state: with Hashtags off, a ticked "Only queried
    // hashtags" box still sets its flag in the record.
    for (const TwitterBox &entry : twitterBoxes)
        (query.*entry.set)(box(QString::fromLatin1(entry.outlet))->isChecked());
    query.setOauthToken(m_oauthToken);
    query.setOauthTokenSecret(m_oauthTokenSecret);
    // The label is the only place the sheet keeps the screen name; for a record without an account
    // it is empty.
    query.setScreenName(qobject_cast<QLabel *>(control(u"accountLabel"_s))->text());
    return query;
}

// The handler is moved into the sheet helper and may be empty-handed only as that helper allows;
// the parent is checked first, before the sheet begins.
void VKTTwitterImportWindowController::showSheetForWindow(
    Platform::Window *parentWindow, std::function<void(int)> completionHandler)
{
    TAVREL_PARAMETER_ASSERT(parentWindow);
    VKTDataImportSheet::begin(*this, parentWindow, std::move(completionHandler));
}

void VKTTwitterImportWindowController::endWithCode(int code)
{
    VKTDataImportSheet::end(*this, code);
}

void VKTTwitterImportWindowController::importTweets(QObject *)
{
    endWithCode(1);
}

void VKTTwitterImportWindowController::cancel(QObject *)
{
    endWithCode(0);
}

// Starts from the controls rather than m_query, so search settings edited in the sheet are saved
// along with the removal of the account.
void VKTTwitterImportWindowController::resetTwitterAccess(QObject *)
{
    VKTTwitterQuery query = twitterQuery();
    query.setScreenName(QString());
    query.setOauthToken(QString());
    query.setOauthTokenSecret(QString());
    // Makes query() answer the record without credentials after the sheet has ended.
    m_query = query;
    // The member copies must go too, or a later twitterQuery() would put the old tokens back into
    // its record.
    m_oauthToken.clear();
    m_oauthTokenSecret.clear();
    // Saved before the sheet ends, so the stored settings are already changed when the ending is
    // handled.
    query.saveCredentials(m_state ? *m_state : VKTApplicationState::sharedInstance());
    endWithCode(0);
}

// Ends in selectMentions() because the author-mentions box depends on Authors as well. With
// Mentions ticked, ticking Authors enables both link boxes; clearing it disables both.
void VKTTwitterImportWindowController::selectAuthors(QObject *)
{
    const bool authors = box(u"codingsFromAuthors"_s)->isChecked();
    box(u"linksAuthorLocation"_s)->setEnabled(authors);
    selectMentions();
}

// Needs both boxes ticked, so it has to run after a change of either: directly for Mentions,
// through selectAuthors() for Authors.
void VKTTwitterImportWindowController::selectMentions(QObject *)
{
    box(u"linksAuthorMentions"_s)
        ->setEnabled(box(u"codingsFromAuthors"_s)->isChecked()
                     && box(u"codingsFromMentions"_s)->isChecked());
}

void VKTTwitterImportWindowController::selectHashtags(QObject *)
{
    box(u"codingsFromQueriedHashtagsOnly"_s)
        ->setEnabled(box(u"codingsFromHashtags"_s)->isChecked());
}
