#pragma once
// The boxes the operator answers. The station asks through this seam so
// that a test, or a station run by a script, can answer them.

#include <QDateTime>
#include <QString>

#include <optional>

class QWidget;

class OperatorPrompts {
public:
    virtual ~OperatorPrompts() = default;
    virtual void error(QWidget *parent, const QString &text);
    virtual void warning(QWidget *parent, const QString &text);
    // Yes/No question with a warning icon; true only for Yes.
    virtual bool confirm(QWidget *parent, const QString &text);
    // OK/Cancel question with a warning icon; true only for OK.
    virtual bool confirmOk(QWidget *parent, const QString &text);
    // A line of text; nothing when cancelled.
    virtual std::optional<QString> text(QWidget *parent, const QString &caption, const QString &prompt);
    // The time of a pit passing entered by hand; nothing when cancelled.
    virtual std::optional<QDateTime> pitTime(QWidget *parent);
};
