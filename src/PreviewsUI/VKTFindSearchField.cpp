#include "PreviewsUI/VKTFindSearchField.h"

#include "PreviewsUI/VKTFindSearchFieldCell.h"

#include <QEvent>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;

VKTFindSearchField::VKTFindSearchField(QWidget *parent)
    : VKTNonAnimatedSearchField(parent)
    , m_cell(std::make_unique<VKTFindSearchFieldCell>())
{
    auto *status = new QLabel(this);
    status->setObjectName(u"findStatusLabel"_s);
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    status->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = status->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Disabled, QPalette::Text));
    status->setPalette(palette);
    status->hide();
    m_statusTextField = status;
    m_cell->setStatusFont(status->font());
    // The clear button comes and goes with the text and is placed by the field itself.
    if (QToolButton *clear = Platform::SearchField::clearButtonOf(*this))
        clear->installEventFilter(this);
}

VKTFindSearchField::~VKTFindSearchField()
{
    if (QToolButton *clear = Platform::SearchField::clearButtonOf(*this))
        clear->removeEventFilter(this);
}

QLabel *VKTFindSearchField::statusTextField() const
{
    return m_statusTextField;
}

QString VKTFindSearchField::statusString() const
{
    return m_cell->statusString();
}

void VKTFindSearchField::setStatusString(const QString &string)
{
    if (string == m_cell->statusString())
        return;
    m_cell->setStatusString(string);
    m_statusTextField->setText(string);
    m_statusTextField->setVisible(!string.isEmpty());
    layoutStatus();
}

QRect VKTFindSearchField::textRect() const
{
    // The text margins hold the status: the text area without them, less the frame, ends 4
    // points before the field's edge or 2 before the clear button.
    const QRect field = rect();
    int right = field.right() - 4;
    if (QToolButton *clear = Platform::SearchField::clearButtonOf(*this);
        clear && clear->isVisibleTo(this))
        right = std::min(right, clear->geometry().left() - 2);
    return QRect(QPoint(field.left() + 2, field.top()), QPoint(right, field.bottom()));
}

void VKTFindSearchField::layoutStatus()
{
    m_cell->setStatusFont(m_statusTextField->font());
    const QRect text = textRect();
    const int cut = text.right() - m_cell->searchTextRectForBounds(text).right();
    QMargins margins = textMargins();
    margins.setRight(cut);
    setTextMargins(margins);
    m_statusTextField->setGeometry(
        m_cell->statusString().isEmpty() ? QRect() : m_cell->statusRectForBounds(text));
}

bool VKTFindSearchField::event(QEvent *event)
{
    const bool result = VKTNonAnimatedSearchField::event(event);
    if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
        layoutStatus();
    return result;
}

bool VKTFindSearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Platform::SearchField::clearButtonOf(*this)) {
        const auto type = event->type();
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move)
            layoutStatus();
    }
    return VKTNonAnimatedSearchField::eventFilter(watched, event);
}
