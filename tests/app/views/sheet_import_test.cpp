// Damaged workbooks and a killed reader through the table editor's Excel import in the program's
// window: a message, the sheet as it was, and the program going on to sound workbooks.

#include "program_fixture.h"
#include "sheet/ui/table_editor.h"
#include "sheet/child_processes.h"
#include "sheet/xls_file.h"
#include "zip_parts.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace fw;

namespace {

// A workbook whose one cell, A1, holds text as written into the worksheet's XML.
test::TParts TextWorkbook(const QByteArray &text)
{
    const QByteArray rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    return {{"[Content_Types].xml", R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
            {"_rels/.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type=")" +
                                rels + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
            {"xl/workbook.xml", R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r=")" + rels +
                                    R"("><sheets><sheet name="成绩" sheetId="1" r:id="r1"/></sheets></workbook>)"},
            {"xl/_rels/workbook.xml.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type=")" +
                                               rels + R"(/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)"},
            {"xl/worksheets/sheet1.xml", R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>)" +
                                             text + "</t></is></c></row></sheetData></worksheet>"}};
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QPushButton *AcceptButton(QWidget *dialog)
{
    for (auto *box : dialog->findChildren<QDialogButtonBox *>())
        for (QAbstractButton *b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                return qobject_cast<QPushButton *>(b);
    return nullptr;
}

// Runs f on the editor once it is done with its command in progress (a step may come to it while
// an import still winds up).
void WhenIdle(TXLSheetDesigner *editor, const std::function<void(TXLSheetDesigner *)> &f)
{
    if (editor->Busy())
        QTimer::singleShot(10, editor, [editor, f] { WhenIdle(editor, f); });
    else
        f(editor);
}

class SheetImport : public test::ProgramWindow {};

TEST_F(SheetImport, DamagedWorkbooksAreReportedAndLeaveTheSheet)
{
    PasteSheet(QStringLiteral("期中考试\n学号\t姓名\t语文~100\n1\t张三\t90\n"));
    ASSERT_EQ(View->Sheet().DisplayText(1, 2), QStringLiteral("张三"));

    QTemporaryDir dir;
    struct Case {
        QString file;
        QString message;   // a part of what the box says
    };
    std::vector<Case> cases;
    int n = 0;
    for (const char *text : {"a&amp;;&;b", "&", "&#;", "&#x;", "&#99999999;", "&unknown;"}) {
        const QString file = dir.filePath(QStringLiteral("entity%1.xlsx").arg(n++));
        test::WriteZip(file, TextWorkbook(text));
        cases.push_back({file, QStringLiteral("不是有效的字符引用")});
    }
    const QString data = QStringLiteral(FW_SOURCE_DIR "/tests/sheet/data/");
    for (const char *name : {"damaged-segv.xls", "damaged.xls"})
        cases.push_back({data + QLatin1String(name), QStringLiteral("已损坏或不是有效的 Excel 97-2003 工作簿")});
    WriteFile(dir.filePath(QStringLiteral("truncated.xls")), ReadFile(data + QStringLiteral("scores.xls")).left(1500));
    cases.push_back({dir.filePath(QStringLiteral("truncated.xls")), QStringLiteral("已损坏或不是有效的 Excel 97-2003 工作簿")});
    WriteFile(dir.filePath(QStringLiteral("empty.xls")), {});
    cases.push_back({dir.filePath(QStringLiteral("empty.xls")), QStringLiteral("不是 Excel 工作簿")});
    // Worksheets that say they are wider or longer than an .xls worksheet can be.
    std::vector<test::TXlsCell> lastColumn;
    for (quint16 r = 0; r < 305; ++r)
        lastColumn.push_back({r, 16383, QStringLiteral("x"), 0});
    WriteFile(dir.filePath(QStringLiteral("wide.xls")), test::XlsWorkbook(lastColumn, 305, 16384));
    WriteFile(dir.filePath(QStringLiteral("long.xls")), test::XlsWorkbook({{0, 0, QStringLiteral("x"), 0}}, 70000, 1));
    for (const char *name : {"wide.xls", "long.xls"})
        cases.push_back({dir.filePath(QLatin1String(name)), QStringLiteral("超出了 Excel 97-2003 工作簿（.xls）所能容纳的范围（至多 65536 行、256 列）")});
    // A reader killed in the middle of its read: a FIFO, kept open here at both ends, gives the
    // import its first bytes (again whenever someone took them), then holds the reader of that file
    // until it is killed. That says nothing against the file.
    // It sits in a folder of its own and goes once its reader is killed, so that no file dialog
    // lists it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("held")));
    const QString held = dir.filePath(QStringLiteral("held/held.xls"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(held).constData(), 0600), 0);
    cases.push_back({held, QStringLiteral("辅助程序被系统或其他程序终止，没有读完：文件不一定损坏")});
    std::atomic<bool> done = false;
    std::thread killer([&held, &done] {
        const int fd = ::open(QFile::encodeName(held).constData(), O_RDWR | O_NONBLOCK);
        for (pid_t reader = 0; fd >= 0 && !done && !reader; QThread::msleep(5)) {
            int queued = 0;
            if (::ioctl(fd, FIONREAD, &queued) == 0 && queued == 0 && ::write(fd, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 8)
                break;
            if ((reader = test::FindChildNamed("fenwick-xls", QFile::encodeName(QFileInfo(held).absoluteFilePath())))) {
                ::kill(reader, SIGKILL);
                QFile::remove(held);
            }
        }
        if (fd >= 0)
            ::close(fd);
    });
    // A sound workbook whose DIMENSIONS record is a row and a column short of its cells.
    const QString shortDimensions = dir.filePath(QStringLiteral("short.xls"));
    WriteFile(shortDimensions, test::XlsWorkbook({{0, 0, QStringLiteral("学号"), 0}, {0, 1, QStringLiteral("姓名"), 0},
                                                  {1, 0, {}, 20120101}, {1, 1, QStringLiteral("李四"), 0}},
                                                 1, 1));

    // Each file through "导入 Excel 数据" and its file dialog; the box is read and closed; after the
    // last, a good workbook imports.
    QStringList messages;
    std::vector<TSheet> sheets;   // the editor's sheet after each box
    test::TModalScript script;
    const auto isEditor = [](QWidget *w) { return qobject_cast<TXLSheetDesigner *>(w) != nullptr; };
    const auto import = [](TXLSheetDesigner *editor) { editor->Action(QStringLiteral("AFLoadExcelData"))->trigger(); };
    const auto choose = [](const QString &file) {
        return [file](QFileDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(file);
            AcceptButton(dialog)->click();
        };
    };
    TSheet opened;   // as the editor got it
    script.Then(isEditor, [&, import](QWidget *w) {
        WhenIdle(qobject_cast<TXLSheetDesigner *>(w), [&, import](TXLSheetDesigner *editor) {
            opened = *editor->Sheet();
            import(editor);
        });
    });
    for (const Case &c : cases) {
        if (c.file == held) {
            // The dialog offers no FIFO: its name is typed and the choice taken as the dialog's own.
            script.Then<QFileDialog>([&held](QFileDialog *dialog) {
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(held);
                dialog->QDialog::done(QDialog::Accepted);
            });
        } else {
            script.Then<QFileDialog>(choose(c.file));
        }
        script.Then<QMessageBox>([&](QMessageBox *box) {
            messages << box->text();
            box->button(QMessageBox::Ok)->click();
        });
        script.Then(isEditor, [&, import](QWidget *w) {
            WhenIdle(qobject_cast<TXLSheetDesigner *>(w), [&, import](TXLSheetDesigner *editor) {
                sheets.push_back(*editor->Sheet());
                import(editor);
            });
        }, true);
    }
    script.Then<QFileDialog>(choose(data + QStringLiteral("scores.xls")));
    TSheet sound;   // after the sound workbook
    script.Then(isEditor, [&, import](QWidget *w) {
        WhenIdle(qobject_cast<TXLSheetDesigner *>(w), [&, import](TXLSheetDesigner *editor) {
            sound = *editor->Sheet();
            import(editor);
        });
    }, true);
    script.Then<QFileDialog>(choose(shortDimensions));
    script.Then(isEditor, [](QWidget *w) {
        WhenIdle(qobject_cast<TXLSheetDesigner *>(w), [](TXLSheetDesigner *editor) { editor->Action(QStringLiteral("acClose"))->trigger(); });
    }, true);
    ViewAction("ac_Edit")->trigger();
    done = true;
    killer.join();
    ASSERT_TRUE(script.Done()) << script.Stuck().toStdString();
    EXPECT_FALSE(script.TimedOut()) << script.Stuck().toStdString();

    ASSERT_EQ(messages.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_TRUE(messages[qsizetype(i)].contains(cases[i].message)) << cases[i].file.toStdString() << ": "
                                                                      << messages[qsizetype(i)].toStdString();
        EXPECT_TRUE(messages[qsizetype(i)].endsWith(QStringLiteral("或者将数据源文件另存为CSV格式后导入。")));
        EXPECT_FALSE(messages[qsizetype(i)].contains(QStringLiteral("substr"))) << messages[qsizetype(i)].toStdString();
        EXPECT_TRUE(sheets[i] == opened) << cases[i].file.toStdString();
    }
    EXPECT_TRUE(messages[0].contains(QStringLiteral("“&;”"))) << messages[0].toStdString();
    EXPECT_TRUE(Window->isVisible());
    EXPECT_EQ(sound.DisplayText(1, 1), QStringLiteral("张三")) << "the good workbook came in after the bad ones";
    EXPECT_EQ(sound.DisplayText(5, 1), QStringLiteral("007"));
    EXPECT_EQ(View->Sheet().RowCount(), 2);
    EXPECT_EQ(View->Sheet().ColCount(), 2);
    EXPECT_EQ(View->Sheet().DisplayText(1, 1), QStringLiteral("李四"));
    EXPECT_EQ(View->Sheet().DisplayText(0, 1), QStringLiteral("20120101"));
}

} // namespace
