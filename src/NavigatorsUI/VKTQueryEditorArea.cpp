#include "NavigatorsUI/VKTQueryEditorArea.h"

#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Query/VKTEphemeralQueryTerm+VKTView.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

VKTQueryEditorAreaDelegate::~VKTQueryEditorAreaDelegate() = default;

const Platform::ObjectClass &VKTQueryEditorArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTQueryEditorArea>(u"VKTQueryEditorArea"_s).build();
    return info;
}

VKTQueryEditorArea::VKTQueryEditorArea(QObject *parent)
    : VKTArea(QString(), parent)
{
    setMinSize(QSizeF(200, 60));
}

VKTQueryEditorArea::~VKTQueryEditorArea() = default;

void VKTQueryEditorArea::setManagedObjectContext(
    const std::shared_ptr<VKTManagedObjectContext> &context)
{
    m_context = context;
    reloadQueryTerm();
}

void VKTQueryEditorArea::setConcreteEntityFilters(
    const QList<VKTConcreteEntityFilterPointer> &filters)
{
    m_filters = filters;
}

void VKTQueryEditorArea::setQueryTerm(const VKTEphemeralQueryTermPointer &term)
{
    m_queryTerm = term;
    reloadQueryTerm();
}

void VKTQueryEditorArea::userDidChangeQueryTerm(const VKTEphemeralQueryTermPointer &term)
{
    setQueryTerm(term);
    if (m_delegate)
        m_delegate->queryEditorAreaDidChangeQueryTerm(this);
}

QStringList VKTQueryEditorArea::lines() const
{
    if (!m_queryTerm || !m_context)
        return { tr("No query") };
    QStringList shown;
    VKTEphemeralQueryTermView::enumerateStringsInContext(
        *m_queryTerm, m_context.get(), [&shown](const QString &sentence, quint64 depth) {
            shown.append(QString(qsizetype(std::min<quint64>(depth, 32)) * 4, u' ') + sentence);
        });
    return shown;
}

void VKTQueryEditorArea::reloadQueryTerm()
{
    if (m_text)
        m_text->setPlainText(lines().join(u'\n'));
}

void VKTQueryEditorArea::loadView()
{
    auto *root = new Platform::View();
    root->resize(300, 80);
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(4, 4, 4, 4);
    m_text = new QPlainTextEdit(root);
    m_text->setObjectName(u"QueryText"_s);
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_text);
    setView(root);
    reloadQueryTerm();
}
