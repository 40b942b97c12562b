// Every string-table id, by subsystem.  A number appears in one header only;
// look for it (git grep) before adding it.
#pragma once

#include "resources/ids/StringsPlatform.h"
#include "resources/ids/StringsFoundation.h"
#include "resources/ids/StringsShell.h"
#include "resources/ids/StringsModel.h"
#include "resources/ids/StringsData.h"
#include "resources/ids/StringsSolvers.h"
#include "resources/ids/StringsPostproc.h"
#include "resources/ids/StringsPostprocContour.h"
