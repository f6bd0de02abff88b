#pragma once
// A working hotel for a newcomer to look at: rooms with attributes and prices, guests, and a
// month of reservations and stays around today. Runs only on a database without rooms or
// documents, so it never mixes with real data.

class TZConnection;

// True when it filled the database; false when it already held data.
bool FillDemoData(TZConnection &connection);
