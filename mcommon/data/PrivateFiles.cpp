/*
 * Sets owner-only permission bits through POSIX calls; a false return means the system refused.
 */
#include "PrivateFiles.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool MakePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    return ::chmod(QFile::encodeName(path).constData(), S_IRWXU) == 0;
}

bool CreatePrivateFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    struct stat st {};
    // Works through the descriptor, so the file examined is the one changed; the mask turns 0644
    // into 0600.
    const bool ok = ::fstat(fd, &st) == 0 && ::fchmod(fd, st.st_mode & S_IRWXU) == 0;
    ::close(fd);
    return ok;
}

bool MakeFilePrivate(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // lstat does not follow a symbolic link, so a link fails the regular-file test below.
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISREG(st.st_mode))
        return false;
    return (st.st_mode & (S_IRWXG | S_IRWXO)) == 0 || ::chmod(name.constData(), st.st_mode & S_IRWXU) == 0;
}
