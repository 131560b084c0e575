// A process that appends customers through the records layer as fast as it
// can, for the kill test: each line on standard output is the number of a
// customer whose post has returned.
//   records_append_worker FOLDER [COUNT]   (COUNT 0 or none: until killed)
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "records/DataTables.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: records_append_worker FOLDER [COUNT]\n");
        return 2;
    }
    const int count = args.size() > 2 ? args.at(2).toInt() : 0;
    try {
        TDataTables tables;
        tables.open(args.at(1));
        TDbfTable& customer = tables.tCustomer;
        for (int i = 0; count == 0 || i < count; ++i) {
            customer.insert();
            customer.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Customer %1").arg(i));
            customer.post();
            std::printf("%d\n", customer.fieldByName(QStringLiteral("CUST_NR")).asInteger());
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "records_append_worker: %s\n", e.what());
        return 1;
    }
    return 0;
}
