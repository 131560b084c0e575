#include "records/CustomerNumbering.h"

#include <QStringList>
#include <QStringLiteral>
#include <algorithm>
#include <limits>

#include "records/DbfErrors.h"
#include "records/DbfTable.h"

namespace {

const QString kName = QStringLiteral("NAME");
const QString kNumber = QStringLiteral("CUST_NR");
const QString kCounter = QStringLiteral("CUSTOMERNR");

// Deleted customers count too: their numbers are not given again.
std::optional<int> HighestNumber(const TDbfTable& customer) {
    std::optional<int> highest;
    for (const QString& text : customer.storedTexts(kNumber)) {
        bool ok = false;
        const int number = text.toInt(&ok);
        if (ok && (!highest || number > *highest))
            highest = number;
    }
    return highest;
}

}  // namespace

bool isBlankName(const QString& name) {
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c == QLatin1Char(' '); });
}

void requireCustomerName(TDbfTable& customer) {
    if (isBlankName(customer.fieldByName(kName).asString()))
        throw EDbfError::emptyName();
}

std::optional<int> numberNewCustomer(TDbfTable& customer, TDbfTable& options) {
    if (!customer.fieldByName(kNumber).asString().isEmpty())
        return std::nullopt;
    // A counter that cannot move on gives no number: refused before the
    // customer is written, the number is not used up.
    options.checkWritable();
    // The options table's current record is always its first; on an empty one
    // the counter reads 0.
    int number = options.fieldByName(kCounter).asInteger();
    if (number < 0)
        throw EDbfError::counterNegative(kCounter, number);
    const std::optional<int> highest = HighestNumber(customer);
    if (highest && *highest >= number)
        number = *highest == std::numeric_limits<int>::max() ? *highest : *highest + 1;
    // The number given must leave the counter somewhere to go: refused here,
    // before the customer is written, rather than after it is on disk with a
    // counter that overflowed.
    if (number == std::numeric_limits<int>::max())
        throw EDbfError::counterAtEnd(kCounter, number);
    customer.fieldByName(kNumber).setAsInteger(number);
    return number;
}

void advanceCustomerCounter(TDbfTable& options, int given) {
    options.first();
    if (!options.isEmpty() && options.fieldByName(kCounter).asInteger() > given)
        return;
    // On an empty options table editing starts its first record.
    options.edit();
    options.fieldByName(kCounter).setAsInteger(given + 1);
    options.post();
}
