// String-table ids of the shell subsystem (texts in resources/strings/).
#pragma once
