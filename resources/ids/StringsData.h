// String-table ids of the data subsystem (texts in resources/strings/).
#pragma once
