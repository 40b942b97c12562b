// Every command id, by subsystem.  A number names one command only; look for
// it (git grep) before adding it.  Command ids are a kind of their own: the
// same number may also name a string or a dialog.
#pragma once

#include "resources/ids/CommandsPlatform.h"
#include "resources/ids/CommandsFoundation.h"
#include "resources/ids/CommandsShell.h"
#include "resources/ids/CommandsModel.h"
#include "resources/ids/CommandsData.h"
#include "resources/ids/CommandsSolvers.h"
#include "resources/ids/CommandsPostproc.h"
