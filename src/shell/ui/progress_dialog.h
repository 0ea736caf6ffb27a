#pragma once
// The progress window of long runs: borderless, a picture, a status line and a 281 x 13 bar.
// TProgressDialog is what callers hold (it keeps the settings); each Show makes a fresh TfrmProgress.

#include "foundation/prompt.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace fw {

class TfrmProgress : public QWidget {
    Q_OBJECT
public:
    struct TSettings {
        int Minimum = 0;
        int Maximum = 100;
        int Position = 0;
        QString Text;
        QString Caption;
        QIcon Picture;
        bool ShowCancel = false;
    };

    explicit TfrmProgress(const TSettings &settings, QWidget *owner = nullptr);

    void SetRange(int minimum, int maximum);
    void SetPosition(int position);
    void SetText(const QString &text);
    bool Cancelled() const { return FCancelled; }
    // Closes the window from the program (the user cannot close it).
    void CloseWindow();

signals:
    void CancelRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Cancel();
    void DoLayout();

    QLabel *lblStatus;
    QProgressBar *pbProgress;
    QPushButton *btnCancel;
    QIcon FPicture;
    QRect FPictureRect;
    bool FShowCancel = false;
    bool FCancelled = false;
    bool FClosing = false;
};

class TProgressDialog : public QObject, public IProgress {
    Q_OBJECT
public:
    explicit TProgressDialog(QWidget *owner = nullptr);
    ~TProgressDialog() override;

    int Minimum() const { return FSettings.Minimum; }
    int Maximum() const { return FSettings.Maximum; }
    int Position() const { return FSettings.Position; }
    QString Text() const { return FSettings.Text; }
    void SetMinimum(int value);
    void SetMaximumValue(int value);
    void SetPositionValue(int value);
    void SetText(const QString &text);
    void SetPicture(const QIcon &picture) { FSettings.Picture = picture; }
    void SetShowCancel(bool show) { FSettings.ShowCancel = show; }

    // A fresh window (an earlier one is released), shown modeless, centred on the owner.
    void Show();
    // Closes the window, lets pending events run once, and takes back the settings noted at Show.
    void Hide();
    TfrmProgress *Window() const { return FWindow; }

    // IProgress
    void Start(const QString &caption, int maximum) override;
    void SetCaption(const QString &caption) override { SetText(caption); }
    void SetMaximum(int maximum) override { SetMaximumValue(maximum); }
    void Step(int by = 1) override;
    void SetPosition(int position) override;
    bool Cancelled() const override;
    void Finish() override { Hide(); }

private:
    void ReleaseWindow();

    QWidget *FOwner;
    TfrmProgress::TSettings FSettings;
    TfrmProgress::TSettings FNoted;
    QPointer<TfrmProgress> FWindow;
    QElapsedTimer FSinceEvents;
    bool FCancelled = false;
};

} // namespace fw
