#pragma once
// The language of the dialogs: Qt's own Chinese translation, and Chinese texts on the standard
// buttons of every box the program builds.

class QDialogButtonBox;
class QInputDialog;
class QMessageBox;

namespace fw {

// Loads Qt's Chinese translation (qtbase_zh_CN) from Qt's translations folder into the application;
// once per application. False when the file cannot be loaded.
bool InstallQtTranslation();

// "确定", "取消", "是", "否" (and the like) on the standard buttons a box holds.
void SetChineseButtons(QMessageBox &box);
void SetChineseButtons(QDialogButtonBox &buttons);
void SetChineseButtons(QInputDialog &dialog);

} // namespace fw
