#pragma once
// Fills a database with a hotel's worth of made-up data for the benchmarks: rooms, guests,
// reservations and stays over several years. The same sizes and seed give the same rows.

#include <QString>
#include <QtGlobal>

class TZConnection;

struct BenchSizes {
    int rooms = 200;
    int visitors = 100000;
    int documents = 100000;
    quint64 seed = 20240917;
    // 0: the documents fill 2020 to 2024, denser the more there are. Otherwise a hotel that
    // takes this many a year: the history ends with 2024 and reaches back as far as it needs,
    // so more documents mean more years, not busier ones.
    int documentsPerYear = 0;

    // Short text for file and database names, e.g. r200_v100000_d100000_s20240917_g1
    // (with _y50000 for documentsPerYear).
    QString key() const;
    // What the settings table records (section "Bench", name "Sizes").
    QString recorded() const;
    bool operator==(const BenchSizes &) const = default;
};

struct GenerationTimes {
    double schema = 0, rooms = 0, visitors = 0, documents = 0, total = 0; // seconds
};

class DataGenerator {
public:
    explicit DataGenerator(const BenchSizes &sizes) : m_sizes(sizes) {}

    // ensureSchema, then every table; expects the tables empty. Records the sizes last, so a
    // run that stops halfway leaves a database that is never taken for a finished one.
    GenerationTimes fill(TZConnection &connection);

    // What the database says it was filled with; empty when it was not (or not completely).
    static QString recordedSizes(TZConnection &connection);

    // Rows per multi-row INSERT, fewer for wide tables: SQLite prepares a statement in time
    // quadratic in its parameters (11,000 of them take 0.2 s).
    static constexpr int kRowsPerStatement = 500;
    static constexpr int kMaxParametersPerStatement = 5000;
    // Documents (and visitors) per transaction.
    static constexpr int kDocumentsPerTransaction = 50000;

private:
    void fillRooms(TZConnection &connection);
    void fillVisitors(TZConnection &connection);
    void fillDocuments(TZConnection &connection);

    BenchSizes m_sizes;
};
