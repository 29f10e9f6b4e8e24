// Working files for the seal and recovery tests: a compressed or AVI recording made by the
// capture library's own recorders from moving test pictures, without sound.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <cstdint>

namespace workfilestest {

// Records `pictures` pictures at 15 per second into `folder` (the marker included) and leaves
// the files as a kill after the last picture would: the AVI without its trailer. A message is
// 176x144; an AVI takes any even size.
void RecordMessage(const QString& folder, int pictures);
void RecordAvi(const QString& folder, int pictures, QSize size);

// Copies the file cut to `length` bytes.
bool CopyCut(const QString& from, const QString& to, int64_t length);
// Writes the first `length` bytes of `bytes` as the file `to`.
bool WriteCut(const QByteArray& bytes, const QString& to, int64_t length);

}  // namespace workfilestest
