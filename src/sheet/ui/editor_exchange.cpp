// The table editor's Excel and CSV commands.

#include "sheet/ui/table_editor.h"

namespace fw {

void TXLSheetDesigner::ImportExcel() {}
void TXLSheetDesigner::ExportExcel(bool) {}
void TXLSheetDesigner::ImportCsv() {}
void TXLSheetDesigner::ExportCsv() {}
bool TXLSheetDesigner::ImportExcelFile(const QString &) { return false; }
bool TXLSheetDesigner::ExportExcelFile(const QString &, bool) { return false; }
bool TXLSheetDesigner::ImportCsvFile(const QString &) { return false; }
bool TXLSheetDesigner::ExportCsvFile(const QString &) { return false; }

std::unique_ptr<IProgress> TXLSheetDesigner::MakeProgress() { return std::make_unique<TNullProgress>(); }

} // namespace fw
