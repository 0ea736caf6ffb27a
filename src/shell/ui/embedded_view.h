#pragma once
// What every view embedded in the main window shares: the background frame and the hooks the main
// window calls when it shows a view or closes; and the main window's panel that holds the views.

#include "foundation/ui/background_frame.h"

#include <QIcon>
#include <QStackedWidget>
#include <QWidget>

class QLabel;

namespace fw {

class TEmbeddedView : public QWidget {
    Q_OBJECT
public:
    explicit TEmbeddedView(const QString &name, QWidget *parent = nullptr);

    // The widget the main window embeds (the view itself).
    QWidget *EmbeddedFormLink() { return this; }
    TfrmBackground *Background() const { return FBackground; }

    // The name of the exam the view shows; a non-blank name goes into the window caption.
    virtual QString ExamName() const { return QString(); }
    // Runs before the view is embedded; hasExam is false when ExamName() is blank.
    virtual void BeforeShow(bool hasExam) { Q_UNUSED(hasExam); }
    // Runs when the main window closes, before the services stop.
    virtual void ClearView() {}

private:
    TfrmBackground *FBackground;
};

// A view not built yet: the background frame and its caption.
class TPlaceholderView : public TEmbeddedView {
    Q_OBJECT
public:
    TPlaceholderView(const QString &name, const QString &caption, const QIcon &picture, QWidget *parent = nullptr);
};

// The main window's panel that embeds one view at a time. Any view placed in it, of whatever class,
// has the main window repaint when it resizes.
class TEmbeddedFormPanel final : public QStackedWidget {
    Q_OBJECT
public:
    explicit TEmbeddedFormPanel(QWidget *parent = nullptr);

protected:
    void childEvent(QChildEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace fw
