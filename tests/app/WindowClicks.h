#pragma once
// What an operator's hand does on the real main window, offscreen: a click
// on a tab, on a lap row, on a pop-up menu's item, on a menu of the menu bar.

#include "app/LapPages.h"
#include "app/LapTableModel.h"
#include "app/Main.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

inline QTabWidget *Pages(TFormMain &main) { return main.findChild<QTabWidget *>(QStringLiteral("LMDPageControl2")); }

// What a click asked of the store (a page's rows, a lap action) is done
// and shown, as the operator sees it a moment later: the window asks on the
// store's queries thread and waits for the answer a moment only.
inline void AfterTheStore()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<TFormMain *>(w))
            QVERIFY(main->station().store().queries.WaitAnswered());
}

inline void ClickTab(TFormMain &main, int page)
{
    QTabBar *bar = Pages(main)->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    QCOMPARE(Pages(main)->currentIndex(), page);
    AfterTheStore();
}

template <typename W> W *Child(TFormMain &main, const char *name)
{
    return main.findChild<W *>(QLatin1String(name));
}

// A click on the row of that idx in the page's grid.
inline bool ClickLap(TFormMain &main, int page, int32_t idx)
{
    QTableView *grid = main.lapPages()->grid(page);
    const int row = main.lapPages()->model(page)->RowOfIdx(idx);
    if (row < 0)
        return false;
    const QModelIndex cell = grid->model()->index(row, 0);
    grid->scrollTo(cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    return main.lapPages()->selectedLapIdx() == idx;
}

// The grid's pop-up menu, as a right click opens it.
inline QMenu *OpenMenu(QTableView *grid, QMenu *menu)
{
    const QPoint at(20, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    return menu;
}

inline void ClickItem(QMenu *menu, QAction *action)
{
    if (menu->isVisible() && action->isVisible())
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    else
        action->trigger();
    menu->close();
    AfterTheStore();
}

// The menu of the menu bar that holds the action, opened by a click on its
// title.
inline QMenu *OpenBarMenu(TFormMain &main, QAction *action)
{
    QMenuBar *bar = main.menuBar();
    for (QAction *title : bar->actions()) {
        QMenu *menu = title->menu();
        if (menu && menu->actions().contains(action)) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
            return menu;
        }
    }
    return nullptr;
}

inline QStringList PdfFiles(const QTemporaryDir &dir) { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

// A picture for the operator's guide, when KESTRINO_GUIDE_PICTURES names a
// folder for them (scripts/guide-pictures.sh).
inline void Picture(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("KESTRINO_GUIDE_PICTURES");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The sheet just printed, kept beside the pictures.
inline void KeepSheet(const QString &pdf, const QString &name)
{
    const QString folder = qEnvironmentVariable("KESTRINO_GUIDE_PICTURES");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QFile::remove(QDir(folder).filePath(name + QStringLiteral(".pdf")));
    QFile::copy(pdf, QDir(folder).filePath(name + QStringLiteral(".pdf")));
}

// Runs `step` on the modal dialog the next click opens, once it is shown.
template <typename Dialog> void OnDialog(const std::function<void(Dialog *)> &step)
{
    QTimer::singleShot(0, [step] {
        auto *dialog = dynamic_cast<Dialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        step(dialog);
    });
}
