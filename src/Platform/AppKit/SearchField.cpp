#include "Platform/AppKit/SearchField.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace Platform {

namespace {

// A magnifier drawn in the palette's text colour: no theme icon is guaranteed on Linux.
QIcon searchFieldIcon(const QColor &color)
{
    QIcon theme = QIcon::fromTheme(QStringLiteral("edit-find"));
    if (!theme.isNull())
        return theme;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 3.0));
    painter.drawEllipse(QRectF(5, 5, 16, 16));
    painter.drawLine(QPointF(19, 19), QPointF(27, 27));
    return QIcon(pixmap);
}

} // namespace

QToolButton *SearchField::clearButtonOf(const QLineEdit &field)
{
    const auto *clearAction = field.findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction"));
    if (!clearAction)
        return nullptr;
    for (QToolButton *button : field.findChildren<QToolButton *>()) {
        if (button->defaultAction() == clearAction)
            return button;
    }
    return nullptr;
}

SearchField::SearchField(QWidget *parent)
    : QLineEdit(parent)
{
    m_searchIcon = addAction(searchFieldIcon(palette().color(QPalette::PlaceholderText)),
                             QLineEdit::LeadingPosition);
    setClearButtonEnabled(true);
    // The clear button's action: emptied text arrives as an edit, as typing would.
    // The line edit empties the field (as an edit) when its clear button is clicked; the
    // signal follows.
    if (QToolButton *clearButton = clearButtonOf(*this))
        connect(clearButton, &QToolButton::clicked, this, [this] { Q_EMIT searchCleared(); });
}

SearchField::~SearchField() = default;

void SearchField::clearSearch()
{
    if (text().isEmpty())
        return;
    clear();
    Q_EMIT textEdited(QString());
    Q_EMIT searchCleared();
}

void SearchField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier
        && !text().isEmpty()) {
        clearSearch();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace Platform
