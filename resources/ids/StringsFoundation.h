// String-table ids of the foundation subsystem (texts in resources/strings/).
#pragma once
