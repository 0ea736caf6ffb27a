#include "foundation/ui/dialog_texts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTranslator>

namespace fw {

namespace {

struct TButtonText {
    int Button;   // QDialogButtonBox::StandardButton; QMessageBox uses the same values
    const char *Text;
};

const TButtonText kTexts[] = {
    {QDialogButtonBox::Ok, "确定"},       {QDialogButtonBox::Cancel, "取消"}, {QDialogButtonBox::Yes, "是"},
    {QDialogButtonBox::No, "否"},         {QDialogButtonBox::Close, "关闭"},  {QDialogButtonBox::Save, "保存"},
    {QDialogButtonBox::Open, "打开"},     {QDialogButtonBox::Apply, "应用"},  {QDialogButtonBox::Retry, "重试"},
    {QDialogButtonBox::Ignore, "忽略"},   {QDialogButtonBox::Abort, "中止"},  {QDialogButtonBox::YesToAll, "全部是"},
    {QDialogButtonBox::NoToAll, "全部否"}, {QDialogButtonBox::Discard, "不保存"},
};

template <typename Box, typename Standard>
void SetTexts(Box &box)
{
    for (const TButtonText &t : kTexts)
        if (QAbstractButton *b = box.button(Standard(t.Button)))
            b->setText(QString::fromUtf8(t.Text));
}

} // namespace

bool InstallQtTranslation()
{
    static QPointer<QCoreApplication> installedIn;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    if (installedIn == app)
        return true;
    auto *translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installedIn = app;
    return true;
}

void SetChineseButtons(QMessageBox &box)
{
    SetTexts<QMessageBox, QMessageBox::StandardButton>(box);
}

void SetChineseButtons(QDialogButtonBox &buttons)
{
    SetTexts<QDialogButtonBox, QDialogButtonBox::StandardButton>(buttons);
}

void SetChineseButtons(QInputDialog &dialog)
{
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
}

} // namespace fw
