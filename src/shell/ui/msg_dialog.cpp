/*
 * Builds and runs a modal message box on each call: the kind picks the title and the standard
 * icon, the text goes into a word-wrapped, selectable label sized to its longest line, and the
 * button set picks a centred row of one or two buttons whose result is returned. A text too tall
 * for the screen is shown instead in a read-only scrolling area, so the buttons stay on screen.
 * TInputDialog shows a QInputDialog after SetChineseButtons and WidenToTitle. Both parent their
 * box to the owner's top-level window while the owner still exists.
 */
#include "shell/ui/msg_dialog.h"

#include "foundation/ui/dialog_texts.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace fw {

namespace {

// Room the window frame and the title bar take beyond the box's own height.
constexpr int kFrameAllowance = 60;
// Cap on the label's width, and the width at which its wrapped height is measured; the scroll area
// takes this plus a scroll bar, so the text wraps the same in either.
constexpr int kTextWidth = 420;

struct TKindLook {
    const char *Title;
    QStyle::StandardPixmap Icon;
};

// Confirmation and any value not listed both fall through to the question look, so every kind gets
// a title and an icon.
TKindLook LookOf(TMsgKind kind)
{
    switch (kind) {
    case TMsgKind::Warning: return {"警告", QStyle::SP_MessageBoxWarning};
    case TMsgKind::Error: return {"错误", QStyle::SP_MessageBoxCritical};
    case TMsgKind::Information: return {"信息", QStyle::SP_MessageBoxInformation};
    case TMsgKind::Confirmation: break;
    }
    return {"确认", QStyle::SP_MessageBoxQuestion};
}

struct TButton {
    const char *Name;
    const char *Text;
    QDialogButtonBox::ButtonRole Role;
    TMsgResult Result;
};

} // namespace

TMsgDialog::TMsgDialog(QWidget *owner)
    : QObject(owner)
    , FOwner(owner)
{
    setObjectName(QStringLiteral("msgDialog"));
}

TMsgResult TMsgDialog::Show(TMsgKind kind, const QString &text, TMsgButtons buttons)
{
    // FOwner is a QPointer, so once the owner is destroyed the box is made without a parent
    // instead of with a dangling one.
    QWidget *owner = FOwner ? FOwner->window() : nullptr;
    QDialog box(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    box.setObjectName(QStringLiteral("msgDialogBox"));
    const TKindLook look = LookOf(kind);
    box.setWindowTitle(QString::fromUtf8(look.Title));

    auto *layout = new QVBoxLayout(&box);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *icon = new QLabel(&box);
    icon->setObjectName(QStringLiteral("msgIcon"));
    const int iconSize = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    icon->setPixmap(box.style()->standardIcon(look.Icon, nullptr, &box).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    auto *label = new QLabel(text, &box);
    label->setObjectName(QStringLiteral("msgText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // As wide as its longest line, within bounds: a wrapped label would otherwise take its narrowest.
    int longest = 0;
    // The 2 extra pixels per line keep the measured line from wrapping. Example: lines of 150 and
    // 600 pixels give 602, clamped to 420; a single 80-pixel line gives 82, raised to 200.
    for (const QString &line : text.split(QLatin1Char('\n')))
        longest = std::max(longest, label->fontMetrics().horizontalAdvance(line) + 2);
    label->setMinimumWidth(std::clamp(longest, 200, kTextWidth));
    label->setMaximumWidth(kTextWidth);
    row->addWidget(label, 1);
    layout->addLayout(row, 1);

    // In each table the first entry becomes the default, focused button, and the tables are built
    // once and reused on every call.
    static const TButton ok[] = {{"btnOK", "确定", QDialogButtonBox::AcceptRole, TMsgResult::OK}};
    static const TButton yesNo[] = {{"btnYes", "是", QDialogButtonBox::YesRole, TMsgResult::Yes},
                                    {"btnNo", "否", QDialogButtonBox::NoRole, TMsgResult::No}};
    static const TButton okCancel[] = {{"btnOK", "确定", QDialogButtonBox::AcceptRole, TMsgResult::OK},
                                       {"btnCancel", "取消", QDialogButtonBox::RejectRole, TMsgResult::Cancel}};
    const TButton *first = ok;
    int count = 1;
    if (buttons == TMsgButtons::YesNo) { first = yesNo; count = 2; }
    if (buttons == TMsgButtons::OKCancel) { first = okCancel; count = 2; }
    auto *buttonBox = new QDialogButtonBox(&box);
    buttonBox->setCenterButtons(true);
    // Closing the box by its close button or Escape never runs a click handler, so the answer
    // stays at this value: OK with one button, No or Cancel with two.
    TMsgResult answer = count == 1 ? TMsgResult::OK : first[1].Result;   // closed without a button
    for (int i = 0; i < count; ++i) {
        QPushButton *b = buttonBox->addButton(QString::fromUtf8(first[i].Text), first[i].Role);
        b->setObjectName(QString::fromLatin1(first[i].Name));
        if (i == 0) {
            b->setDefault(true);
            b->setFocus();
        }
        const TMsgResult result = first[i].Result;
        // The lambda captures box and answer by reference; this holds because exec() blocks inside
        // this call and the box dies at return. Every button ends the box the same way; only
        // answer carries which one was pressed.
        connect(b, &QPushButton::clicked, &box, [&box, &answer, result] {
            answer = result;
            box.done(QDialog::Accepted);
        });
    }
    layout->addWidget(buttonBox);

    // A text taller than the screen allows scrolls in a read-only area of three quarters of the
    // screen's height; the buttons always show.
    const QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    // 600 is used only when no screen can be found at all.
    const int screenHeight = screen ? screen->availableGeometry().height() : 600;
    const int textHeight = label->heightForWidth(kTextWidth);
    // Height of everything in the box except the label, so it can be added to the label's wrapped
    // height.
    const int rest = layout->sizeHint().height() - label->sizeHint().height();
    // Example: a 1000-pixel screen, rest 100 and text 900 give 100 + 900 + 60 > 1000, so the
    // area's height becomes max(80, 750 − 100 − 60) = 590.
    if (rest + textHeight + kFrameAllowance > screenHeight) {
        const int available = screenHeight * 3 / 4;
        label->hide();
        auto *area = new QPlainTextEdit(&box);
        area->setObjectName(QStringLiteral("msgTextArea"));
        area->setReadOnly(true);
        area->setPlainText(text);
        area->setMinimumWidth(kTextWidth + area->verticalScrollBar()->sizeHint().width());
        area->setFixedHeight(std::max(80, available - rest - kFrameAllowance));
        // Index 1 puts the area just after the icon; the hidden label stays in the row but takes
        // no room.
        row->insertWidget(1, area, 1);
    }
    // Resizes the box to the new contents before it opens, so a replaced label or a clamped width
    // takes effect.
    box.adjustSize();
    box.exec();
    return answer;
}

TInputDialog::TInputDialog(QWidget *owner)
    : QObject(owner)
    , FOwner(owner)
{
    setObjectName(QStringLiteral("InputDialog"));
}

bool TInputDialog::InputQuery(const QString &title, const QString &prompt, QString &value)
{
    // value is written only when the user accepts; on cancel the caller's string is left as it was
    // and false is returned.
    QInputDialog dialog(FOwner ? FOwner->window() : nullptr);
    dialog.setObjectName(QStringLiteral("InputDialogBox"));
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    SetChineseButtons(dialog);
    WidenToTitle(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

} // namespace fw
