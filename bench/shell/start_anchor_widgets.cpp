// The second cold-start anchor: the widgets the program's window shows at start (side bar, the first
// view's tool bar and picture, the web service's row) as plain Qt widgets with the same captions and
// layouts, and nothing of the program (no files, databases, resources, style sheet or views). What the
// program takes beyond this is its own work; what this takes beyond the bare window is Qt's for this
// much text and these widgets. Keep it in step with the start window when that changes.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString U(const char *text) { return QString::fromUtf8(text); }

QToolButton *GroupHeader(const char *caption)
{
    auto *header = new QToolButton;
    header->setText(U(caption));
    header->setToolButtonStyle(Qt::ToolButtonTextOnly);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    return header;
}

QWidget *SideBar()
{
    auto *content = new QWidget;
    auto *groups = new QVBoxLayout(content);
    const char *headers[] = {"测量统计", "试卷分析", "统计用表", "辅助工具"};
    for (const char *caption : headers) {
        auto *group = new QWidget;
        auto *layout = new QVBoxLayout(group);
        layout->addWidget(GroupHeader(caption));
        if (caption == headers[0]) {
            auto *body = new QWidget;
            auto *entries = new QVBoxLayout(body);
            for (const char *entry : {"常规统计项与图表", "信度.难度.区分度", "测验的结构效度", "访问成绩统计网站",
                                      "打开使用手册", "Fenwick系列软件"}) {
                auto *button = new QPushButton(U(entry));
                button->setFlat(true);
                entries->addWidget(button);
            }
            layout->addWidget(body);
        }
        groups->addWidget(group);
    }
    groups->addStretch();
    auto *bar = new QScrollArea;
    bar->setWidgetResizable(true);
    bar->setWidget(content);
    bar->setMinimumWidth(140);
    return bar;
}

QWidget *FirstView()
{
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    auto *tools = new QToolBar;
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const char *caption : {"开始统计", "测验管理", "数据编辑", "学生报表", "学科报表", "综合报表", "清除表格", "一键输出"}) {
        QAction *action = tools->addAction(U(caption));
        // Two of the buttons drop a menu down.
        if (caption == U("开始统计") || caption == U("一键输出")) {
            auto *menu = new QMenu(tools);
            menu->addAction(U(caption));
            action->setMenu(menu);
        }
    }
    auto *find = new QLineEdit;
    find->setFixedWidth(120);
    tools->addWidget(find);
    tools->addAction(QStringLiteral("\u00d7"));
    tools->addSeparator();
    layout->addWidget(tools);
    auto *background = new QWidget;
    auto *picture = new QLabel(background);
    QPixmap pixmap(128, 128);
    pixmap.fill(Qt::darkCyan);
    picture->setPixmap(pixmap);
    layout->addWidget(background, 1);
    auto *panel = new QStackedWidget;
    panel->addWidget(view);
    return panel;
}

QWidget *ServiceRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->addWidget(new QLabel(U("端口")));
    auto *port = new QLineEdit(QStringLiteral("80"));
    port->setFixedWidth(60);
    layout->addWidget(port);
    layout->addWidget(new QLabel(U("超时")));
    auto *timeout = new QLineEdit(QStringLiteral("60"));
    timeout->setFixedWidth(50);
    layout->addWidget(timeout);
    layout->addWidget(new QLabel(U("模板")));
    auto *templates = new QComboBox;
    templates->setFixedWidth(90);
    templates->addItem(QStringLiteral("Default"));
    layout->addWidget(templates);
    auto *start = new QToolButton;
    start->setText(U("开始服务"));
    start->setIcon(start->style()->standardIcon(QStyle::SP_MediaPlay));
    start->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(start);
    layout->addStretch();
    return row;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QMainWindow window;
    window.setWindowTitle(U("Fenwick成绩统计"));
    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(FirstView(), 1);
    rightLayout->addWidget(ServiceRow());
    auto *splitter = new QSplitter;
    splitter->addWidget(SideBar());
    splitter->addWidget(right);
    window.setCentralWidget(splitter);
    window.setGeometry(window.screen()->availableGeometry());
    window.show();
    return app.exec();
}
