// The panel's way of running the assembler: builds the message and, where the assembler asks
// for it, shows the warning box captioned "Corvana Video Panel". The panel's save routine calls
// this with its owner window and its HeaderOffset.
#pragma once

#include "messagefile/MessageAssembler.h"

#include <QString>

#include <cstdint>

class QWidget;

namespace messagefile {

// Runs MakeMessage; a failure that asks for a box is shown through platform::userInteraction()
// (text: the string table entry, or the assembler's own text; caption: string 47; warning
// icon, OK button). Returns the assembler's result.
// Shows the box a failure asks for, as MakeAndReport does; nothing for one that asks for none.
void ReportMakeFailure(QWidget* owner, const MakeFailure& failure);

MakeResult MakeAndReport(QWidget* owner, const QString& stub, const QString& videoDataFile,
                         const QString& soundFile, const QString& target, uint16_t width,
                         uint16_t height, int& headerOffset);

}  // namespace messagefile
