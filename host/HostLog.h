#pragma once
// The program's log: every message (the morvane.* categories of MLog.h and Qt's own) goes to
// stderr as before and to ${XDG_STATE_HOME:-~/.local/state}/morvane/morvane.log, each line with
// its time, level, category and the logged-in user. The file is rotated at kLogFileBytes,
// keeping kLogFilesKept older ones (morvane.log.1 is the newest of them).

#include <QString>

inline constexpr qint64 kLogFileBytes = 1024 * 1024;
inline constexpr int kLogFilesKept = 3;

class THostLog {
public:
    // Installs the handler; the one before comes back when this goes.
    THostLog();
    ~THostLog();
    THostLog(const THostLog &) = delete;
    THostLog &operator=(const THostLog &) = delete;

    static QString Folder();
    static QString FilePath();
};
