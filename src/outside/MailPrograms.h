// The panel's view of the suite's mail programs: the window classes and message ids of the mail
// program and of the go-between that hands mail to the user's client (their program names are
// among the companions, outside/Companions.h), and the desktop entries that name a mail client.
#pragma once

#include "mailhandoff/DesktopEntry.h"
#include "mailprotocols/OvMailProtocol.h"
#include "mailprotocols/OvMapiProtocol.h"
