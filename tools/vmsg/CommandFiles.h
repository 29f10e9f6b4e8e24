// The files the vmsg commands read and write: an input must be a regular file (a device or a
// FIFO would be read for ever or block), an output must be no input, and an output appears
// under its name only when it was written whole.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace vmsg {

// Empty when `path` may be read as an input: a regular file, or a name that does not exist (the
// open that follows reports that). Otherwise the reason in a few words.
QString InputProblem(const QString& path);

// Empty when `output` may be written: it is none of `inputs` (the same file under any name),
// and an existing `output` is a regular file. Otherwise the reason in a few words.
QString OutputProblem(const QString& output, const QStringList& inputs);

struct OutputFile {
  QString path;
  QByteArray bytes;
};

// Writes every output under a temporary name in its own folder and, once all of them are
// written whole, renames each over its name. On a failure nothing is renamed and the temporary
// files are removed. Empty on success, else the path that failed and why ("PATH: reason").
QString WriteOutputs(const std::vector<OutputFile>& outputs);

}  // namespace vmsg
