#pragma once
// The text of a printed PDF as pdftotext reads it (poppler-utils), each
// page's lines in their printed layout.

#include <QProcess>
#include <QString>

inline QString PdfText(const QString &pdfFile)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfFile, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The lines of text that contain needle, in order.
inline QStringList LinesWith(const QString &text, const QString &needle)
{
    QStringList out;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.contains(needle))
            out << line.simplified();
    return out;
}
