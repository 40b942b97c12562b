// String-table ids of the postproc subsystem (texts in resources/strings/).
#pragma once
