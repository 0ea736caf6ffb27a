#pragma once
// The language of the dialogs: Qt's own Chinese translation, Chinese texts on the standard buttons
// of every box the program builds, and windows wide enough for their titles.

class QDialogButtonBox;
class QInputDialog;
class QMessageBox;
class QString;
class QWidget;

namespace fw {

// Loads Qt's Chinese translation (qtbase_zh_CN) from Qt's translations folder into the application;
// once per application. False when the file cannot be loaded.
bool InstallQtTranslation();

// "确定", "取消", "是", "否" (and the like) on the standard buttons a box holds.
void SetChineseButtons(QMessageBox &box);
void SetChineseButtons(QDialogButtonBox &buttons);
void SetChineseButtons(QInputDialog &dialog);

// The width a window needs for the whole title in its title bar: the title in a bold face of the
// system's title font, and room for the window manager's icon and buttons.
int TitleBarWidth(const QString &title);
// Sizes a window that is narrower than that to its own title, once its contents are in place.
void WidenToTitle(QWidget &window);

} // namespace fw
