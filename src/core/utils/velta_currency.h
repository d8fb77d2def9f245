#pragma once

#include <QString>

namespace velta {

// Amounts as the satellites show them: two decimals, a decimal comma, no thousands separator, then the
// store's currency symbol ("12,50 DH"). The symbol is one value for the whole application, set by the
// client from the lease and the snapshot and by demo mode; it starts as "DH".
class VeltaCurrency {
public:
    // With the current symbol.
    static QString format(double amount);
    // With the given symbol; a blank symbol gives the bare amount ("12,50").
    static QString format(double amount, const QString& symbol);

    static QString currentSymbol();
    static void setCurrentSymbol(const QString& symbol);
};

} // namespace velta
