#include "SizeText.h"

#include <cstdlib>

namespace varnholt {

QString FormatSize(int32_t Size) {
    const QString Digits = QString::number(std::abs(static_cast<int64_t>(Size)));
    QString Text;
    for (qsizetype i = 0; i < Digits.size(); ++i) {
        if (i > 0 && (Digits.size() - i) % 3 == 0)
            Text += QLatin1Char(' ');
        Text += Digits[i];
    }
    return Size < 0 ? QLatin1Char('-') + Text : Text;
}

} // namespace varnholt
