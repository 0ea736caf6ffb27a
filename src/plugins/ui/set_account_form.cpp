/*
 * Builds the "连接数据库" dialog: boxes for IP, port, server name, database, user and password, a
 * "保存配置" check box, and two hidden labels whose text travels with the other fields. LoadSettings
 * fills the boxes through LoadAccountSettings. accept turns the boxes into connection parameters
 * with AccountParams and empties them unless saving is checked. It then closes the dialog and
 * writes the fields with SaveAccountSettings, warning if that fails. Params returns the result
 * once the dialog is closed.
 */
#include "plugins/ui/set_account_form.h"

#include "foundation/prompt.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace fw {

TfrmSetAccount::TfrmSetAccount(const QString &file, const QString &key, IPrompt &prompt, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , FFile(file)
    , FKey(key)
    , FPrompt(prompt)
{
    setObjectName(QStringLiteral("frmSetAccount"));
    setWindowTitle(QStringLiteral("连接数据库"));
    // Names each widget and makes the dialog its parent, so Qt deletes it with the dialog; it
    // returns the pointer with the type it was given.
    auto named = [this](auto *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        w->setParent(this);
        return w;
    };
    txtTcpip = named(new QLineEdit(kDefaultIp), "txtTcpip");
    const QString octet = QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])");
    txtTcpip->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^%1\\.%1\\.%1\\.%1$").arg(octet)), txtTcpip));
    txtServerPort = named(new QSpinBox, "txtServerPort");
    txtServerPort->setRange(0, 65535);
    txtHostName = named(new QLineEdit, "txtHostName");
    txtDatabase = named(new QLineEdit, "txtDatabase");
    txtUser = named(new QLineEdit, "txtUser");
    txtPassword = named(new QLineEdit, "txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    chkSave = named(new QCheckBox(QStringLiteral("保存配置")), "chkSave");
    lblTcpip = named(new QLabel, "lblTcpip");
    lblServerPort = named(new QLabel, "lblServerPort");
    // The labels stay hidden, but Fields and ShowFields still carry their text through the load
    // and the save.
    lblTcpip->hide();
    lblServerPort->hide();
    btnOK = named(new QPushButton(QStringLiteral("连接")), "btnOK");
    btnCancel = named(new QPushButton(QStringLiteral("取消")), "btnCancel");
    btnOK->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("服务器IP"), txtTcpip);
    form->addRow(QStringLiteral("服务器端口"), txtServerPort);
    form->addRow(QStringLiteral("服务器名"), txtHostName);
    form->addRow(QStringLiteral("数据库名"), txtDatabase);
    form->addRow(QStringLiteral("数据库用户名"), txtUser);
    form->addRow(QStringLiteral("数据库用户口令"), txtPassword);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(chkSave);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    connect(btnOK, &QPushButton::clicked, this, &TfrmSetAccount::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSetAccount::reject);
    // OK is enabled only for a complete address; setText in ShowFields also emits textChanged, so
    // loading or clearing the fields updates the button too.
    connect(txtTcpip, &QLineEdit::textChanged, this, [this] { btnOK->setEnabled(txtTcpip->hasAcceptableInput()); });
}

TAccountFields TfrmSetAccount::Fields() const
{
    TAccountFields f;
    f.LabelTcpip = lblTcpip->text();
    f.LabelServerPort = lblServerPort->text();
    f.Tcpip = txtTcpip->text();
    f.ServerPort = txtServerPort->value();
    f.HostName = txtHostName->text();
    f.Database = txtDatabase->text();
    f.User = txtUser->text();
    f.Password = txtPassword->text();
    f.Save = chkSave->isChecked();
    return f;
}

void TfrmSetAccount::ShowFields(const TAccountFields &f)
{
    lblTcpip->setText(f.LabelTcpip);
    lblServerPort->setText(f.LabelServerPort);
    txtTcpip->setText(f.Tcpip);
    txtServerPort->setValue(f.ServerPort);
    txtHostName->setText(f.HostName);
    txtDatabase->setText(f.Database);
    txtUser->setText(f.User);
    txtPassword->setText(f.Password);
    chkSave->setChecked(f.Save);
}

void TfrmSetAccount::LoadSettings()
{
    // The current box values are the starting point that LoadAccountSettings fills in.
    TAccountFields f = Fields();
    LoadAccountSettings(FFile, FKey, f);
    ShowFields(f);
}

void TfrmSetAccount::ClearFields()
{
    ShowFields(TAccountFields());
}

void TfrmSetAccount::accept()
{
    // accept is public and can be called without an enabled OK button, so the address is checked
    // again here.
    if (!txtTcpip->hasAcceptableInput())
        return;
    const TAccountFields f = Fields();
    // The parameters are taken before ClearFields, so clearing the boxes does not change them.
    FParams = AccountParams(f);
    if (!f.Save)
        ClearFields();
    // The dialog is accepted before the save, so a failed save only warns; FParams stays set and
    // the dialog still counts as accepted.
    QDialog::accept();
    if (!SaveAccountSettings(FFile, FKey, f))
        FPrompt.Warning(QStringLiteral("保存配置失败：") + FFile);
}

} // namespace fw
