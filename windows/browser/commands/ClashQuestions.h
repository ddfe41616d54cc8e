// The question about a name that is taken already, asked item by item through a run of
// transfers: Replace, Skip, Replace all (every later clash is replaced unasked) or Cancel,
// which stops the run before the next item.
#pragma once

#include "windows/shared/DialogSeam.h"

#include <QString>

class QWidget;

namespace varnholt {

class TClashQuestions {
public:
    enum class TAnswer { aReplace, aSkip, aStop };

    explicit TClashQuestions(QWidget* Parent) : FParent(Parent) {}

    TAnswer Ask(const QString& Text) {
        if (FReplaceAll)
            return TAnswer::aReplace;
        switch (Dialogs().AskNameClash(FParent, Text)) {
        case TClashChoice::ccReplaceAll:
            FReplaceAll = true;
            return TAnswer::aReplace;
        case TClashChoice::ccReplace:
            return TAnswer::aReplace;
        case TClashChoice::ccSkip:
            return TAnswer::aSkip;
        case TClashChoice::ccCancel:
            break;
        }
        return TAnswer::aStop;
    }

private:
    QWidget* FParent;
    bool FReplaceAll = false;
};

} // namespace varnholt
