#pragma once
// One detection point's panel on the right: its port, whether its decoder is
// alive and what it last reported.

#include "decoders/DecoderEvent.h"

#include <QFrame>

class QLabel;

class ReceiverPanel : public QFrame {
    Q_OBJECT
public:
    ReceiverPanel(int point, QWidget *parent = nullptr);

    QLabel *addressLabel() const { return LAB_addr; }
    void ShowStatus(const DecoderEvent &status);
    void ShowTransponder(int transponder);

private:
    QLabel *LAB_point;
    QLabel *LAB_addr;
    QLabel *LAB_status;
    QLabel *LAB_transp;
};
