#include "records/DataTables.h"

#include <QCoreApplication>
#include <QDir>
#include <utility>

#include "records/CustomerNumbering.h"
#include "records/TableLayouts.h"

TDataTables::TDataTables()
    : tOptions(TTableLayouts::kOptionsFile),
      tCustomer(TTableLayouts::kCustomerFile),
      tDTCHead(TTableLayouts::kDTCHeadFile),
      tDTCMain(TTableLayouts::kDTCMainFile) {
    tOptions.setObjectName(QStringLiteral("tOptions"));
    tCustomer.setObjectName(QStringLiteral("tCustomer"));
    tDTCHead.setObjectName(QStringLiteral("tDTCHead"));
    tDTCMain.setObjectName(QStringLiteral("tDTCMain"));
    tCustomer.setBeforePost([this](TDbfTable& customer) {
        requireCustomerName(customer);
        givenNumber_ = numberNewCustomer(customer, tOptions);
    });
    tCustomer.setAfterPost([this](TDbfTable&) {
        if (const std::optional<int> given = std::exchange(givenNumber_, std::nullopt))
            advanceCustomerCounter(tOptions, *given);
    });
}

QString TDataTables::dataFolder() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data");
}

void TDataTables::open(const QString& folder) {
    QDir().mkpath(folder);
    for (TDbfTable* table : {&tOptions, &tCustomer, &tDTCHead, &tDTCMain}) {
        table->close();
        table->setFolder(folder);
        table->open();
    }
}
