// The go-to-location command message (the command a source view takes to show a place of a
// file) for the editor's buffer commands and the message manager, which send it to the agent of a
// view they opened a file for. It is one of the relay agent's commands.
#pragma once

#include "relay.h"
