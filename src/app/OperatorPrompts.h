#pragma once
// The boxes the operator answers. The station asks through this seam so
// that a test, or a station run by a script, can answer them.

#include <QString>

class QWidget;

class OperatorPrompts {
public:
    virtual ~OperatorPrompts() = default;
    virtual void error(QWidget *parent, const QString &text);
    virtual void warning(QWidget *parent, const QString &text);
    // Yes/No question with a warning icon; true only for Yes.
    virtual bool confirm(QWidget *parent, const QString &text);
};
