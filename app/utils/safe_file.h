#pragma once

// Whole-file writes and reads that never go where a planted link or a special file leads.
//
// atomicWrite puts the bytes into a new file created exclusively in the destination's own folder
// (O_CREAT | O_EXCL | O_NOFOLLOW: it neither opens through a link nor reuses anything there),
// flushes it to disk, and then gives it the destination's name in one rename, which acts on the
// name itself:
//   - Replace: whatever name is at the destination is replaced. A link there is replaced as a
//     name and what it points to is never opened or changed. This is the only policy that holds
//     without a window between a check and the rename: a link planted at any moment is still
//     only replaced. A folder at the destination is not replaced (the rename fails).
//   - Exclusive: the name is taken only while nothing, not even a dangling link, is there;
//     otherwise nothing changes and the answer is Taken.
// An existing plain file keeps its permissions; a new file gets the default ones (0666 less the
// process's umask). The folder is flushed after the rename, so the new name survives a crash.
// Either the whole new content is in place under the name, or the name is as it was.
//
// readRegularFile reads a whole plain file, at most `limit` bytes, to its end whatever its status
// said its length was (a file still being written, a /proc file). It never blocks on a FIFO or
// a device (they are refused as not plain files), and with `followLinks` false a link at the
// path is refused instead of being read through.
//
// copyRegularFile puts a plain file's content (read through links, to its end) under a name the
// way atomicWrite does, a piece of at most kCopyPiece bytes at a time: a copy of a file of any
// size holds one piece in memory.

#include "app_export.h"

#include <QByteArray>
#include <QString>

namespace tavik {

enum class AtomicWriteMode { Replace, Exclusive };

struct TAVIK_APP_EXPORT AtomicWriteResult {
    enum Status { Written, Taken, Failed };
    Status status = Failed;
    int error = 0;  // errno when Failed

    bool ok() const { return status == Written; }
    // The system's text for `error` ("" unless Failed).
    QString errorString() const;
};

TAVIK_APP_EXPORT AtomicWriteResult atomicWrite(const QString &path, const QByteArray &bytes, AtomicWriteMode mode);

struct TAVIK_APP_EXPORT FileReadResult {
    enum Status { Read, Missing, NotRegular, TooLarge, Failed };
    Status status = Failed;
    QByteArray bytes;  // the whole content when Read
    int error = 0;     // errno when Missing or Failed

    bool ok() const { return status == Read; }
    QString errorString() const;
};

TAVIK_APP_EXPORT FileReadResult readRegularFile(const QString &path, qint64 limit, bool followLinks);

// The most a copy holds in memory at once: 1 MiB.
inline constexpr qsizetype kCopyPiece = 1024 * 1024;

struct TAVIK_APP_EXPORT FileCopyResult {
    // Missing, NotRegular and ReadFailed are about the source; Taken and WriteFailed about the
    // destination (as AtomicWriteResult's Taken and Failed).
    enum Status { Copied, Taken, Missing, NotRegular, ReadFailed, WriteFailed };
    Status status = ReadFailed;
    int error = 0;  // errno when Missing, ReadFailed or WriteFailed

    bool ok() const { return status == Copied; }
    QString errorString() const;
};

TAVIK_APP_EXPORT FileCopyResult copyRegularFile(const QString &source, const QString &path, AtomicWriteMode mode);

}  // namespace tavik
