/*
 * Runs one timed UDP search without blocking: Begin sends the requests, then repeated Serve calls
 * gather replies until the time is up.
 */
#include "decoders/UdpSearch.h"

#include <QNetworkDatagram>

QString UdpSearch::Begin(const SearchTarget &target, const QList<QByteArray> &requests, uint32_t nowMs)
{
    // Beginning again drops a search still under way, its answers included.
    socket.close();
    answers.clear();
    running = false;
    if (!socket.bind(QHostAddress::AnyIPv4, target.localPort))
        return QStringLiteral("UDP port %1: %2").arg(target.localPort).arg(socket.errorString());
    for (const QByteArray &request : requests) {
        if (socket.writeDatagram(request, target.address, target.port) != request.size()) {
            const QString why = socket.errorString();
            socket.close();
            return why;
        }
    }
    startMs = nowMs;
    running = true;
    return {};
}

std::optional<QList<QByteArray>> UdpSearch::Serve(uint32_t nowMs)
{
    if (!running)
        return std::nullopt;
    while (socket.hasPendingDatagrams())
        answers.append(socket.receiveDatagram().data());
    // Unsigned subtraction survives the counter's wrap: begun at 4294967000, a call at 704 counts
    // 1000 ms and keeps waiting.
    if (uint32_t(nowMs - startMs) <= SearchMs)
        return std::nullopt;
    socket.close();
    running = false;
    return std::exchange(answers, {});
}
