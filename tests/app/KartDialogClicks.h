#pragma once
// The Kart dialog as the operator works it from the menu bar.

#include "WindowClicks.h"
#include "dialogs/KartMap.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

// Through the menu bar, as the operator does: the dialog opens, step runs
// on it, and it is closed (a picture of it for the guide when one is asked
// for by name).
inline void OnKartDialog(TFormMain &main, const std::function<void(KartMapDialog *)> &step, const QString &picture = {})
{
    QAction *action = Child<QAction>(main, "ACT_kart");
    QVERIFY(action);
    QMenu *menu = OpenBarMenu(main, action);
    QVERIFY(menu);
    OnDialog<KartMapDialog>([step, picture](KartMapDialog *dialog) {
        step(dialog);
        if (!picture.isEmpty())
            Picture(dialog, picture);
        dialog->accept();
    });
    ClickItem(menu, action);
}

// The kart gets the transponder (in place of the one it carried).
inline void GiveKart(KartMapDialog *dialog, int kart, const QString &transp)
{
    dialog->kartNumber->setValue(kart);
    dialog->transponder->setText(transp);
    QTest::mouseClick(dialog->assignButton, Qt::LeftButton);
}
