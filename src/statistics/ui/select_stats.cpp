/*
 * Builds the modal dialog that proposes an exam name and ticked classes, and reads back what the
 * user left. TClassList moves dropped items itself, so Selection lists the ticked classes in the
 * order shown. The button, Esc and the window's close all go through TryClose, which closes the
 * dialog only once the name and the ticks pass.
 */
#include "statistics/ui/select_stats.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fw {

TClassList::TClassList(QWidget *parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("lstClasses"));
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TClassList::MoveClass(int from, int to)
{
    // Rows out of range and a drop on the item itself do nothing, so a drop with no current row
    // (from is -1) is ignored.
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    // The item is taken out before it is inserted, so to counts in the shortened list: with A, B,
    // C, D, moving 0 to 2 gives B, C, A, D. The same item object moves, so its tick stays.
    QListWidgetItem *item = takeItem(from);
    insertItem(to, item);
    setCurrentItem(item);
}

void TClassList::dropEvent(QDropEvent *event)
{
    // The dragged item is the current one, as the list selects one item at a time.
    const int from = currentRow();
    QListWidgetItem *target = itemAt(event->position().toPoint());
    // A drop below the last item moves the dragged one to the end: with four items, to is 3.
    const int to = target ? row(target) : count() - 1;
    // MoveClass does the move; with the drop action set to ignore, the drag does not also remove
    // the source item afterwards.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    MoveClass(from, to);
}

TfrmSelectStats::TfrmSelectStats(IPrompt &prompt, const TExamSelection &proposal, bool hasSex, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FPrompt(prompt)
{
    setObjectName(QStringLiteral("frmSelectStats"));
    setWindowTitle(QStringLiteral("选择统计项目"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    edtName = new QLineEdit(proposal.ExamName, this);
    edtName->setObjectName(QStringLiteral("edtExamName"));
    layout->addWidget(new QLabel(QStringLiteral("测验名称"), this));
    layout->addWidget(edtName);
    lstClasses = new TClassList(this);
    for (const QString &name : proposal.Classes) {
        auto *item = new QListWidgetItem(name, lstClasses);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(Qt::Checked);
    }
    layout->addWidget(lstClasses, 1);
    cbSex = new QComboBox(this);
    cbSex->setObjectName(QStringLiteral("cbSex"));
    cbSex->addItems({QStringLiteral("性别不限"), QStringLiteral("男"), QStringLiteral("女")});
    cbSex->setCurrentIndex(0);
    // Without a sex column the box is hidden and disabled, and Selection then reports 0.
    cbSex->setVisible(hasSex);
    cbSex->setEnabled(hasSex);
    layout->addWidget(cbSex);
    btnCompute = new QPushButton(QStringLiteral(" 开始统计"), this);
    btnCompute->setObjectName(QStringLiteral("btnCompute"));
    btnCompute->setDefault(true);
    layout->addWidget(btnCompute);
    connect(btnCompute, &QPushButton::clicked, this, &TfrmSelectStats::TryClose);
    resize(260, 360);
}

TExamSelection TfrmSelectStats::Selection() const
{
    TExamSelection s;
    s.ExamName = edtName->text().trimmed();
    for (int i = 0; i < lstClasses->count(); ++i)
        if (lstClasses->item(i)->checkState() == Qt::Checked)
            s.Classes << lstClasses->item(i)->text();
    // 0 is "性别不限", and 1 and 2 are the two sexes in the order the box lists them.
    s.Sex = cbSex->isEnabled() ? cbSex->currentIndex() : 0;
    return s;
}

bool TfrmSelectStats::TryClose()
{
    const TExamSelection s = Selection();
    QString problem;
    // The checks run in this order, and only the first that fails is reported.
    if (s.ExamName.isEmpty())
        problem = kEmptyExamNameMessage;
    else if (s.ExamName.contains(ReservedChar))
        problem = kReservedNameMessage;
    else if (s.Classes.isEmpty())
        problem = kNoClassTickedMessage;
    if (!problem.isEmpty()) {
        FPrompt.Warning(problem);
        return false;
    }
    done(QDialog::Accepted);
    return true;
}

void TfrmSelectStats::reject()
{
    TryClose();
}

void TfrmSelectStats::closeEvent(QCloseEvent *event)
{
    // The window stays open unless TryClose accepts and closes it.
    event->ignore();
    TryClose();
}

TExamSelection RunSelectStats(IPrompt &prompt, const TExamSelection &proposal, bool hasSex, QWidget *parent)
{
    TfrmSelectStats dialog(prompt, proposal, hasSex, parent);
    if (parent)
        dialog.move(parent->window()->geometry().center() - dialog.rect().center());
    dialog.exec();
    return dialog.Selection();
}

} // namespace fw
