#include "app/CsvExport.h"

#include "dialogs/OperatorPrompts.h"
#include "station/StationRuntime.h"
#include "web/WebApi.h"

#include <QAction>
#include <QDate>
#include <QCoreApplication>
#include <QSaveFile>
#include <QMenu>
#include <QMenuBar>
#include <QUrlQuery>

namespace {

void Export(StationRuntime &runtime, OperatorPrompts &prompts, QWidget *window, const QString &path)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("date"), QDate::currentDate().toString(Qt::ISODate));
    const WebContext context = StationWebContext(runtime);
    const WebReply reply = WebApi(runtime.store().laps, runtime.store().races, runtime.store().drivers, context)
                               .Get(path, path.endsWith(QLatin1String("race.csv")) ? QUrlQuery() : query);
    if (reply.status != 200) {
        prompts.error(window, QString::fromUtf8(reply.body));
        return;
    }
    const std::optional<QString> file = prompts.saveFileName(window, reply.fileName);
    if (!file)
        return;
    QSaveFile out(*file); // a half-written file never replaces a whole one
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(reply.body) != reply.body.size() ||
        !out.commit())
        prompts.error(window,
                      QCoreApplication::translate("TFormMain", "Impossibile salvare %1: %2").arg(*file, out.errorString()));
}

} // namespace

void AddCsvExport(QMenuBar *menus, StationRuntime &runtime, OperatorPrompts &prompts, QWidget *window)
{
    QMenu *file = menus->addMenu(QCoreApplication::translate("TFormMain", "&File"));
    const struct {
        const char *name;
        const char *caption;
        const char *path;
    } exports[] = {{"ACT_csvGiri", QT_TRANSLATE_NOOP("TFormMain", "Esporta giri di oggi (CSV)..."), "/api/laps.csv"},
                   {"ACT_csvMigliori", QT_TRANSLATE_NOOP("TFormMain", "Esporta migliori di oggi (CSV)..."), "/api/best.csv"},
                   {"ACT_csvGara", QT_TRANSLATE_NOOP("TFormMain", "Esporta risultati gara (CSV)..."), "/api/race.csv"}};
    for (const auto &e : exports) {
        QAction *action = file->addAction(QCoreApplication::translate("TFormMain", e.caption));
        action->setObjectName(QLatin1String(e.name));
        const QString path = QLatin1String(e.path);
        // The lambda keeps references to runtime and prompts, so both must outlive the window,
        // whose destruction ends the connection.
        QObject::connect(action, &QAction::triggered, window,
                         [&runtime, &prompts, window, path] { Export(runtime, prompts, window, path); });
    }
}
