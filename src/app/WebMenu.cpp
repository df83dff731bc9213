#include "app/WebMenu.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

namespace {

QString Text(const char *text)
{
    return QCoreApplication::translate("TFormMain", text);
}

} // namespace

void AddWebMenu(QMenuBar *menus, const QUrl &pages)
{
    QMenu *web = menus->addMenu(Text(QT_TRANSLATE_NOOP("TFormMain", "&Web")));
    web->setObjectName(QStringLiteral("MNU_web"));
    if (pages.isEmpty()) {
        QAction *off = web->addAction(Text(QT_TRANSLATE_NOOP("TFormMain", "Pagine web spente (impostazione addrWeb)")));
        off->setObjectName(QStringLiteral("ACT_webSpento"));
        off->setEnabled(false);
        return;
    }
    const QUrl board = pages.resolved(QUrl(QStringLiteral("board")));
    QAction *openBoard = web->addAction(Text(QT_TRANSLATE_NOOP("TFormMain", "Tabellone per la TV: %1")).arg(board.toString()));
    openBoard->setObjectName(QStringLiteral("ACT_tabellone"));
    QObject::connect(openBoard, &QAction::triggered, [board] { QDesktopServices::openUrl(board); });
    QAction *copyBoard = web->addAction(Text(QT_TRANSLATE_NOOP("TFormMain", "Copia l'indirizzo del tabellone")));
    copyBoard->setObjectName(QStringLiteral("ACT_copiaTabellone"));
    QObject::connect(copyBoard, &QAction::triggered, [board] { QGuiApplication::clipboard()->setText(board.toString()); });
    QAction *openPages = web->addAction(Text(QT_TRANSLATE_NOOP("TFormMain", "Pagine per i telefoni: %1")).arg(pages.toString()));
    openPages->setObjectName(QStringLiteral("ACT_pagineWeb"));
    QObject::connect(openPages, &QAction::triggered, [pages] { QDesktopServices::openUrl(pages); });
}
