// The user manual the build ships, opened by LibreOffice: every page is readable text, the example
// score sheet and the parts a teacher looks for are there, and nothing is left unfilled.

#include "office_check.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fw::test;

TEST(ManualInOffice, EveryPageReadsAndHoldsWhatTeachersLookFor)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "soffice is not installed (scripts/install-deps --test)";
    const QString manual = QStringLiteral(FW_MANUAL);
    ASSERT_TRUE(QFileInfo(manual).isFile()) << manual.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("pdf"));
    ASSERT_EQ(OfficeConvert({manual}, QStringLiteral("pdf"), out, dir.path()), QString());
    const QString pdf = out + QLatin1Char('/') + QFileInfo(manual).completeBaseName() + QStringLiteral(".pdf");

    const int pages = PdfPages(pdf);
    ASSERT_GE(pages, 3);
    QString all;
    for (int page = 1; page <= pages; ++page) {
        const QString text = PdfText(pdf, page).remove(QRegularExpression(QStringLiteral("\\s")));
        EXPECT_GE(text.size(), 300) << "page " << page;
        all += text;
    }
    // The example sheet's rows, the captions of the program, the web service's advice on Linux.
    for (const char *part : {"2026学年第一学期期中考试", "学号班级姓名性别语文~150数学~150英语~120", "20260021班李四女125101",
                             "数据编辑", "导入Excel数据", "导入CSV数据", "全部统计", "选择统计", "选择统计项目", "一键输出",
                             "输出Excel文件", "输出CSV文件", "测验管理", "保存测验", "备份数据库", "还原数据库",
                             "单元测验分析报告", "学期测验分析报告", "数据获取", "信度.难度.区分度", "选择主成分数",
                             "测验样本生成器", "统计用表", "随机数字表", "开始服务", "1024", "8080", "防火墙", "手机应用",
                             "打开使用手册", "使用手册.docx"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(part))) << part;
    // No field left for LibreOffice to fill, no picture that could go missing.
    EXPECT_FALSE(all.contains(QStringLiteral("Error"))) << all.toStdString();
    EXPECT_TRUE(PdfImages(pdf).empty());
}
