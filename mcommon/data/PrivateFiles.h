#pragma once
// The hotel's files (the database and its journals, backups, exports: guest data and password
// hashes) are their owner's alone, whatever the umask the program was started with.

#include <QString>

// Makes the folder and any missing parents; the folder itself becomes 0700.
bool MakePrivateFolder(const QString &path);

// An empty file of mode 0600 where none is yet, so that what writes it later keeps that mode;
// an existing file loses its group and other bits.
bool CreatePrivateFile(const QString &path);

// An existing file loses its group and other bits; the owner's stay (a read-only file stays so).
// True when there is no such file.
bool MakeFilePrivate(const QString &path);
