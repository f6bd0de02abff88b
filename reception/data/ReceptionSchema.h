#pragma once
// The module's part of the database: its tables and indexes, the indexes an earlier version
// made, and the demo hotel's rows. The data module's unit registers it with the shared layer
// when it starts (data/ReceptionDMUnit); ensureSchema then creates what is missing.

#include <QtGlobal>

#include <optional>

struct TModuleSchema;
class TZConnection;

const TModuleSchema &ReceptionSchema();
void RegisterReceptionSchema();

// A working hotel for a newcomer to look at: rooms with attributes and prices, guests, and a
// month of reservations and stays around today. Runs only on a database without rooms or
// documents, so it never mixes with real data; true when it filled the database.
bool FillReceptionDemoData(TZConnection &connection);

// No document's stay is longer than this many seconds; none when the database cannot say (no
// documents yet, or a server that refused the triggers that keep it).
std::optional<qint64> ReceptionLongestStay(TZConnection &connection);
