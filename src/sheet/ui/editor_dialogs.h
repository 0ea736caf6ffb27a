#pragma once
// How the table editor asks the user: plain message boxes, file choosers and its small number and
// margin dialogs. Tests hand the editor a scripted subclass.

#include "foundation/color.h"

#include <QDialog>
#include <QMessageBox>
#include <QString>

#include <optional>

class QSpinBox;

namespace fw {

struct TPrintMargins {
    int Top = 0, Bottom = 0, Left = 0, Right = 0;
};

// The largest counts the number dialog accepts (what a modern spreadsheet holds).
inline constexpr int MaxEditorRows = 1048576;
inline constexpr int MaxEditorColumns = 16384;

class TEditorDialogs {
public:
    virtual ~TEditorDialogs() = default;

    virtual QMessageBox::StandardButton Question(QWidget *parent, const QString &title, const QString &text,
                                                 QMessageBox::StandardButtons buttons);
    virtual void Error(QWidget *parent, const QString &text);
    virtual QString OpenFileName(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &filter);
    virtual QString SaveFileName(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &filter, const QString &defaultSuffix);
    // The number dialog: an integer from 0 to maximum, or nothing when cancelled.
    virtual std::optional<int> AskNumber(QWidget *parent, const QString &title, const QString &prompt, int value,
                                         int maximum);
    virtual std::optional<QString> AskText(QWidget *parent, const QString &title, const QString &prompt,
                                           const QString &value);
    // A colour, or clNone for the automatic one ("默认"); nothing when cancelled.
    virtual std::optional<TColor> AskColor(QWidget *parent, const QString &title, TColor value, bool automatic);
    virtual std::optional<TPrintMargins> AskMargins(QWidget *parent, const TPrintMargins &margins);
};

// The small number dialog: title, prompt, an integer box; the value counts only on "确定".
class TNumberDialog final : public QDialog {
    Q_OBJECT
public:
    TNumberDialog(QWidget *parent, const QString &title, const QString &prompt, int value, int maximum);
    int Value() const;
    QSpinBox *Edit() const { return m_edit; }

private:
    QSpinBox *m_edit;
};

// The margins dialog "页边距": four boxes from 0 to 100.
class TMarginDialog final : public QDialog {
    Q_OBJECT
public:
    TMarginDialog(QWidget *parent, const TPrintMargins &margins);
    TPrintMargins Margins() const;

private:
    QSpinBox *m_top, *m_bottom, *m_left, *m_right;
};

} // namespace fw
