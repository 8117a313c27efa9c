#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

/*!
    \brief The wrapping form of the text preview: the text wrapped at the field's width from its
    top, as many lines as fit, the last of them cut with an ellipsis when more text follows. Only
    the lines that show are laid out, so a long text costs what one screen of it does.

    \note Main thread only.
*/
class VKTWrappingTextPreviewField : public QWidget
{
    Q_OBJECT

public:
    explicit VKTWrappingTextPreviewField(QWidget *parent = nullptr);
    ~VKTWrappingTextPreviewField() override;

    QString stringValue() const { return m_string; }
    void setStringValue(const QString &string);

    // The lines as drawn at the present size, the last one elided when the text goes on.
    QStringList visibleLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_string;
};
