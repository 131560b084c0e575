// The running customer number: a customer record posted without a number
// gets the counter of the options table, and the counter moves on by one.
#pragma once

class TDbfTable;

// The before-post rule of the customer table. The counter is posted before
// the customer record is written, so a number once given is never given again.
void numberNewCustomer(TDbfTable& customer, TDbfTable& options);
