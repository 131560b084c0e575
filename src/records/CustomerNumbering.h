// The running customer number: a customer record posted without a number gets
// the counter of the options table, and the counter moves on by one.
#pragma once

#include <QString>
#include <optional>

class TDbfTable;

// The first before-post rule of the customer table: a record whose NAME is
// empty is refused (EDbfError, the text of the page's warning), however it
// is posted: by "Save", by "Add" or "Delete" posting a pending record, by a
// move to another row. dBase pads a text with blanks, so a name of blanks is
// stored as none and is refused too.
void requireCustomerName(TDbfTable& customer);

// Whether name would be stored as no name: empty, or only blanks.
bool isBlankName(const QString& name);

// The before-post rule of the customer table: a record without a number gets
// the counter, or one more than the highest number the customer table holds
// when that is higher; returns the number given, none when the record had one.
// A counter below 0 is refused like one at its end, before anything is written.
//
// The counter moves on only after the customer record is in its file
// (advanceCustomerCounter). A program killed between the two writes leaves the
// counter one behind a customer that can be seen, which the rule above steps
// over; the other order would leave a number used up by nobody.
std::optional<int> numberNewCustomer(TDbfTable& customer, TDbfTable& options);

// The after-post rule: the counter goes one past the number just given, unless
// it is there already.
void advanceCustomerCounter(TDbfTable& options, int given);
