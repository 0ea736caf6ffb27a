#pragma once

#include <QDialog>

namespace fw {

// The About window: product information, modal, freed after use.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *owner);
};

} // namespace fw
