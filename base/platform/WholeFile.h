// Reading a file of many megabytes into memory in one go (the message of a long recording, read
// whole right after it is assembled). Fresh memory costs a fault per 4 KiB page the first time
// it is touched, which for a large file takes longer than reading it; so the buffer is asked to
// be backed by large pages where the system offers them on request. A file only this program
// writes and then deletes (the assembled message) is better mapped than read: its pages are
// already in the page cache, so mapping them needs neither fresh memory nor a copy.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>

namespace platform {

// The whole file, or nothing when it cannot be opened or read to its end.
std::optional<QByteArray> ReadWholeFile(const QString& path);

// The whole file mapped read-only: the bytes stay readable until the last copy of the pointer
// goes, also after the file is deleted. Null when the file cannot be opened or mapped. For files
// nobody else changes while they are held: a file cut shorter under the mapping faults on read.
// Copies of the QByteArray itself only borrow the bytes; hold the pointer to keep them.
std::shared_ptr<const QByteArray> MapWholeFile(const QString& path);

// Asks for large pages under the untouched memory [data, data + size) (the whole 2 MiB pages
// inside it). Advice only: where the system has none, or refuses, nothing changes.
void AdviseLargePages(void* data, std::size_t size);

}  // namespace platform
