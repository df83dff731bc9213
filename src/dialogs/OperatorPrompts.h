#pragma once
// The boxes the operator answers. The station asks through this seam so
// that a test, or a station run by a script, can answer them.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

class OperatorPrompts {
public:
    virtual ~OperatorPrompts() = default;
    virtual void error(QWidget *parent, const QString &text);
    virtual void warning(QWidget *parent, const QString &text);
    virtual void information(QWidget *parent, const QString &text);
    // Yes/No question with a warning icon; true only for Yes.
    virtual bool confirm(QWidget *parent, const QString &text);
    // OK/Cancel question with a warning icon; true only for OK.
    virtual bool confirmOk(QWidget *parent, const QString &text);
    // A line of text with its caption and prompt; nothing when cancelled.
    virtual std::optional<QString> askText(QWidget *parent, const QString &caption, const QString &prompt,
                                           const QString &initial);
    // One of the items, starting at `current`; nothing when cancelled.
    virtual std::optional<QString> chooseItem(QWidget *parent, const QString &caption, const QString &prompt,
                                              const QStringList &items, int current);
    // Where to save a file, suggested under this name; nothing when cancelled.
    virtual std::optional<QString> saveFileName(QWidget *parent, const QString &suggested);
    // The time of a pit passing entered by hand; nothing when cancelled.
    virtual std::optional<QDateTime> pitTime(QWidget *parent);
};
