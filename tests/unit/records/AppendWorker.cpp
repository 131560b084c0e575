// A process that appends records through the records layer as fast as it can,
// for the kill test: each line on standard output is the number of a record
// whose post has returned.
//   records_append_worker FOLDER [COUNT]         customers, numbered by the layer
//   records_append_worker --wide FILE [COUNT]    records of WideRecord.h
// COUNT 0 or none: until killed.
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

#include "WideRecord.h"
#include "records/DataTables.h"

namespace {

void PrintNumber(int number) {
    std::printf("%d\n", number);
    std::fflush(stdout);
}

void AppendCustomers(const QString& folder, int count) {
    TDataTables tables;
    tables.open(folder);
    TDbfTable& customer = tables.tCustomer;
    for (int i = 0; count == 0 || i < count; ++i) {
        customer.insert();
        customer.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Customer %1").arg(i));
        customer.post();
        PrintNumber(customer.fieldByName(QStringLiteral("CUST_NR")).asInteger());
    }
}

void AppendWideRecords(const QString& path, int count) {
    const QFileInfo file(path);
    TDbfTable table(file.fileName());
    table.setFolder(file.absolutePath());
    table.open();
    for (int i = 0; count == 0 || i < count; ++i) {
        const int number = table.recordCount() + 1;
        table.insert();
        table.fieldByName(TWideRecord::kNumberField).setAsInteger(number);
        for (int f = 0; f < TWideRecord::kTextFields; ++f)
            table.fieldByName(TWideRecord::textField(f)).setAsString(TWideRecord::text(number, f));
        table.post();
        PrintNumber(number);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const bool wide = !args.isEmpty() && args.first() == QStringLiteral("--wide");
    if (wide)
        args.removeFirst();
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: records_append_worker [--wide FILE | FOLDER] [COUNT]\n");
        return 2;
    }
    const int count = args.size() > 1 ? args.at(1).toInt() : 0;
    try {
        if (wide)
            AppendWideRecords(args.at(0), count);
        else
            AppendCustomers(args.at(0), count);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "records_append_worker: %s\n", e.what());
        return 1;
    }
    return 0;
}
