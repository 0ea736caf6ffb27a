#include "shell/ui/msg_dialog.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace fw {

TMsgDialog::TMsgDialog(QWidget *owner)
    : QObject(owner)
    , FOwner(owner)
{
    setObjectName(QStringLiteral("msgDialog"));
}

TMsgResult TMsgDialog::Show(TMsgKind kind, const QString &text, TMsgButtons buttons)
{
    QMessageBox box(FOwner ? FOwner->window() : nullptr);
    box.setObjectName(QStringLiteral("msgDialogBox"));
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (kind) {
    case TMsgKind::Warning: box.setIcon(QMessageBox::Warning); box.setWindowTitle(QStringLiteral("警告")); break;
    case TMsgKind::Error: box.setIcon(QMessageBox::Critical); box.setWindowTitle(QStringLiteral("错误")); break;
    case TMsgKind::Information: box.setIcon(QMessageBox::Information); box.setWindowTitle(QStringLiteral("信息")); break;
    case TMsgKind::Confirmation: box.setIcon(QMessageBox::Question); box.setWindowTitle(QStringLiteral("确认")); break;
    }
    struct TButton { QMessageBox::StandardButton id; const char *text; TMsgResult result; };
    static const TButton ok[] = {{QMessageBox::Ok, "确定", TMsgResult::OK}};
    static const TButton yesNo[] = {{QMessageBox::Yes, "是", TMsgResult::Yes}, {QMessageBox::No, "否", TMsgResult::No}};
    static const TButton okCancel[] = {{QMessageBox::Ok, "确定", TMsgResult::OK}, {QMessageBox::Cancel, "取消", TMsgResult::Cancel}};
    const TButton *first = ok;
    int count = 1;
    if (buttons == TMsgButtons::YesNo) { first = yesNo; count = 2; }
    if (buttons == TMsgButtons::OKCancel) { first = okCancel; count = 2; }
    for (int i = 0; i < count; ++i)
        box.addButton(first[i].id)->setText(QString::fromUtf8(first[i].text));
    box.setDefaultButton(first[0].id);
    const int answer = box.exec();
    for (int i = 0; i < count; ++i)
        if (answer == first[i].id)
            return first[i].result;
    // Closed without a button: the negative answer.
    return count == 1 ? TMsgResult::OK : first[1].result;
}

TInputDialog::TInputDialog(QWidget *owner)
    : QObject(owner)
    , FOwner(owner)
{
    setObjectName(QStringLiteral("InputDialog"));
}

bool TInputDialog::InputQuery(const QString &title, const QString &prompt, QString &value)
{
    QInputDialog dialog(FOwner ? FOwner->window() : nullptr);
    dialog.setObjectName(QStringLiteral("InputDialogBox"));
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

} // namespace fw
