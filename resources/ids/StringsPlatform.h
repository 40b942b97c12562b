// String-table ids of the platform subsystem (texts in resources/strings/).
#pragma once
