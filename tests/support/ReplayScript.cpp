#include "support/ReplayScript.h"

#include <QFile>

namespace {

QByteArray Unescape(const QByteArray &text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'r')
            out += '\r';
        else if (c == 'n')
            out += '\n';
        else if (c == 't')
            out += '\t';
        else if (c == 'x' && i + 2 < text.size()) {
            out += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

} // namespace

std::shared_ptr<ReplaySession> ReadReplayScript(const QString &path, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return nullptr;
    }
    auto session = std::make_shared<ReplaySession>();
    int lineNo = 0;
    while (!file.atEnd()) {
        ++lineNo;
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith("answer ")) {
            const qsizetype arrow = line.indexOf(" => ");
            if (arrow < 0) {
                error = QStringLiteral("%1:%2: an answer without =>").arg(path).arg(lineNo);
                return nullptr;
            }
            session->Answer(Unescape(line.mid(7, arrow - 7)), Unescape(line.mid(arrow + 4)));
            continue;
        }
        const qsizetype space = line.indexOf(' ');
        bool number = false;
        const uint32_t atMs = line.left(space).toUInt(&number);
        if (space < 0 || !number) {
            error = QStringLiteral("%1:%2: neither an answer nor a time and bytes").arg(path).arg(lineNo);
            return nullptr;
        }
        session->Send(atMs, Unescape(line.mid(space + 1)));
    }
    error.clear();
    return session;
}
