// The running customer number: a customer record posted without a number gets
// the counter of the options table, and the counter moves on by one.
#pragma once

#include <optional>

class TDbfTable;

// The before-post rule of the customer table: a record without a number gets
// the counter, or one more than the highest number the customer table holds
// when that is higher; returns the number given, none when the record had one.
//
// The counter moves on only after the customer record is in its file
// (advanceCustomerCounter). A program killed between the two writes leaves the
// counter one behind a customer that can be seen, which the rule above steps
// over; the other order would leave a number used up by nobody.
std::optional<int> numberNewCustomer(TDbfTable& customer, TDbfTable& options);

// The after-post rule: the counter goes one past the number just given, unless
// it is there already.
void advanceCustomerCounter(TDbfTable& options, int given);
