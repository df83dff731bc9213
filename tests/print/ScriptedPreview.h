#pragma once
// The operator at the preview: closes it, or prints from it.

#include "print/ReportOutput.h"

#include <QPrinter>

class ScriptedPreview : public ReportPreview {
public:
    bool Preview(QPrinter &printer, const std::function<void(QPrinter *)> &paint, QWidget *) override
    {
        ++shown;
        if (printFromPreview)
            paint(&printer);
        return printFromPreview;
    }
    bool printFromPreview = false;
    int shown = 0;
};
