#pragma once
// "连接数据库": the connection settings of one plug-in, kept enciphered beside its library.

#include "plugins/plugin_settings.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace fw {

class IPrompt;

class TfrmSetAccount : public QDialog {
    Q_OBJECT
public:
    // file: the plug-in's settings file; key: its key text.
    TfrmSetAccount(const QString &file, const QString &key, IPrompt &prompt, QWidget *parent = nullptr);

    // The stored values into the boxes; an unreadable or undecipherable file is deleted and the
    // boxes cleared.
    void LoadSettings();
    void ClearFields();
    // What SetConnection gets after "连接".
    TAccParams Params() const { return FParams; }

    void accept() override;

    QLineEdit *txtTcpip;
    QSpinBox *txtServerPort;
    QLineEdit *txtHostName;
    QLineEdit *txtDatabase;
    QLineEdit *txtUser;
    QLineEdit *txtPassword;
    QCheckBox *chkSave;
    QLabel *lblTcpip;
    QLabel *lblServerPort;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    TAccountFields Fields() const;
    void ShowFields(const TAccountFields &fields);

    QString FFile;
    QString FKey;
    IPrompt &FPrompt;
    TAccParams FParams;
};

} // namespace fw
