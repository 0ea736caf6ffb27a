/*
 * Builds the modal About dialog in its constructor. It shows a 96-pixel icon, the application
 * title with its version in a bold font four points larger, a text with the data folder path, and
 * an OK button wired to accept. Every widget is parented to the dialog, so they are freed along
 * with it.
 */
#include "shell/ui/about_form.h"

#include "shell/data_module.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace fw {

TfrmAbout::TfrmAbout(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于 ") + ApplicationTitle);
    auto *layout = new QVBoxLayout(this);
    auto *picture = new QLabel(this);
    picture->setPixmap(QIcon(QStringLiteral(":/shell/icons/I9.png")).pixmap(96, 96));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    auto *title = new QLabel(ApplicationTitle + QStringLiteral(" v8.0"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *text = new QLabel(QStringLiteral("Fenwick系列软件\n\n"
                                           "成绩统计、排名、试卷分析、测验报告、测验档案与局域网成绩查询。\n"
                                           "数据文件夹：") + AppFolder, this);
    text->setObjectName(QStringLiteral("lblInfo"));
    text->setAlignment(Qt::AlignCenter);
    // Mouse selection lets the user copy the data folder path shown in the text.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}

} // namespace fw
