#include "foundation/ui/dialog_texts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTranslator>

#include <algorithm>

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

int TitleBarWidth(const QString &title)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    // Window managers draw the title in a face of about this size; the larger of the two counts.
    font.setPointSizeF(std::max(font.pointSizeF(), 9.0));
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // The icon before the title and three buttons after it, each about a bar's height square.
    return QFontMetrics(font).horizontalAdvance(title) + 5 * std::max(bar, 20);
}

void WidenToTitle(QWidget &window)
{
    // Resized rather than given a minimum: a dialog's layout sets its minimum from the contents.
    const QSize hint = window.sizeHint();
    const int width = TitleBarWidth(window.windowTitle());
    if (hint.width() < width)
        window.resize(width, hint.height());
}

} // namespace fw
