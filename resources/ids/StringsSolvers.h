// String-table ids of the solvers subsystem (texts in resources/strings/).
#pragma once
