#include "core/utils/velta_currency.h"

#include <charconv>
#include <cmath>
#include <string>

namespace velta {

namespace {

QString& symbolStorage() {
    static QString symbol = QStringLiteral("DH");
    return symbol;
}

// The digits of |amount| rounded to two decimals, half away from zero on the exact binary value
// (0.125 gives "0.13"; 2.675, stored as 2.67499..., gives "2.67").
std::string roundedMagnitude(double magnitude) {
    // Below 2^-8 the third decimal is at most 3, so nothing there can round up; above it, 60 decimals
    // hold the exact binary expansion (52 fraction bits of at most 2^-8 reach 2^-60).
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, 60);
    std::string digits(buf, res.ptr);
    const auto point = digits.find('.');
    const bool roundUp = digits[point + 3] >= '5';
    digits.resize(point + 3);
    if (roundUp) {
        for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 1; i >= 0; --i) {
            char& c = digits[static_cast<std::size_t>(i)];
            if (c == '.') {
                continue;
            }
            if (c != '9') {
                ++c;
                return digits;
            }
            c = '0';
        }
        digits.insert(0, 1, '1');
    }
    return digits;
}

} // namespace

QString VeltaCurrency::format(double amount) {
    return format(amount, symbolStorage());
}

QString VeltaCurrency::format(double amount, const QString& symbol) {
    if (!std::isfinite(amount)) {
        amount = 0;
    }
    std::string text = roundedMagnitude(std::fabs(amount));
    // An amount that rounds to zero is shown without a sign ("0,00", never "-0,00").
    if (amount < 0 && text.find_first_not_of("0.") != std::string::npos) {
        text.insert(0, 1, '-');
    }
    QString result = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    result.replace(u'.', u',');
    const QString trimmedSymbol = symbol.trimmed();
    if (!trimmedSymbol.isEmpty()) {
        result += u' ' + trimmedSymbol;
    }
    return result;
}

QString VeltaCurrency::currentSymbol() {
    return symbolStorage();
}

void VeltaCurrency::setCurrentSymbol(const QString& symbol) {
    symbolStorage() = symbol;
}

} // namespace velta
