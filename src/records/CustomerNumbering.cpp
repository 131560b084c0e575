#include "records/CustomerNumbering.h"

#include <QStringLiteral>

#include "records/DbfTable.h"

void numberNewCustomer(TDbfTable& customer, TDbfTable& options) {
    if (!customer.fieldByName(QStringLiteral("CUST_NR")).asString().isEmpty())
        return;
    // The options table's current record is always its first; on an empty one
    // the counter reads 0 and editing starts its first record.
    customer.fieldByName(QStringLiteral("CUST_NR"))
        .setAsInteger(options.fieldByName(QStringLiteral("CUSTOMERNR")).asInteger());
    options.first();
    options.edit();
    TDbfField counter = options.fieldByName(QStringLiteral("CUSTOMERNR"));
    counter.setAsInteger(counter.asInteger() + 1);
    options.post();
}
