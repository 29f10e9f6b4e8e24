// The panel's view of the AVI converter library: the conversion of an AVI file into a message
// and the progress messages it posts to the conversion dialog.
#pragma once

#include "ovavicvt/AviConverter.h"
#include "ovavicvt/ConvertMessages.h"
