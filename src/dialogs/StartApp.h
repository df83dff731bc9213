#pragma once
// The splash window that covers the start-up.

#include <QWidget>

class TfStartApp : public QWidget {
    Q_OBJECT
public:
    explicit TfStartApp(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
