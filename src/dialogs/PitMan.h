#pragma once
// The manual pit time: the operator enters the time of a pit passing the
// loop missed. The picker starts at the moment the dialog is shown.

#include <QDateTime>
#include <QDialog>

class QDateTimeEdit;

class TDLG_pitMan : public QDialog {
    Q_OBJECT
public:
    explicit TDLG_pitMan(QWidget *parent = nullptr);

    QDateTime Orario() const;
    QDateTimeEdit *DTP_orario = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
