/*
 * A frameless, always-on-top tool window for long runs, painted with a vertical gradient and a
 * frame, with a picture, a status line, a progress bar and an optional Cancel button at fixed
 * positions; the user cannot close it. TProgressDialog keeps the settings and passes each change
 * to the current window, if there is one. Show builds a fresh window from the settings and centres
 * it, and Hide destroys it and restores the settings noted at Show. Step runs the event loop at
 * most every 50 ms, so the window repaints and Cancel clicks arrive during a caller's loop.
 */
#include "shell/ui/progress_dialog.h"

#include "foundation/color.h"
#include "foundation/ui/color_convert.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace fw {

namespace {

constexpr int kMargin = 12;        // picture and bar from the left and the top
// With the margins on both sides this fixes the window width: 12 + 281 + 12 = 305.
constexpr int kBarWidth = 281;
constexpr int kBarHeight = 13;
constexpr int kIconSize = 32;
constexpr TColor kFrameColor = 0xE3C8C8;
constexpr TColor kWindowColor = 0xF3DED6;
constexpr int kEventInterval = 50; // ms between message-loop runs while stepping

} // namespace

TfrmProgress::TfrmProgress(const TSettings &settings, QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , lblStatus(new QLabel(this))
    , pbProgress(new QProgressBar(this))
    , btnCancel(new QPushButton(QStringLiteral("Cancel"), this))
    , FPicture(settings.Picture)
    , FShowCancel(settings.ShowCancel)
{
    setObjectName(QStringLiteral("frmProgress"));
    // The window is never deleted by closing it; TProgressDialog deletes it in ReleaseWindow.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(settings.Caption);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    QFont font;
    // Families are tried in order, so the later ones act as fallbacks when the first is not
    // installed.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    lblStatus->setFont(font);
    // Leaves the label without its own background, so the gradient painted by the window shows
    // behind the text.
    lblStatus->setAttribute(Qt::WA_TranslucentBackground);
    QPalette lp = lblStatus->palette();
    lp.setColor(QPalette::WindowText, ToQColor(0x800000)); // dark blue
    lblStatus->setPalette(lp);
    lblStatus->setText(settings.Text);

    pbProgress->setTextVisible(false);
    pbProgress->setFixedSize(kBarWidth, kBarHeight);
    pbProgress->setRange(settings.Minimum, settings.Maximum);
    pbProgress->setValue(settings.Position);

    // The button stays hidden unless ShowCancel is set, and DoLayout then leaves no room for it.
    btnCancel->setVisible(FShowCancel);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmProgress::Cancel);

    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(kWindowColor));
    setPalette(p);
    DoLayout();
}

// Sizes the window from its parts and runs only from the constructor. Example with a picture and
// no Cancel: the picture sits at 12,12 in 32×32; the label goes at x 43 + 1 + 10 = 54, y 22, width
// 305 − 54 − 12 = 239; the bar sits at y 52; the window is 305 × (52 + 13 + 16) = 305 × 81.
void TfrmProgress::DoLayout()
{
    int top = kMargin;
    int width = kMargin + kBarWidth + kMargin;
    if (!FPicture.isNull()) {
        FPictureRect = QRect(kMargin, kMargin, kIconSize, kIconSize);
        top = FPictureRect.top() + FPictureRect.height() + 8;
        width = std::max(width, FPictureRect.width() + 2 * FPictureRect.left());
    } else {
        FPictureRect = QRect();
    }
    if (!lblStatus->text().isEmpty()) {
        const int left = FPicture.isNull() ? kMargin : FPictureRect.right() + 1 + 10;
        const int labelTop = (FPicture.isNull() ? kMargin : FPictureRect.top()) + 10;
        lblStatus->setGeometry(left, labelTop, width - left - kMargin, 16);
        lblStatus->setVisible(true);
    } else {
        lblStatus->setVisible(false);
    }
    pbProgress->move(kMargin, top);
    top = pbProgress->y() + pbProgress->height() + 16;
    if (FShowCancel) {
        btnCancel->adjustSize();
        btnCancel->move((width - btnCancel->width()) / 2, top);
        top = btnCancel->y() + btnCancel->height() + 16;
    }
    setFixedSize(width, top);
}

void TfrmProgress::SetRange(int minimum, int maximum)
{
    pbProgress->setRange(minimum, maximum);
    // repaint() draws at once rather than waiting for the event loop, which runs only now and then
    // during a long run.
    repaint();
}

void TfrmProgress::SetPosition(int position)
{
    pbProgress->setValue(position);
    pbProgress->repaint();
}

void TfrmProgress::SetText(const QString &text)
{
    lblStatus->setText(text);
    lblStatus->repaint();
}

void TfrmProgress::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Each inner row gets its own colour; the lightness is 147 + y, capped at 240, so from row 93
    // down every row is the same.
    for (int y = 1; y <= height() - 2; ++y) {
        p.setPen(ToQColor(HSLToColor(143, 134, std::min(240, 147 + y))));
        p.drawLine(1, y, width() - 2, y);
    }
    p.setPen(ToQColor(kFrameColor));
    p.drawRect(0, 0, width() - 1, height() - 1);
    if (!FPicture.isNull())
        FPicture.paint(&p, FPictureRect);
}

void TfrmProgress::keyPressEvent(QKeyEvent *event)
{
    // Alt+F4 counts as Cancel only when the button is shown; it is accepted either way, so the
    // default handling never closes the window.
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        if (FShowCancel)
            Cancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// FClosing is set only by CloseWindow, so any other close request is ignored.
void TfrmProgress::closeEvent(QCloseEvent *event)
{
    // Only the program (or the Cancel button) closes the window.
    if (FClosing)
        event->accept();
    else
        event->ignore();
}

// The signal lets TProgressDialog record the cancel before this window closes and is later
// deleted.
void TfrmProgress::Cancel()
{
    FCancelled = true;
    emit CancelRequested();
    CloseWindow();
}

void TfrmProgress::CloseWindow()
{
    FClosing = true;
    close();
}

TProgressDialog::TProgressDialog(QWidget *owner)
    : QObject(owner)
    , FOwner(owner)
{
    setObjectName(QStringLiteral("ProgressDialog"));
    // Noted settings start as the defaults, so a Hide with no Show before it leaves the defaults
    // in place.
    FNoted = FSettings;
    FSinceEvents.start();
}

TProgressDialog::~TProgressDialog() { ReleaseWindow(); }

void TProgressDialog::ReleaseWindow()
{
    // FWindow becomes null if the window was already destroyed elsewhere. CloseWindow comes first
    // so that the close is accepted before the delete.
    if (FWindow) {
        FWindow->CloseWindow();
        delete FWindow.data();
    }
}

void TProgressDialog::SetMinimum(int value)
{
    FSettings.Minimum = value;
    if (FWindow)
        FWindow->SetRange(FSettings.Minimum, FSettings.Maximum);
}

void TProgressDialog::SetMaximumValue(int value)
{
    FSettings.Maximum = value;
    if (FWindow)
        FWindow->SetRange(FSettings.Minimum, FSettings.Maximum);
}

void TProgressDialog::SetPositionValue(int value)
{
    FSettings.Position = value;
    if (FWindow)
        FWindow->SetPosition(value);
}

void TProgressDialog::SetText(const QString &text)
{
    FSettings.Text = text;
    if (FWindow)
        FWindow->SetText(text);
}

void TProgressDialog::Show()
{
    ReleaseWindow();
    FCancelled = false;
    FNoted = FSettings;
    FWindow = new TfrmProgress(FSettings, FOwner);
    // Copies the cancel into the dialog, so Cancelled still answers after the window is released.
    connect(FWindow, &TfrmProgress::CancelRequested, this, [this] { FCancelled = true; });
    QWidget *anchor = FOwner ? FOwner->window() : nullptr;
    // The window is centred on the owner's top-level frame when it is visible, else on the primary
    // screen's free area; with neither it keeps its default position.
    const QRect area = anchor && anchor->isVisible() ? anchor->frameGeometry()
                       : (QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect());
    if (area.isValid())
        FWindow->move(area.center() - QPoint(FWindow->width() / 2, FWindow->height() / 2));
    FWindow->show();
    // Restarting here keeps the first Step from running the event loop at once.
    FSinceEvents.restart();
}

void TProgressDialog::Hide()
{
    ReleaseWindow();
    QCoreApplication::processEvents();
    // Rolls back every change made after Show. Example: after Start("x", 10) and ten Steps,
    // Position is 10; Hide sets it back to 0.
    FSettings = FNoted;
}

void TProgressDialog::Start(const QString &caption, int maximum)
{
    // The settings are filled in before Show, so the new window is built with them and FNoted
    // records them.
    FSettings.Minimum = 0;
    FSettings.Maximum = maximum;
    FSettings.Position = 0;
    FSettings.Text = caption;
    Show();
    // Lets the new window paint before the caller's loop starts.
    QCoreApplication::processEvents();
}

void TProgressDialog::Step(int by)
{
    SetPositionValue(FSettings.Position + by);
    // Example: 1000 steps taking 200 ms run the event loop about four times instead of 1000.
    if (FSinceEvents.elapsed() >= kEventInterval) {
        QCoreApplication::processEvents();
        FSinceEvents.restart();
    }
}

void TProgressDialog::SetPosition(int position) { SetPositionValue(position); }

bool TProgressDialog::Cancelled() const { return FCancelled; }

} // namespace fw
