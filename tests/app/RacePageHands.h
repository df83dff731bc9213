#pragma once
// What the operator reads and does on the race page: the standings as the
// grid shows them, a list's cells, a penalty given through its window.

#include "app/RacePage.h"
#include "app/RacePagePenalty.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

// "pos racer laps total [penalties]" of each standings row.
inline QStringList Shown(const RacePage &page)
{
    enum { ColPos = 0, ColTransp = 1, ColGiri = 4, ColTotale = 5, ColPenalita = 12 };
    const QAbstractItemModel *m = page.XDBGrid6->model();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << QStringLiteral("%1 %2 %3 %4 [%5]")
                   .arg(m->index(r, ColPos).data().toString(), m->index(r, ColTransp).data().toString(),
                        m->index(r, ColGiri).data().toString(), m->index(r, ColTotale).data().toString(),
                        m->index(r, ColPenalita).data().toString());
    return out;
}

// Each row's cells joined by " | ".
inline QStringList Cells(const QTableWidget *t)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < t->columnCount(); ++c)
            row << (t->item(r, c) ? t->item(r, c)->text() : QString());
        out << row.join(" | ");
    }
    return out;
}

// The penalty window for the racer of that standings row: its OK waits for
// a reason. kind is the window's list index (0 +N s, 1 -N laps, 2
// stop-and-go, 3 disqualification); value is seconds or laps. False when no
// window opened.
inline bool GivePenalty(RacePage &page, int row, int kind, int value, const QString &reason)
{
    page.XDBGrid6->setCurrentIndex(page.XDBGrid6->model()->index(row, 0));
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<RacePenaltyDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seen = true;
        QPushButton *ok = dialog->buttons->button(QDialogButtonBox::Ok);
        QVERIFY(!ok->isEnabled());
        dialog->CBX_tipo->setCurrentIndex(kind);
        if (kind == 0)
            dialog->EDI_secondi->setValue(value);
        else
            dialog->EDI_giri->setValue(value);
        dialog->EDI_motivo->setText(reason);
        QVERIFY(ok->isEnabled());
        ok->click();
    });
    page.BUT_penalita->click();
    return seen;
}
