// The table editor's actions, menus, tool bars and preview panel.

#include "sheet/ui/editor_grid.h"
#include "sheet/ui/editor_menu_style.h"
#include "sheet/ui/table_editor.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace fw {

namespace {

// Icons come from whatever style the application currently uses, so they follow a style change
// made before the actions are built.
QIcon StdIcon(QStyle::StandardPixmap p) { return QApplication::style()->standardIcon(p); }

// A small swatch icon for the colour buttons.
QIcon ColorIcon(const QString &letter, const QColor &color)
{
    // The 16×16 pixmap starts transparent. The letter is drawn centred in the top 12 pixel rows,
    // and the colour bar fills rows 12 to 15 and columns 1 to 14. The letter and the swatch
    // therefore never overlap.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 12), Qt::AlignCenter, letter);
    p.fillRect(QRect(1, 12, 14, 4), color);
    return QIcon(pm);
}

// The pen width is the only thing that varies. It is 1, 2 or 3 for the thin, medium and thick line
// styles, drawn as a horizontal line at y 8 from x 2 to x 22 of a 24×16 transparent pixmap.
QIcon LineIcon(int width)
{
    QPixmap pm(24, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, width));
    p.drawLine(2, 8, 22, 8);
    return QIcon(pm);
}

// These convert between the sheet's BGR TColor and Qt's RGB QColor through the helpers of
// foundation/color.h. They are used so the border colour dialog can start from, and store back
// into, m_borderColor.
QColor Qc(TColor c) { return QColor::fromRgb(ColorToRgb(c)); }
TColor FromQc(const QColor &c) { return MakeColor(c.red(), c.green(), c.blue()); }

} // namespace

// Every named action of the editor is created here. BuildMenus, BuildToolBars and BuildPreview
// later look actions up by these exact names with Action(), so their lookups rely on this method
// having run first. A name must match character for character, odd spellings included.
void TXLSheetDesigner::BuildActions()
{
    // The lambda only forwards to MakeAction. The QAction pointer it returns lets each line chain
    // an icon, icon text or check state onto the new action.
    auto a = [this](const char *name, const QString &caption, std::function<void()> run, const QKeySequence &key = {}) {
        return MakeAction(name, caption, std::move(run), key);
    };
    // File
    a("acNew", QStringLiteral("新建(&N)"), [this] { NewSheet(); }, QKeySequence::New)->setIcon(StdIcon(QStyle::SP_FileIcon));
    a("acOpen", QStringLiteral("打开(&O)..."), [this] { OpenSheet(); }, QKeySequence::Open)->setIcon(StdIcon(QStyle::SP_DialogOpenButton));
    a("acSave", QStringLiteral("保存(&S)..."), [this] { SaveSheet(); }, QKeySequence::Save)->setIcon(StdIcon(QStyle::SP_DialogSaveButton));
    // The Excel and CSV entries get short icon texts because the standard tool bar shows them as
    // text buttons.
    a("AFLoadExcelData", QStringLiteral("导入 Excel 数据(&I)"), [this] { ImportExcel(); })->setIconText(QStringLiteral("导入Excel"));
    // Both Excel export actions run the same method. The flag is false here and true for the quick
    // export below.
    a("AFSaveExelData", QStringLiteral("数据另存 Excel(&X)"), [this] { ExportExcel(false); })->setIconText(QStringLiteral("另存Excel"));
    a("AFQuickExcelExport", QStringLiteral("快速另存 Excel(&Q)"), [this] { ExportExcel(true); });
    auto *csv = a("AFLoadCSVData", QStringLiteral("导入 CSV 数据(&C)"), [this] { ImportCsv(); });
    csv->setIconText(QStringLiteral("导入CSV"));
    // The tool tip is also used as the status tip, so hovering over the menu entry shows the same
    // hint in the status bar.
    csv->setToolTip(QStringLiteral("Excel导入出错时可以导入CSV格式的数据文件"));
    csv->setStatusTip(csv->toolTip());
    a("AFSaveCSVData", QStringLiteral("数据另存 CSV(&V)"), [this] { ExportCsv(); })->setIconText(QStringLiteral("另存CSV"));
    a("acPageSetup", QStringLiteral("页面设置(&T)..."), [this] { PageSetup(); });
    a("acMargins", QStringLiteral("页边距(&M)..."), [this] { EditMargins(); })->setIconText(QStringLiteral("页边距"));
    a("acPreview", QStringLiteral("打印预览(&V)..."), [this] { ShowPreview(); })->setIconText(QStringLiteral("预览"));
    a("acPrint", QStringLiteral("打印(&P)..."), [this] { Print(); }, QKeySequence::Print)->setIconText(QStringLiteral("打印"));
    a("acClose", QStringLiteral("关闭(&C)"), [this] { close(); });

    // Edit
    a("acCut", QStringLiteral("剪切(&U)"), [this] { Cut(); }, QKeySequence::Cut)->setIconText(QStringLiteral("剪切"));
    a("acCopy", QStringLiteral("复制(&C)"), [this] { Copy(); }, QKeySequence::Copy)->setIconText(QStringLiteral("复制"));
    a("acPaste", QStringLiteral("粘贴(&P)"), [this] { Paste(false); }, QKeySequence::Paste)->setIconText(QStringLiteral("粘贴"));
    a("acPasteValues", QStringLiteral("粘贴值(&V)"), [this] { Paste(true); });
    a("acDelete", QStringLiteral("删除(&D)"), [this] { DeleteSelection(); });
    a("acSelectAll", QStringLiteral("全选(&A)"), [this] { m_grid->selectAll(); }, QKeySequence::SelectAll);
    // ClearSelection takes (content, format). This action clears contents only and owns the Delete
    // key. The two actions that follow clear formats only, then both.
    a("acClearContent", QStringLiteral("内容(&C)"), [this] { ClearSelection(true, false); }, QKeySequence::Delete);
    a("acClearFormat", QStringLiteral("格式(&F)"), [this] { ClearSelection(false, true); });
    a("acClearAll", QStringLiteral("全部(&A)"), [this] { ClearSelection(true, true); });
    a("acDeleteRows", QStringLiteral("删除行(&X)"), [this] { DeleteSelectedRows(); });
    a("acDeleteCols", QStringLiteral("删除列(&Y)"), [this] { DeleteSelectedCols(); });
    // A QActionGroup is exclusive by default, so exactly one enter direction stays checked. The
    // initial check is copied from m_enter, so m_enter must already hold its starting value when
    // this runs.
    m_enterGroup = new QActionGroup(this);
    const struct { const char *name; const char *caption; TEnterDirection dir; } enters[] = {
        {"acEnterRight", "右(&R)", TEnterDirection::Right}, {"acEnterDown", "下(&D)", TEnterDirection::Down},
        {"acEnterLeft", "左(&L)", TEnterDirection::Left}, {"acEnterUp", "上(&U)", TEnterDirection::Up},
        {"acEnterAuto", "自动(&A)", TEnterDirection::Automatic}};
    for (const auto &e : enters) {
        // The direction is captured by value, because e is a reference into the local table that
        // ends with this method.
        QAction *act = a(e.name, QString::fromUtf8(e.caption), [this, dir = e.dir] { m_enter = dir; });
        act->setCheckable(true);
        act->setChecked(e.dir == m_enter);
        m_enterGroup->addAction(act);
    }

    // View
    auto *views = new QActionGroup(this);
    // The two view actions share an exclusive group. Only the standard view is checked at start,
    // and setChecked does not emit triggered, so SetPageView is not called here.
    QAction *normal = a("acViewNormal", QStringLiteral("标准视图(&S)"), [this] { SetPageView(false); });
    QAction *paged = a("acViewPage", QStringLiteral("分页视图(&P)"), [this] { SetPageView(true); });
    for (QAction *v : {normal, paged}) { v->setCheckable(true); views->addAction(v); }
    normal->setChecked(true);
    // The handler reads the action's check state through Action() instead of a triggered argument.
    // QAction toggles its check state before emitting triggered, so isChecked already gives the
    // new value.
    QAction *lines = a("acGridLines", QStringLiteral("网格线(&G)"), [this] {
        m_grid->setShowGrid(Action(QStringLiteral("acGridLines"))->isChecked());
    });
    lines->setCheckable(true);
    lines->setChecked(true);
    // The flag is stored first, and only then does ApplySheetSizes run. The resizing sees the new
    // visibility of the title rows and columns.
    QAction *titles = a("acTitles", QStringLiteral("标题(&T)"), [this] {
        m_showTitles = Action(QStringLiteral("acTitles"))->isChecked();
        ApplySheetSizes();
    });
    titles->setCheckable(true);
    titles->setChecked(true);
    // The base triggers are double-click, the edit key and any typed key. When the action is
    // checked, moving to a cell or clicking an already selected one also opens the editor. The
    // action starts unchecked and is not triggered here, so the grid keeps its own triggers until
    // first use.
    QAction *always = a("acAlwaysEdit", QStringLiteral("总是编辑(&E)"), [this] {
        auto triggers = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;
        if (Action(QStringLiteral("acAlwaysEdit"))->isChecked())
            triggers |= QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked;
        m_grid->setEditTriggers(triggers);
    });
    always->setCheckable(true);
    // Interactive lets the user drag section edges, and Fixed forbids it, on both headers
    // together. The action starts checked without being triggered, so the header mode is left as
    // the grid set it.
    QAction *resize = a("acResize", QStringLiteral("调整大小(&S)"), [this] {
        const auto mode = Action(QStringLiteral("acResize"))->isChecked() ? QHeaderView::Interactive : QHeaderView::Fixed;
        m_grid->horizontalHeader()->setSectionResizeMode(mode);
        m_grid->verticalHeader()->setSectionResizeMode(mode);
    });
    resize->setCheckable(true);
    resize->setChecked(true);

    // Insert
    a("acInsertRow", QStringLiteral("行(&R)"), [this] { InsertRows(); });
    a("acInsertCol", QStringLiteral("列(&C)"), [this] { InsertCols(); });
    a("acInsertPicture", QStringLiteral("图片(&P)..."), [this] { InsertPicture(); });
    a("acInsertLink", QStringLiteral("超连接(&L)..."), [this] { InsertHyperlink(); });

    // Format
    a("acRowHeight", QStringLiteral("高度(&H)..."), [this] { SetRowHeights(); });
    // AutoFitSelection and SetSelectionHidden take a leading rows flag: true for the row menu,
    // false for the column menu. SetSelectionHidden's second flag hides (true) or shows (false).
    a("acRowAutoFit", QStringLiteral("自动适合(&A)"), [this] { AutoFitSelection(true); });
    a("acRowHide", QStringLiteral("隐藏(&U)"), [this] { SetSelectionHidden(true, true); });
    a("acRowShow", QStringLiteral("显示(&V)"), [this] { SetSelectionHidden(true, false); });
    a("acRowDefault", QStringLiteral("默认高度(&D)..."), [this] { SetDefaultRowHeight(); });
    a("acColWidth", QStringLiteral("宽度(&W)..."), [this] { SetColWidths(); });
    a("acColAutoFit", QStringLiteral("自动适合"), [this] { AutoFitSelection(false); });
    a("acColHide", QStringLiteral("隐藏"), [this] { SetSelectionHidden(false, true); });
    a("acColShow", QStringLiteral("显示"), [this] { SetSelectionHidden(false, false); });
    a("acColDefault", QStringLiteral("默认宽度(&D)..."), [this] { SetDefaultColWidth(); });
    a("acTotalRows", QStringLiteral("总行数(&R)..."), [this] { SetTotalRows(); });
    a("acTotalCols", QStringLiteral("总列数(&C)..."), [this] { SetTotalCols(); });
    a("acBlackWhite", QStringLiteral("黑白模式"), [this] { BlackAndWhite(); });
    a("acBackground", QStringLiteral("背景(&B)..."), [this] { ChooseBackground(); });

    // Right-click menu
    a("acPopupDelete", QStringLiteral("删除"), [this] { DeleteSelection(); });
    // The context menu has its own merge and split actions. Its handler hides and shows them
    // depending on whether they are enabled, and using separate actions keeps that from touching
    // the formatting bar's acMergeCells and acUnmergeCells, which run the same methods.
    a("acMerge", QStringLiteral("合并单元格"), [this] { MergeSelection(false); });
    a("acUnmerge", QStringLiteral("拆分单元格"), [this] { UnmergeSelection(); });
    a("acPopupPicture", QStringLiteral("插入图片..."), [this] { InsertPicture(); });
    a("acPopupLink", QStringLiteral("插入超连接..."), [this] { InsertHyperlink(); });

    // Formatting bar
    auto toggle = [&](const char *name, const QString &caption, const QString &icon, std::function<void(TCell &, bool)> set,
                      const QKeySequence &key = {}) {
        // The action is made with an empty run function. The real handler is connected below to
        // triggered so that it receives the new checked state as its bool.
        QAction *act = a(name, caption, {}, key);
        act->setCheckable(true);
        act->setIconText(icon);
        // The setter is captured by value because the handler outlives this call of toggle. Each
        // selected cell's font flag is set to the action's new check state, for example Bold
        // becomes true when acBold is checked.
        connect(act, &QAction::triggered, this, [this, set](bool on) {
            ApplyToSelection([&](TCell &c) { set(c, on); });
        });
        return act;
    };
    toggle("acBold", QStringLiteral("粗体"), QStringLiteral("B"), [](TCell &c, bool on) { c.Font.Bold = on; }, QKeySequence::Bold);
    toggle("acItalic", QStringLiteral("斜体"), QStringLiteral("I"), [](TCell &c, bool on) { c.Font.Italic = on; }, QKeySequence::Italic);
    toggle("acUnderline", QStringLiteral("下划线"), QStringLiteral("U"), [](TCell &c, bool on) { c.Font.Underline = on; }, QKeySequence::Underline);
    toggle("acStrikeOut", QStringLiteral("删除线"), QStringLiteral("S"), [](TCell &c, bool on) { c.Font.StrikeOut = on; });
    // Each entry sets either HAlign or VAlign, as chosen by horizontal. The field not used is left
    // value-initialised (General or Center) and is never read.
    const struct { const char *name; const char *caption; const char *icon; THAlign h; TVAlign v; bool horizontal; } aligns[] = {
        {"acAlignLeft", "左对齐", "左", THAlign::Left, {}, true}, {"acAlignCenter", "居中", "中", THAlign::Center, {}, true},
        {"acAlignRight", "右对齐", "右", THAlign::Right, {}, true}, {"acAlignTop", "顶端对齐", "顶", {}, TVAlign::Top, false},
        {"acAlignMiddle", "垂直居中", "垂中", {}, TVAlign::Center, false}, {"acAlignBottom", "底端对齐", "底", {}, TVAlign::Bottom, false}};
    for (const auto &al : aligns) {
        // The whole entry is copied into the handler, since the table is local to this method.
        QAction *act = a(al.name, QString::fromUtf8(al.caption), [this, al] {
            ApplyToSelection([&](TCell &c) {
                if (al.horizontal) c.HAlign = al.h; else c.VAlign = al.v;
            });
        });
        act->setIconText(QString::fromUtf8(al.icon));
    }
    // MergeSelection's flag is false for a plain merge and true for the across merge.
    a("acMergeCells", QStringLiteral("合并"), [this] { MergeSelection(false); })->setIconText(QStringLiteral("合并"));
    a("acMergeAcross", QStringLiteral("跨越合并"), [this] { MergeSelection(true); })->setIconText(QStringLiteral("跨越合并"));
    a("acUnmergeCells", QStringLiteral("取消合并"), [this] { UnmergeSelection(); })->setIconText(QStringLiteral("取消合并"));
    // ChooseColor(true) picks the font colour and ChooseColor(false) the fill colour. The swatch
    // icons are fixed, red and yellow, and do not follow the chosen colour.
    a("acFontColor", QStringLiteral("字体颜色"), [this] { ChooseColor(true); })->setIcon(ColorIcon(QStringLiteral("A"), Qt::red));
    a("acFillColor", QStringLiteral("填充颜色"), [this] { ChooseColor(false); })->setIcon(ColorIcon(QStringLiteral("▧"), Qt::yellow));
    a("acHideCells", QStringLiteral("隐藏单元格"), [this] { HideSelectedCells(); })->setIconText(QStringLiteral("隐藏"));
    a("acVerticalText", QStringLiteral("文本竖排"), [this] { VerticalTextCommand(); });
    a("acTitleLetters", QStringLiteral("辅助标题"), [this] { ColumnTitleLetters(); });

    // Borders
    const struct { const char *name; const char *caption; const char *icon; TBorderSet set; } borders[] = {
        {"acBorderNone", "无边框", "无框", TBorderSet::None}, {"acBorderAll", "所有框线", "全框", TBorderSet::All},
        {"acBorderOutside", "外侧框线", "外框", TBorderSet::Outside}, {"acBorderInside", "内部框线", "内框", TBorderSet::Inside},
        {"acBorderLeft", "左框线", "左框", TBorderSet::Left}, {"acBorderRight", "右框线", "右框", TBorderSet::Right},
        {"acBorderTop", "上框线", "上框", TBorderSet::Top}, {"acBorderBottom", "下框线", "下框", TBorderSet::Bottom},
        {"acBorderInnerVertical", "内部竖框线", "内竖", TBorderSet::InnerVertical},
        {"acBorderInnerHorizontal", "内部横框线", "内横", TBorderSet::InnerHorizontal},
        {"acBorderDiagonalUp", "斜上框线", "斜上", TBorderSet::DiagonalUp},
        {"acBorderDiagonalDown", "斜下框线", "斜下", TBorderSet::DiagonalDown}};
    // Each border action passes its TBorderSet to ApplyBorders. The set is captured by value,
    // taken from the local table.
    for (const auto &b : borders)
        a(b.name, QString::fromUtf8(b.caption), [this, set = b.set] { ApplyBorders(set); })->setIconText(QString::fromUtf8(b.icon));
    a("acBorderColor", QStringLiteral("框线颜色"), [this] {
        // The dialog opens on the current border colour. A cancelled dialog returns an invalid
        // colour, and m_borderColor then stays as it was.
        const QColor c = QColorDialog::getColor(Qc(m_borderColor), this, QStringLiteral("框线颜色"));
        if (c.isValid()) m_borderColor = FromQc(c);
    })->setIcon(ColorIcon(QStringLiteral("□"), Qt::black));
    const struct { const char *name; const char *caption; TLineStyle style; int width; } styles[] = {
        {"acLineThin", "细线形", TLineStyle::Thin, 1}, {"acLineMedium", "中等线形", TLineStyle::Medium, 2},
        {"acLineThick", "粗线形", TLineStyle::Thick, 3}};
    // The exclusive group keeps one line style checked. The initial check follows m_lineStyle,
    // which must be set before this runs.
    auto *lineGroup = new QActionGroup(this);
    for (const auto &s : styles) {
        QAction *act = a(s.name, QString::fromUtf8(s.caption), [this, s] {
            m_lineStyle = s.style;
            // The button is null until BuildToolBars creates it. Choosing a style before that only
            // changes m_lineStyle; afterwards the button's icon also shows the chosen width.
            if (m_lineStyleButton) m_lineStyleButton->setIcon(LineIcon(s.width));
        });
        act->setIcon(LineIcon(s.width));
        act->setCheckable(true);
        act->setChecked(s.style == m_lineStyle);
        lineGroup->addAction(act);
    }

    // Preview bar
    a("acPreviewPrior", QStringLiteral("上一页(&B)"), [this] { PreviewPage(-1); });
    a("acPreviewNext", QStringLiteral("下一页(&N)"), [this] { PreviewPage(1); });
    // This toggles the zoom. In fit-in-view mode it switches to a 100% custom zoom, and from any
    // other zoom it returns to fit-in-view.
    a("acPreviewZoom", QStringLiteral("缩放(&Z)"), [this] {
        if (m_preview->zoomMode() == QPrintPreviewWidget::FitInView) m_preview->setZoomFactor(1.0);
        else m_preview->fitInView();
    });
    a("acPreviewSetup", QStringLiteral("设置(&S)..."), [this] { PageSetup(); });
    a("acPreviewMargins", QStringLiteral("页边距"), [this] { EditMargins(); });
    a("acPreviewPrint", QStringLiteral("打印(&P)..."), [this] { Print(); });
    a("acPreviewClose", QStringLiteral("关闭(&C)"), [this] { ClosePreview(); });
    // findChildren searches recursively, so actions held under other children are also added. The
    // window-level addAction is what gives the shortcuts their reach.
    for (QAction *act : findChildren<QAction *>())
        addAction(act);   // shortcuts work wherever the focus is in the window
}

// Menus are filled from name lists in which an empty string stands for a separator. The add lambda
// tests only the first character of each name, so "" becomes a separator and every other entry is
// looked up with Action().
void TXLSheetDesigner::BuildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    // QWidget::setStyle does not take ownership, so the style held by m_menuStyle must live as
    // long as the bar and the menus that use it.
    bar->setStyle(m_menuStyle.get());
    auto add = [this](QMenu *menu, std::initializer_list<const char *> names) {
        for (const char *n : names) {
            if (!*n) menu->addSeparator();
            else menu->addAction(Action(QLatin1String(n)));
        }
    };
    QMenu *file = bar->addMenu(QStringLiteral("文件(&F)"));
    add(file, {"acNew", "acOpen", "acSave", "", "AFLoadExcelData", "AFSaveExelData", "AFQuickExcelExport", "",
               "AFLoadCSVData", "AFSaveCSVData", "", "acPageSetup", "acMargins", "acPreview", "acPrint", "", "acClose"});
    QMenu *edit = bar->addMenu(QStringLiteral("编辑(&E)"));
    add(edit, {"acCut", "acCopy", "acPaste", "acPasteValues", "acDelete", "", "acSelectAll"});
    // The Clear submenu sits in the Edit menu right after Select All. Its items clear contents,
    // formats or both.
    QMenu *clear = edit->addMenu(QStringLiteral("清除(&R)"));
    add(clear, {"acClearContent", "acClearFormat", "acClearAll"});
    edit->addSeparator();
    add(edit, {"acDeleteRows", "acDeleteCols", ""});
    QMenu *enter = edit->addMenu(QStringLiteral("回车方向(&E)"));
    add(enter, {"acEnterRight", "acEnterDown", "acEnterLeft", "acEnterUp", "acEnterAuto"});
    QMenu *view = bar->addMenu(QStringLiteral("视图(&V)"));
    add(view, {"acViewNormal", "acViewPage", "", "acGridLines", "acTitles", "acAlwaysEdit", "acResize"});
    QMenu *insert = bar->addMenu(QStringLiteral("插入(&I)"));
    add(insert, {"acInsertRow", "acInsertCol", "", "acInsertPicture", "acInsertLink"});
    QMenu *format = bar->addMenu(QStringLiteral("格式(&F)"));
    add(format->addMenu(QStringLiteral("行(&R)")), {"acRowHeight", "acRowAutoFit", "acRowHide", "acRowShow", "acRowDefault"});
    add(format->addMenu(QStringLiteral("列(&C)")), {"acColWidth", "acColAutoFit", "acColHide", "acColShow", "acColDefault"});
    add(format->addMenu(QStringLiteral("表格(&H)")), {"acTotalRows", "acTotalCols", "acBlackWhite", "acBackground"});

    // The right-click menu is built once and reused for every popup. Its entries are the same
    // action objects as those in the main menus and tool bars, so their enabled states are shared.
    m_selectionMenu = new QMenu(this);
    m_selectionMenu->setObjectName(QStringLiteral("SelectionMenu"));
    add(m_selectionMenu, {"acCut", "acCopy", "acPaste", "acPopupDelete", "", "acMerge", "acUnmerge", "",
                          "acPopupPicture", "acPopupLink"});
    // With CustomContextMenu the grid emits customContextMenuRequested instead of showing a menu
    // itself. For a scroll area the given point is in viewport coordinates, which is why the
    // mapping below goes through viewport().
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // UpdateActions runs first so that enabled states match the current selection before
        // visibility is copied from them. exec blocks until the menu closes, and only then are
        // both actions made visible again.
        UpdateActions();
        // Merge and split show only when they can run.
        Action(QStringLiteral("acMerge"))->setVisible(Action(QStringLiteral("acMerge"))->isEnabled());
        Action(QStringLiteral("acUnmerge"))->setVisible(Action(QStringLiteral("acUnmerge"))->isEnabled());
        m_selectionMenu->exec(m_grid->viewport()->mapToGlobal(pos));
        Action(QStringLiteral("acMerge"))->setVisible(true);
        Action(QStringLiteral("acUnmerge"))->setVisible(true);
    });
    // The recursive search also reaches submenus created with addMenu, which are children of their
    // parent menus. They get the custom style without being set one by one.
    for (QMenu *menu : findChildren<QMenu *>())
        menu->setStyle(m_menuStyle.get());
}

// The standard bar holds the file, clipboard and border actions plus the zoom box and the
// line-style button. After a bar break, the formatting bar holds the font, size, emphasis,
// alignment, merge and colour controls.
void TXLSheetDesigner::BuildToolBars()
{
    auto addAll = [this](QToolBar *bar, std::initializer_list<const char *> names) {
        for (const char *n : names) {
            if (!*n) bar->addSeparator();
            else bar->addAction(Action(QLatin1String(n)));
        }
    };
    QToolBar *standard = addToolBar(QStringLiteral("标准"));
    standard->setObjectName(QStringLiteral("StandardBar"));
    standard->setIconSize(QSize(16, 16));
    addAll(standard, {"acOpen", "acSave", "", "AFLoadExcelData", "AFSaveExelData", "AFLoadCSVData", "AFSaveCSVData", "",
                      "acPrint", "acPreview", "acMargins", "", "acCut", "acCopy", "acPaste", ""});
    // The zoom box is editable, so a typed value is accepted as well as a listed one. For example,
    // "120%" or " 120 " both lose the percent sign and spaces and give 120. Text such as "abc"
    // fails toInt, and the zoom is left unchanged.
    m_zoomBox = new QComboBox(standard);
    m_zoomBox->setObjectName(QStringLiteral("ZoomBox"));
    m_zoomBox->setEditable(true);
    for (int z : {25, 50, 75, 100, 125, 150, 200, 300, 400})
        m_zoomBox->addItem(QString::number(z) + QLatin1Char('%'));
    m_zoomBox->setCurrentText(QStringLiteral("100%"));
    connect(m_zoomBox, &QComboBox::textActivated, this, [this](const QString &text) {
        bool ok = false;
        const int z = QString(text).remove(QLatin1Char('%')).trimmed().toInt(&ok);
        if (ok) SetZoom(z);
        // Focus goes back to the grid whether or not the text parsed, so typing continues in the
        // cells.
        m_grid->setFocus();
    });
    standard->addWidget(m_zoomBox);
    standard->addSeparator();
    addAll(standard, {"acBorderNone", "acBorderAll", "acBorderOutside", "acBorderInside", "acBorderLeft", "acBorderRight",
                      "acBorderTop", "acBorderBottom", "acBorderInnerVertical", "acBorderInnerHorizontal",
                      "acBorderDiagonalUp", "acBorderDiagonalDown", "acBorderColor"});
    // The line-style button carries its own menu of the three line-style actions. InstantPopup
    // opens that menu on a plain click, because the button has no action of its own. Its icon
    // starts at width 1 and changes when a style is chosen.
    m_lineStyleButton = new QToolButton(standard);
    m_lineStyleButton->setObjectName(QStringLiteral("btnLineStyle"));
    m_lineStyleButton->setIcon(LineIcon(1));
    m_lineStyleButton->setToolTip(QStringLiteral("线形"));
    auto *lineMenu = new QMenu(m_lineStyleButton);
    lineMenu->setObjectName(QStringLiteral("LineStyleMenu"));
    // The menu style is set directly here because this menu belongs to the button. It is therefore
    // styled whether or not BuildMenus' pass over QMenu children has already run.
    lineMenu->setStyle(m_menuStyle.get());
    for (const char *n : {"acLineThin", "acLineMedium", "acLineThick"})
        lineMenu->addAction(Action(QLatin1String(n)));
    m_lineStyleButton->setMenu(lineMenu);
    m_lineStyleButton->setPopupMode(QToolButton::InstantPopup);   // opens on the left button
    standard->addWidget(m_lineStyleButton);

    // The break starts a new tool bar row, so the formatting bar sits under the standard one.
    addToolBarBreak();
    QToolBar *formatting = addToolBar(QStringLiteral("格式"));
    formatting->setObjectName(QStringLiteral("FormattingBar"));
    formatting->setIconSize(QSize(16, 16));
    m_fontBox = new QFontComboBox(formatting);
    m_fontBox->setObjectName(QStringLiteral("FontBox"));
    // Both the current font and the edit text are set to the same face as TFont's default name, so
    // a fresh sheet and the box agree.
    m_fontBox->setCurrentFont(QFont(QStringLiteral("宋体")));
    m_fontBox->setEditText(QStringLiteral("宋体"));
    // The name is applied as activated, whether picked from the list or typed and confirmed with
    // Enter. A typed name is stored in the cells as it stands.
    connect(m_fontBox, &QComboBox::textActivated, this, [this](const QString &name) {
        ApplyToSelection([&](TCell &c) { c.Font.Name = name; });
        m_grid->setFocus();
    });
    formatting->addWidget(m_fontBox);
    m_sizeBox = new QComboBox(formatting);
    m_sizeBox->setObjectName(QStringLiteral("SizeBox"));
    m_sizeBox->setEditable(true);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        m_sizeBox->addItem(QString::number(s));
    m_sizeBox->setCurrentText(QStringLiteral("9"));
    connect(m_sizeBox, &QComboBox::textActivated, this, [this](const QString &text) {
        bool ok = false;
        // Only whole numbers from 1 to 409 points are applied. For example, "12" sets every
        // selected cell to 12, while "0", "500" or "12.5" change nothing, and focus still returns
        // to the grid.
        const int size = text.trimmed().toInt(&ok);
        if (ok && size > 0 && size <= 409)
            ApplyToSelection([&](TCell &c) { c.Font.Size = size; });
        m_grid->setFocus();
    });
    formatting->addWidget(m_sizeBox);
    addAll(formatting, {"acBold", "acItalic", "acUnderline", "acStrikeOut", "", "acAlignLeft", "acAlignCenter",
                        "acAlignRight", "acAlignTop", "acAlignMiddle", "acAlignBottom", "", "acMergeCells",
                        "acMergeAcross", "acUnmergeCells", "", "acFontColor", "acFillColor", "", "acBlackWhite",
                        "acHideCells", "acVerticalText", "acTitleLetters"});
}

// The preview panel stacks the preview tool bar above a QPrintPreviewWidget. The panel is added as
// a page of m_panels, beside the grid.
void TXLSheetDesigner::BuildPreview()
{
    m_previewPanel = new QWidget;
    m_previewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    auto *layout = new QVBoxLayout(m_previewPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(m_previewPanel);
    bar->setObjectName(QStringLiteral("PreviewBar"));
    for (const char *n : {"acPreviewPrior", "acPreviewNext", "acPreviewZoom", "acPreviewSetup", "acPreviewMargins",
                          "acPreviewPrint", "acPreviewClose"})
        bar->addAction(Action(QLatin1String(n)));
    layout->addWidget(bar);
    // QPrintPreviewWidget does not own the printer it is given, so m_printer must outlive
    // m_preview. The unique_ptr member keeps the printer alive for the window's life.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_preview = new QPrintPreviewWidget(m_printer.get(), m_previewPanel);
    m_preview->setObjectName(QStringLiteral("Preview"));
    // The preview emits paintRequested whenever it needs its pages, for example on creation or
    // after updatePreview. PrintTo then draws the sheet onto the printer it is handed.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) { PrintTo(printer); });
    // After every preview change, the status bar and the action states are refreshed, so the page
    // commands match the pages now shown.
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, [this] {
        UpdateStatus();
        UpdateActions();
    });
    layout->addWidget(m_preview);
    m_panels->addWidget(m_previewPanel);
}

} // namespace fw
