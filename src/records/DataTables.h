// The program's four tables in the data folder beside it, opened at start-up
// in a fixed order, with the customer numbering wired in.
#pragma once

#include <QString>
#include <optional>

#include "records/DbfTable.h"

class TDataTables {
  public:
    TDataTables();

    // The program's folder followed by "data" (needs a QCoreApplication).
    static QString dataFolder();

    // Creates the folder when it is missing (a failure to do so is ignored),
    // then closes and opens options, customer, dtchead and dtcmain in this
    // order. The first table that fails to open throws EDbfError; the ones
    // before it stay open.
    void open(const QString& folder = dataFolder());

    TDbfTable tOptions;
    TDbfTable tCustomer;
    TDbfTable tDTCHead;
    TDbfTable tDTCMain;

  private:
    // The number the customer record being posted was given, until the
    // counter has moved past it.
    std::optional<int> givenNumber_;
};
