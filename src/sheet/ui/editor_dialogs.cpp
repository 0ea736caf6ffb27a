/*
 * Shows the table editor's prompts as modal Qt dialogs built on the stack: message boxes, file
 * choosers, a text box, a colour menu and picker, and two small dialogs of its own for a number
 * and for print margins. AskNumber, AskText and AskMargins run exec and return std::nullopt unless
 * the dialog was accepted, so a value is only read from an accepted dialog. The number and margin
 * dialogs are built in one order: StyleSmallDialog first, then the layout with OkCancel's buttons,
 * and CentreOn last, since it measures and freezes the finished layout.
 */
#include "sheet/ui/editor_dialogs.h"

#include "foundation/ui/dialog_texts.h"

#include <QColorDialog>
#include <QCursor>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMenu>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace fw {

namespace {

// Window background that StyleSmallDialog gives to both small dialogs.
const QColor EditorBack = QColor::fromRgb(0xE4, 0xEA, 0xF8);   // $F8EAE4

// Gives a small dialog its title, a fixed-size frame with only the system menu and close button,
// the editor background filled in, and the parent's font; with a null parent the dialog keeps its
// own font.
void StyleSmallDialog(QDialog *d, QWidget *parent, const QString &title)
{
    d->setWindowTitle(title);
    d->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint
                      | Qt::WindowCloseButtonHint);
    QPalette p = d->palette();
    p.setColor(QPalette::Window, EditorBack);
    d->setPalette(p);
    d->setAutoFillBackground(true);
    if (parent)
        d->setFont(parent->font());
}

// The buttons are children of d, so the dialog's layout and lifetime take them over; accept and
// reject end exec with Accepted or Rejected, which the callers test.
QDialogButtonBox *OkCancel(QDialog *d)
{
    auto *buttons = new QDialogButtonBox(d);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnOK"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return buttons;
}

// Must run after the layout is filled: the size is measured, widened by WidenToTitle, then frozen,
// and only then centred. Example: a parent frame of 800x600 at (100,100) has centre (499,399), so
// a 200x100 dialog moves to (399,349). Without a parent the position is left to Qt.
void CentreOn(QDialog *d, QWidget *parent)
{
    d->adjustSize();
    WidenToTitle(*d);
    d->setFixedSize(d->size());
    if (parent) {
        const QRect pr = parent->frameGeometry();
        d->move(pr.center() - QPoint(d->width() / 2, d->height() / 2));
    }
}

} // namespace

QMessageBox::StandardButton TEditorDialogs::Question(QWidget *parent, const QString &title, const QString &text,
                                                     QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::Question, title, text, buttons, parent);
    SetChineseButtons(box);
    return QMessageBox::StandardButton(box.exec());
}

void TEditorDialogs::Error(QWidget *parent, const QString &text)
{
    // Always a critical box with the fixed editor title and a single Ok button.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("表格编辑器"), text, QMessageBox::Ok, parent);
    SetChineseButtons(box);
    box.exec();
}

QString TEditorDialogs::OpenFileName(QWidget *parent, const QString &title, const QString &folder,
                                     const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString TEditorDialogs::SaveFileName(QWidget *parent, const QString &title, const QString &folder,
                                     const QString &filter, const QString &defaultSuffix)
{
    QFileDialog d(parent, title, folder, filter);
    d.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix is added only when the typed name has none, so "report" with "xlsx" becomes
    // "report.xlsx".
    d.setDefaultSuffix(defaultSuffix);
    // Clearing DontConfirmOverwrite keeps Qt's prompt before an existing file is replaced.
    d.setOption(QFileDialog::DontConfirmOverwrite, false);
    // Cancel, or an accept with no file, gives an empty string, which the callers treat as
    // cancelled.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().constFirst();
}

std::optional<int> TEditorDialogs::AskNumber(QWidget *parent, const QString &title, const QString &prompt,
                                             int value, int maximum)
{
    TNumberDialog d(parent, title, prompt, value, maximum);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    // The spin box has already held the value to 0..maximum.
    return d.Value();
}

std::optional<QString> TEditorDialogs::AskText(QWidget *parent, const QString &title, const QString &prompt,
                                               const QString &value)
{
    QInputDialog d(parent);
    d.setWindowTitle(title);
    d.setLabelText(prompt);
    d.setTextValue(value);
    SetChineseButtons(d);
    // Runs after the title and label are set, so it measures them.
    WidenToTitle(d);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.textValue();
}

std::optional<TColor> TEditorDialogs::AskColor(QWidget *parent, const QString &title, TColor value, bool automatic)
{
    // With automatic, a popup menu at the mouse comes first: its first entry returns clNone
    // without opening the picker, its second goes on to the picker, and dismissing the menu
    // (chosen is null) returns nothing.
    if (automatic) {
        QMenu menu(parent);
        QAction *autoColor = menu.addAction(QStringLiteral("默认"));
        QAction *other = menu.addAction(QStringLiteral("其他颜色..."));
        QAction *chosen = menu.exec(QCursor::pos());
        if (chosen == autoColor)
            return clNone;
        if (chosen != other)
            return std::nullopt;
    }
    // clNone has no RGB value to show, so the picker then starts at white.
    const QColor c = QColorDialog::getColor(value == clNone ? QColor(Qt::white) : QColor::fromRgb(ColorToRgb(value)),
                                            parent, title);
    // getColor gives an invalid colour when the picker is cancelled.
    if (!c.isValid())
        return std::nullopt;
    return MakeColor(c.red(), c.green(), c.blue());
}

std::optional<TPrintMargins> TEditorDialogs::AskMargins(QWidget *parent, const TPrintMargins &margins)
{
    TMarginDialog d(parent, margins);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.Margins();
}

TNumberDialog::TNumberDialog(QWidget *parent, const QString &title, const QString &prompt, int value, int maximum)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("NumberPanel"));
    StyleSmallDialog(this, parent, title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *label = new QLabel(prompt, this);
    label->setObjectName(QStringLiteral("NumberLabel"));
    m_edit = new QSpinBox(this);
    m_edit->setObjectName(QStringLiteral("NumberEdit"));
    // qMax keeps the range valid for a negative maximum (range 0..0); setValue then clamps value
    // into the range, e.g. 20 with maximum 10 shows 10.
    m_edit->setRange(0, qMax(0, maximum));
    m_edit->setValue(value);
    // Selecting the text lets the first typed digit replace the shown number.
    m_edit->selectAll();
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(OkCancel(this));
    CentreOn(this, parent);
}

int TNumberDialog::Value() const { return m_edit->value(); }

TMarginDialog::TMarginDialog(QWidget *parent, const TPrintMargins &margins) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintMarginPanel"));
    StyleSmallDialog(this, parent, QStringLiteral("页边距"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *grid = new QGridLayout;
    // Each call puts its label in grid column col*2 and its spin box in col*2+1, so two label and
    // box pairs share a row: top and bottom on row 0, left and right on row 1.
    auto box = [&](const char *name, const QString &caption, int value, int row, int col) {
        auto *edit = new QSpinBox(this);
        edit->setObjectName(QLatin1String(name));
        edit->setRange(0, 100);
        // Stored margins outside the box range are clamped, e.g. 150 shows as 100 and -3 as 0.
        edit->setValue(qBound(0, value, 100));
        grid->addWidget(new QLabel(caption, this), row, col * 2);
        grid->addWidget(edit, row, col * 2 + 1);
        return edit;
    };
    m_top = box("txtTop", QStringLiteral("上"), margins.Top, 0, 0);
    m_bottom = box("txtBottom", QStringLiteral("下"), margins.Bottom, 0, 1);
    m_left = box("txtLeft", QStringLiteral("左"), margins.Left, 1, 0);
    m_right = box("txtRight", QStringLiteral("右"), margins.Right, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(OkCancel(this));
    CentreOn(this, parent);
}

TPrintMargins TMarginDialog::Margins() const
{
    // The braced values follow the field order of TPrintMargins: Top, Bottom, Left, Right.
    return {m_top->value(), m_bottom->value(), m_left->value(), m_right->value()};
}

} // namespace fw
