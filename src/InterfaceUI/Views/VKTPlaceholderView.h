#pragma once

#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/Foundation/EdgeInsets.h"
#include "Platform/Foundation/Rect.h"

#include <QPixmap>
#include <QString>

class QLabel;
class QProgressBar;

/*!
    \brief What an area shows while it has nothing to show: a faint image, a bold main text and a
    secondary text below it, or a small progress indicator in place of the image, all centred in
    the content rectangle (the bounds inside edgeInsets()).

    The owner sets plain properties; each setter applies its change to the subviews:
    - the main label is hidden exactly when string() is empty, the secondary label when
      secondaryString() is;
    - the progress indicator shows exactly when showProgress() is set;
    - the image view shows exactly when there is an image and no progress.

    Layout (unflipped, y upwards; each frame set only when it changes): the indicator and the
    image are centred (the indicator's origin rounded up, the image's down); the main label spans
    the content width, on the centre line (floor(cy − 9)) without indicator and image, else 22
    points below the indicator or the image; the secondary label 18 points below the main
    label's place, also when there is no main text. A change of progress() alone lays nothing out.

    \note Main thread only.
*/
class VKTPlaceholderView : public WZView
{
    Q_OBJECT

public:
    explicit VKTPlaceholderView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTPlaceholderView() override;

    QPixmap image() const { return m_image; }
    void setImage(const QPixmap &image);
    QString string() const { return m_string; }
    void setString(const QString &string);
    QString secondaryString() const { return m_secondaryString; }
    void setSecondaryString(const QString &string);
    bool progressIndeterminate() const { return m_progressIndeterminate; }
    void setProgressIndeterminate(bool indeterminate);
    // 0 to 100.
    double progress() const { return m_progress; }
    void setProgress(double progress);
    bool showProgress() const { return m_showProgress; }
    void setShowProgress(bool show);
    Platform::EdgeInsets edgeInsets() const { return m_edgeInsets; }
    void setEdgeInsets(const Platform::EdgeInsets &insets);

    QLabel *imageView() const { return m_imageView; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    QLabel *label() const { return m_label; }
    QLabel *secondaryLabel() const { return m_secondaryLabel; }

    // The frame of one of the four subviews in the view's (unflipped) coordinates.
    Platform::Rect frameOfSubview(const QWidget *subview) const;

    // Applies the visibility rules of the indicator and the image view.
    void updateView();
    // Lays the subviews out.
    void resizeSubviews();
    // How many layouts ran; a seam for tests of what changes lay out.
    int layoutCount() const { return m_layoutCount; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setSubviewFrame(QWidget *subview, const Platform::Rect &frame);
    static void setHiddenIfChanged(QWidget *subview, bool hidden);

    QPixmap m_image;
    QString m_string;
    QString m_secondaryString;
    bool m_progressIndeterminate = false;
    double m_progress = 0;
    bool m_showProgress = false;
    Platform::EdgeInsets m_edgeInsets;
    QLabel *m_imageView = nullptr; // the four subviews are children of the view
    QProgressBar *m_progressIndicator = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_secondaryLabel = nullptr;
    int m_layoutCount = 0;
};
