#pragma once
// One detection point's panel on the right: its port, whether its decoder is
// alive and ready, and what it last reported (noise, input level,
// temperature, GPS satellites, the last transponder). A right click on the
// panel of a MyWer decoder sets that receiver's sensitivity and level.

#include "decoders/DecoderEvent.h"

#include <QColor>
#include <QFrame>

class OperatorPrompts;
class QLabel;
class StationRuntime;

class ReceiverPanel : public QFrame {
    Q_OBJECT
public:
    // Noise from this value up is raised (orange), from the second up high (red).
    static constexpr int RaisedNoise = 30;
    static constexpr int HighNoise = 100;
    static inline const QColor PAN_orange{255, 128, 64};
    static inline const QColor HighNoiseColour{255, 0, 0};

    // The panel asks the runtime for its point's decoder each time: the
    // decoders are created again while the panel lives.
    ReceiverPanel(int point, StationRuntime &runtime, OperatorPrompts &prompts, QWidget *parent = nullptr);

    // A status of this point's decoder: shows the panel and what the decoder
    // reported when it is online and ready, "?" otherwise.
    void ShowDecoderStatus(const Status &status);
    void ShowTransponder(int transponder);
    void ShowPort(const QString &portText);
    // Every value back to "-", no hint, no satellites: before re-creation.
    void Reset();
    // A public display: the receiver's settings are not offered.
    void LockForPublic() { locked = true; }

    QLabel *LAB_noise;
    QLabel *LAB_input;
    QLabel *LAB_temp;
    QLabel *LAB_transp;
    QLabel *LAB_addr;
    QLabel *Image; // the GPS satellites

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void ShowNoise(int noise);
    void AskReceiverSettings();
    void EditReceiverSettings(int sensitivity, int level);

    int point;
    bool locked = false;
    StationRuntime &runtime;
    OperatorPrompts &prompts;
};
