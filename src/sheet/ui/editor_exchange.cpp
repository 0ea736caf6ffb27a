// The table editor's Excel and CSV commands: imports replace the sheet, exports write a file.

#include "foundation/guarded.h"
#include "sheet/csv_file.h"
#include "sheet/excel_import.h"
#include "sheet/ui/editor_grid.h"
#include "sheet/ui/table_editor.h"
#include "sheet/xlsx_export.h"

#include <QFileInfo>

namespace fw {

namespace {

// Added below the error only for Excel imports; the CSV import passes an empty hint.
const QString ExcelHint = QStringLiteral(
    "Excel文件导入错误需要安装MADC和完整版的Office，或者将数据源文件另存为CSV格式后导入。");

// The sheet stays read-only while an export reads it.
class TReadOnlyWhile {
public:
    // Saves the sheet's read-only flag before forcing it on and puts the saved flag back on
    // destruction, so a sheet that was already read-only stays so afterwards.
    explicit TReadOnlyWhile(TSheet *sheet) : m_sheet(sheet), m_was(sheet->ReadOnly()) { sheet->SetReadOnly(true); }
    ~TReadOnlyWhile() { m_sheet->SetReadOnly(m_was); }
    // Copying is deleted because two guards would each restore the flag.
    TReadOnlyWhile(const TReadOnlyWhile &) = delete;
    TReadOnlyWhile &operator=(const TReadOnlyWhile &) = delete;

private:
    TSheet *m_sheet;
    bool m_was;
};

} // namespace

// Both imports: read with user input held off, into a copy of the sheet that replaces it only when
// the whole import went through; then show the sheet again. failed: the command's message for a
// reader that gave up by an exception.
bool TXLSheetDesigner::RunImport(const std::function<bool(TSheet &, QString *)> &read, const QString &failed,
                                 const QString &hint)
{
    EndEdit();
    QString error;
    bool ok = false;
    {
        // TBusy and the progress live only in this block, so both end before the grid is redrawn
        // and before any error box opens.
        TBusy busy(this);
        auto progress = MakeProgress();
        progress->Start(QString(), 0);
        ok = RunGuarded(failed, &error, [&](QString *why) {
            // The reader fills a copy: if it returns false or throws, m_sheet is untouched, and
            // the move happens only after success.
            TSheet staged = *m_sheet;
            if (!read(staged, why))
                return false;
            *m_sheet = std::move(staged);
            return true;
        });
        progress->Finish();
    }
    // These run whether or not the import succeeded, so the grid shows the sheet as it now stands.
    ShowBlankGridWhenEmpty();
    Refresh();
    if (!ok)
        m_dialogs->Error(this, hint.isEmpty() ? error : error + QStringLiteral("\n\r") + hint);
    return ok;
}

QString TXLSheetDesigner::ChooseImportFile(const QString &title, const QString &filter, TFileKind kind)
{
    const QString file = m_dialogs->OpenFileName(this, title, StartFolder(kind), filter);
    RememberFolder(kind, file);
    return file;
}

void TXLSheetDesigner::ImportExcel()
{
    const QString file = ChooseImportFile(QStringLiteral("导入 Excel 数据"), QStringLiteral("Excel 文件(*.xls *.xlsx)"),
                                          TFileKind::Excel);
    // An empty name means the chooser was cancelled, and nothing is imported.
    if (!file.isEmpty())
        ImportExcelFile(file);
}

bool TXLSheetDesigner::ImportExcelFile(const QString &fileName)
{
    // The lambda holds fileName by reference, which is sound because RunImport calls it before
    // returning; the message names only the file, e.g. "C:/data/a.xls" gives "a.xls".
    return RunImport([&](TSheet &sheet, QString *error) { return fw::ImportExcel(fileName, sheet, error); },
                     QStringLiteral("无法读取 Excel 文件“%1”，未能导入。").arg(QFileInfo(fileName).fileName()), ExcelHint);
}

void TXLSheetDesigner::ImportCsv()
{
    const QString file = ChooseImportFile(QStringLiteral("导入 CSV 数据"), QStringLiteral("CSV 文件(*.csv)"), TFileKind::Csv);
    if (!file.isEmpty())
        ImportCsvFile(file);
}

bool TXLSheetDesigner::ImportCsvFile(const QString &fileName)
{
    return RunImport([&](TSheet &sheet, QString *error) { return fw::ImportCsv(fileName, sheet, error); },
                     QStringLiteral("无法读取 CSV 文件“%1”，未能导入。").arg(QFileInfo(fileName).fileName()), {});
}

void TXLSheetDesigner::ExportExcel(bool quick)
{
    EndEdit();
    if (m_grid->currentIndex().isValid())
        m_grid->setCurrentIndex(m_grid->currentIndex());
    // quick changes only the dialog title here and the Quick export option later.
    const QString file = m_dialogs->SaveFileName(this, quick ? QStringLiteral("快速另存 Excel") : QStringLiteral("数据另存 Excel"),
                                                 StartFolder(TFileKind::Excel), QStringLiteral("Excel 文件(*.xlsx)"),
                                                 QStringLiteral("xlsx"));
    // An empty name means the save dialog was cancelled, and no folder is remembered.
    if (file.isEmpty())
        return;
    RememberFolder(TFileKind::Excel, file);
    ExportExcelFile(file, quick);
}

bool TXLSheetDesigner::ExportExcelFile(const QString &fileName, bool quick)
{
    EndEdit();
    QString error;
    bool ok = false;
    {
        TBusy busy(this);
        // Destroyed at the end of the block, so the flag is back before any error box opens.
        TReadOnlyWhile readOnly(m_sheet);
        auto progress = MakeProgress();   // the export shows it, one step a cell
        TXlsxOptions options;
        // The text format and quick choice reach the writer only through these options.
        options.TextFormat = m_textFormat;
        options.Quick = quick;
        ok = RunGuarded(QStringLiteral("无法写入 Excel 文件“%1”，未能导出。").arg(QFileInfo(fileName).fileName()), &error,
                        [&](QString *why) { return ExportXlsx(*m_sheet, fileName, options, why, progress.get()); });
        progress->Finish();
    }
    if (!ok)
        m_dialogs->Error(this, error);
    return ok;
}

void TXLSheetDesigner::ExportCsv()
{
    // A sheet with no rows or no columns ends the command without any dialog; the Excel export has
    // no such check.
    if (m_sheet->RowCount() < 1 || m_sheet->ColCount() < 1)
        return;
    EndEdit();
    if (m_grid->currentIndex().isValid())
        m_grid->setCurrentIndex(m_grid->currentIndex());
    const QString file = m_dialogs->SaveFileName(this, QStringLiteral("数据另存 CSV"), StartFolder(TFileKind::Csv),
                                                 QStringLiteral("CSV文件(*.csv)"), QStringLiteral("csv"));
    if (file.isEmpty())
        return;
    RememberFolder(TFileKind::Csv, file);
    ExportCsvFile(file);
}

bool TXLSheetDesigner::ExportCsvFile(const QString &fileName)
{
    EndEdit();
    QString error;
    bool ok = false;
    {
        TBusy busy(this);
        TReadOnlyWhile readOnly(m_sheet);
        // The CSV writer gets no progress object, unlike the Excel export.
        ok = RunGuarded(QStringLiteral("无法写入 CSV 文件“%1”，未能导出。").arg(QFileInfo(fileName).fileName()), &error,
                        [&](QString *why) { return fw::ExportCsv(*m_sheet, fileName, why); });
    }
    if (!ok)
        m_dialogs->Error(this, error);
    return ok;
}

} // namespace fw
